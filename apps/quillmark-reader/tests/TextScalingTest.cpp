// The texts made from one project file grow with the file, not with its square: the Reader's page, clipboard text and
// list, and the plug-in's import, for crafted files of two sizes. The work is measured as the bytes allocated, which
// a text grown by exact-size appends makes quadratic; the stored-state filter, which allocates nothing while it
// compares, is checked for what it finds. Speed itself is the benchmark's business.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "NotesList.h"
#include "NotesText.h"
#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"
#include "ReaderComponent.h"
#include "ReaderFixtures.h"
#include "TestSupport.h"
#include "editor/QuillmarkEditor.h"
#include "import/StoredNotes.h"

namespace {
std::atomic<size_t> allocatedBytes{0};

void* Allocate(size_t size)
{
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kelvara::reader {
namespace {

using test::U;

// Bytes allocated while work runs.
template <typename Work>
size_t BytesOf(Work&& work)
{
  const size_t before = allocatedBytes.load();
  work();
  return allocatedBytes.load() - before;
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A Cubase project with one track "Vox" and note markers that all give the same short text.
std::string CubaseNotesOfOneTrack(size_t size)
{
  std::string file = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0') +
                     std::string("MAudioTrackEvent\0", 17) + test::BigEndianString("Vox");
  const std::string unit = std::string("UTextEditorBuffer\0Text\0", 23) + Be32(2) + std::string("n\0", 2);
  while (file.size() + unit.size() <= size) file += unit;
  return file;
}

// A Reaper project whose one track has a note of many short lines.
std::string ReaperNoteOfShortLines(size_t size)
{
  std::string file = "<REAPER_PROJECT 0.1\n<TRACK\nNAME a\n<NOTES\n";
  while (file.size() < size) file += "|short line\n";
  return file + ">\n>\n>\n";
}

class TextScaling : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    static kelvara::test::JuceTempFolder config;
    setenv("XDG_CONFIG_HOME", config.dir.getFullPathName().toRawUTF8(), 1);
    setenv("DISPLAY", ":65534", 0);  // everything renders in-process; no server of another test
  }

  juce::File Project(const char* name, const std::string& bytes)
  {
    const juce::File f = temp.dir.getChildFile(name);
    test::Write(f, bytes);
    return f;
  }

  // Twice the file costs about twice the bytes (2.0 for linear work, 4.0 for quadratic).
  template <typename Work>
  void ExpectLinear(const char* what, const std::string& small, const std::string& large, Work&& work)
  {
    const juce::File a = Project("small.rpp", small), b = Project("large.rpp", large);
    work(a);  // fonts and caches made once
    const double ratio = double(BytesOf([&] { work(b); })) / double(BytesOf([&] { work(a); }));
    EXPECT_LT(ratio, 3.0) << what;
    EXPECT_GT(ratio, 1.2) << what << ": the larger file was not read";
  }

  juce::ScopedJuceInitialiser_GUI gui;
  kelvara::test::JuceTempFolder temp;
};

TEST_F(TextScaling, PageClipboardAndListOfTheReader)
{
  const struct {
    const char* shape;
    std::string (*make)(size_t);
  } shapes[] = {{"Cubase notes of one track", CubaseNotesOfOneTrack}, {"Reaper note of short lines", ReaperNoteOfShortLines}};
  for (const auto& shape : shapes) {
    const std::string small = shape.make(256 * 1024), large = shape.make(512 * 1024);
    ExpectLinear(shape.shape, small, large, [](const juce::File& f) { writeNotesHtml(f); });
    ExpectLinear(shape.shape, small, large, [](const juce::File& f) {
      ReaderComponent window;
      window.loadFiles({f}, false);
      window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
      clipboardText(window.getVisibleRows());
    });
  }
}

TEST_F(TextScaling, StatesSharingOneLongNoteInSeveralPlaces)
{
  // Four groups of markers, each group's markers pointing at its own copy of one 600 kB note: one record remains.
  std::string group;
  const std::string note(600 * 1024, 'w');
  const std::string tail = std::string("note\0", 5) + "\x04" + std::string{char((note.size() + 2) & 0xFF),
                                                                            char(((note.size() + 2) >> 8) & 0xFF),
                                                                            char((note.size() + 2) >> 16), 0} +
                           "\x05" + note + std::string(1, '\0');
  const size_t markers = (1000 * 1024 - tail.size()) / 24;
  for (size_t i = 0; i < markers; ++i) {
    const uint32_t skip = uint32_t(markers * 24 - (i * 24 + 17));
    std::string unit = std::string("NOTIZEN\0\x01\x02x\0\x04", 13) +
                       std::string{char(skip), char(skip >> 8), char(skip >> 16), char(skip >> 24)} + "\x08";
    group += unit + std::string(24 - unit.size(), '\0');
  }
  group += tail;
  const std::string file = group + group + group + group;
  const std::vector<kelvara::StoredNotesState> found =
      kelvara::findStoredNotesInProject(reinterpret_cast<const uint8_t*>(file.data()), file.size(), true);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].note.length(), int(note.size()));
}

TEST_F(TextScaling, ImportOfManyNotesForOneTrack)
{
  juce::MessageManager::getInstance();
  QuillmarkProcessor vox;
  juce::AudioProcessor::TrackProperties properties;
  properties.name = "Vox";
  vox.updateTrackProperties(properties);
  std::unique_ptr<QuillmarkEditor> editor(static_cast<QuillmarkEditor*>(vox.createEditor()));
  const std::string small = CubaseNotesOfOneTrack(256 * 1024), large = CubaseNotesOfOneTrack(512 * 1024);
  // The notes reach the one instance (all but the first are already there), and a project without that track
  // lists every note and copies it.
  ExpectLinear("notes for an instance", small, large, [&](const juce::File& f) { editor->importFromProjectFile(f); });
  EXPECT_EQ(vox.getNote(), "n");
  properties.name = "Bass";
  vox.updateTrackProperties(properties);
  ExpectLinear("notes for no instance", small, large, [&](const juce::File& f) { editor->importFromProjectFile(f); });
  EXPECT_TRUE(editor->lastInfoMessage.contains(U("Auf diesen Spuren liegt noch kein KV Quillmark:\n\xe2\x80\xa2 Vox")));
}

}  // namespace
}  // namespace kelvara::reader
