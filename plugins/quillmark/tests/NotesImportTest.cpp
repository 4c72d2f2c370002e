// Handing imported notes to the live instances of a project: matching by name, appending, notes already there,
// unmatched notes, and a whole import of a Cubase file run twice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"
#include "TestSupport.h"
#include "editor/QuillmarkEditor.h"
#include "import/ProjectNotes.h"

namespace kelvara {
namespace {

// The environment is prepared once for the suite, while gui keeps JUCE's message system alive for
// the length of each single test.
class NotesImport : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // Static, so the folder outlives this function and is still there when later tests write
    // settings.
    static test::JuceTempFolder config;
    setenv("XDG_CONFIG_HOME", config.dir.getFullPathName().toRawUTF8(), 1);
    // The last argument 0 leaves a DISPLAY that is already set alone, whereas XDG_CONFIG_HOME
    // above is overwritten.
    setenv("DISPLAY", ":65534", 0);  // rendered in-process; no server of another test
    juce::MessageManager::getInstance();
  }
  juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(NotesImport, NotesFindTheirTracksAndSeeWhatWasHandedOverBefore)
{
  QuillmarkProcessor kick, vox, voxToo, elsewhere;
  kick.setTrackName("kick");
  vox.setTrackName("Vox");
  vox.setNote("  Strophe leise  ");
  voxToo.setTrackName("VOX");
  elsewhere.setTrackName("Bass");
  elsewhere.setProjectId("another project");
  const juce::String project = kick.getProjectId();
  ASSERT_EQ(vox.getProjectId(), project);

  // Seven of the eight entries are accounted for: " erste " fills the empty kick note (1 applied),
  // "zweite" and "Refrain" are added below existing text (2 appended), "erste" and "leise" are
  // found inside it (2 already there), and Bass and the first Gtr have no instance in this project
  // (2 unmatched). The blank second Gtr note is dropped without being counted. Names match
  // regardless of case and outer spaces.
  const ImportResult result = applyImportedNotes({{"Kick ", " erste "},
                                                  {"kick", "zweite"},
                                                  {"KICK", "erste"},  // handed over just before: already there
                                                  {"vox", "leise"},   // part of the note the instance had
                                                  {"Vox", "Refrain"},
                                                  {"Bass", "tief"},  // only in another project
                                                  {"Gtr", "  laut "},
                                                  {"Gtr", "   "}},
                                                 project);
  EXPECT_EQ(kick.getNote(), "erste\n\nzweite");
  EXPECT_EQ(vox.getNote(), "Strophe leise\n\nRefrain") << "the first instance of a name takes the notes";
  EXPECT_EQ(voxToo.getNote(), "");
  EXPECT_EQ(elsewhere.getNote(), "");
  EXPECT_EQ(result.applied, 1);
  EXPECT_EQ(result.appended, 2);
  EXPECT_EQ(result.alreadyThere, 2);
  ASSERT_EQ(result.unmatched.size(), 2u);
  EXPECT_EQ(result.unmatched[0].name, "Bass");
  EXPECT_EQ(result.unmatched[1].note, "  laut ") << "unmatched notes stay as read";
}

TEST_F(NotesImport, ACubaseFileImportedTwice)
{
  test::JuceTempFolder temp;
  // The length is big-endian and counts the closing zero: "Vox" becomes 00 00 00 04, the three
  // letters, 00.
  const auto text = [](const std::string& s) {
    const uint32_t n = uint32_t(s.size() + 1);
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + s + std::string(1, '\0');
  };
  std::string cpr = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0');
  // Two separate tracks are both called "Vox", so their notes meet in the one instance of that
  // name: "hoch" fills it and "tief" is appended. "Keys" has no instance and ends up in the
  // message's list.
  for (const auto& [track, note] : {std::pair{"Vox", "hoch"}, {"Vox", "tief"}, {"Keys", "weich"}})
    cpr += std::string("MAudioTrackEvent") + std::string(4, '\0') + text(track) + std::string(6, '\0') +
           std::string("UTextEditorBuffer") + std::string(1, '\0') + "Text" + std::string(1, '\0') + text(note);
  const juce::File file = temp.dir.getChildFile("Song.cpr");
  ASSERT_TRUE(file.replaceWithData(cpr.data(), cpr.size()));

  QuillmarkProcessor vox;
  vox.setTrackName("Vox");
  // createEditor hands over ownership. The editor is declared after vox so that it is destroyed
  // before its processor.
  std::unique_ptr<QuillmarkEditor> editor(static_cast<QuillmarkEditor*>(vox.createEditor()));
  editor->importFromProjectFile(file);
  EXPECT_EQ(vox.getNote(), "hoch\n\ntief");
  EXPECT_EQ(editor->lastInfoMessage,
            juce::String::fromUTF8("Cubase-Notizen\n3 Spurnotizen der DAW gefunden.\n\xe2\x80\xa2 1 \xc3\xbc" "bernommen\n"
                                   "\xe2\x80\xa2 1 unten an eine bestehende Notiz angeh\xc3\xa4ngt\n\nAuf diesen Spuren "
                                   "liegt noch kein KV Quillmark:\n\xe2\x80\xa2 Keys\n\n(Was keinem Plug-in zugeordnet "
                                   "werden konnte, ist in der Zwischenablage.)"));
  // The second run finds "hoch" and "tief" inside the joined note, so it changes nothing and
  // counts both as already there.
  editor->importFromProjectFile(file);
  EXPECT_EQ(vox.getNote(), "hoch\n\ntief");
  EXPECT_TRUE(editor->lastInfoMessage.contains(juce::String::fromUTF8("\n\xe2\x80\xa2 2 waren schon da")));
}

}  // namespace
}  // namespace kelvara
