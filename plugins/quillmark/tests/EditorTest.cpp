// The editor rendered in-process: list order, filters and search, the count line, tint and header text, panel
// sizes, and the layout at the largest default and the smallest size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"
#include "TestSupport.h"
#include "editor/QuillmarkEditor.h"

namespace kelvara {
namespace {

class EditorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    // The settings file goes to a folder of the test's own, read once per process.
    static test::JuceTempFolder config;
    setenv("XDG_CONFIG_HOME", config.dir.getFullPathName().toRawUTF8(), 1);
    // With no display set, the library falls back to ":0", which may be another test's short-lived X server; the
    // editor renders in-process without one.
    setenv("DISPLAY", ":65534", 0);
    juce::MessageManager::getInstance();
  }

  std::unique_ptr<QuillmarkEditor> Open(QuillmarkProcessor& p)
  {
    return std::unique_ptr<QuillmarkEditor>(static_cast<QuillmarkEditor*>(p.createEditor()));
  }

  juce::StringArray Labels(const QuillmarkEditor& editor)
  {
    juce::StringArray labels;
    for (const InstanceInfo& row : editor.rows()) labels.add(row.displayName);
    return labels;
  }

  // A text field's change message is asynchronous; tests deliver it at once.
  static void Type(juce::TextEditor& field, const juce::String& text)
  {
    field.setText(text, false);
    if (field.onTextChange) field.onTextChange();
  }

  // Button clicks are delivered asynchronously too.
  static void Click(juce::Button& button)
  {
    if (button.getClickingTogglesState()) button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
    if (button.onClick) button.onClick();
  }

  juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(EditorTest, ListOrderFiltersSearchAndCounts)
{
  QuillmarkProcessor own, ten, two, bass, empty;
  own.setTrackName("Zz own");
  ten.setTrackName("Kanal 10");
  ten.setNote("ten");
  two.setTrackName("kanal 2");
  two.setNote("two");
  bass.setTrackName("Bass");
  bass.setNote("Finger, nicht Plektrum");
  empty.setTrackName("Leer");
  auto editor = Open(own);
  EXPECT_EQ(Labels(*editor).joinIntoString("|"), "Projekt|Zz own|Bass|kanal 2|Kanal 10");
  EXPECT_EQ(editor->counts(), std::make_pair(3, 5));

  Type(editor->searchField(), "bass");
  EXPECT_EQ(Labels(*editor).joinIntoString("|"), "Zz own|Bass") << "the viewed row stays";
  Type(editor->searchField(), "finger bass");
  EXPECT_EQ(Labels(*editor).joinIntoString("|"), "Zz own|Bass");
  Type(editor->searchField(), "finger gitarre");
  EXPECT_EQ(Labels(*editor).joinIntoString("|"), "Zz own");
  Type(editor->searchField(), "");

  // A row of another instance without name shows the start of its id.
  QuillmarkProcessor unnamed;
  unnamed.setNote("x");
  editor->rebuildList();
  bool found = false;
  for (const InstanceInfo& row : editor->rows()) found = found || row.instanceId == unnamed.instanceId;
  EXPECT_TRUE(found);
}

TEST_F(EditorTest, NotesAreEditedThroughTheRegistry)
{
  QuillmarkProcessor own, other;
  other.setTrackName("Gitarre");
  other.setNote("alt");
  auto editor = Open(own);
  Type(editor->noteField(), "meine Notiz");
  EXPECT_EQ(own.getNote(), "meine Notiz");
  Click(editor->projectToggle());
  Type(editor->noteField(), "Projekt-Notiz");
  EXPECT_EQ(NotesRegistry::instance().projectNote(own.getProjectId()), "Projekt-Notiz");
  EXPECT_EQ(editor->viewedKey(), QuillmarkEditor::projectKey);
  Click(editor->projectToggle());
  EXPECT_EQ(editor->viewedKey(), own.instanceId);
}

// A long name on the own card ends before its "HIER" badge: the gap before the badge and the badge's inside left of
// its text stay the card's colour.
TEST_F(EditorTest, TheOwnCardsBadgeStaysClearOfALongName)
{
  QuillmarkProcessor own;
  own.setTrackName("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
  auto editor = Open(own);
  ASSERT_GE(editor->rows().size(), 2u);
  ASSERT_EQ(editor->rows()[1].processor, &own);
  const int width = 236;  // text column 192 wide: the label ends at 168, the badge is at x 175, y 13
  juce::Image card(juce::Image::ARGB, width, 60, true);
  {
    juce::Graphics g(card);
    editor->paintListBoxItem(1, g, width, 60, false);
  }
  const juce::Colour base = card.getPixelAt(30, 45);
  const auto clear = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (std::abs(card.getPixelAt(x, y).getBrightness() - base.getBrightness()) > 0.04f) return false;
    return true;
  };
  EXPECT_TRUE(clear(165, 172, 12, 28)) << "the gap before the badge";
  EXPECT_TRUE(clear(179, 186, 17, 23)) << "the badge's inside left of its text";
}

TEST_F(EditorTest, TintDecidesTheHeaderText)
{
  QuillmarkProcessor own;
  own.updateTrackProperties({"Vox", juce::Colour(0xFFE0E0A0u)});  // luminance about 0.86
  auto editor = Open(own);
  editor->tintControl().setValue(1.0, juce::sendNotificationSync);
  EXPECT_EQ(editor->headerText().getARGB(), 0xFF16181Cu);
  editor->tintControl().setValue(0.1, juce::sendNotificationSync);
  EXPECT_EQ(editor->headerText().getARGB(), 0xFFF0F1F3u);
}

TEST_F(EditorTest, RendersAtBothSizesWithPanels)
{
  QuillmarkProcessor own;
  own.updateTrackProperties({"Drums", juce::Colour(0xFFCC2222u)});
  own.setNote("Snare lauter");
  auto editor = Open(own);
  for (const auto& [w, h] : {std::pair{760, 470}, std::pair{560, 360}}) {
    SCOPED_TRACE(w);
    editor->setSize(w, h);
    const juce::Image shot = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    if (const char* dir = std::getenv("KV_QUILLMARK_SHOTS")) {
      juce::FileOutputStream out(juce::File(dir).getChildFile("editor-" + juce::String(w) + ".png"));
      out.setPosition(0);
      out.truncate();
      juce::PNGImageFormat().writeImageToStream(shot, out);
    }
    ASSERT_EQ(shot.getWidth(), w);
    // The header takes the track colour: red dominates.
    const juce::Colour header = shot.getPixelAt(60, 14);
    EXPECT_GT(header.getRed(), header.getGreen() + 40) << header.toDisplayString(true);
    // The post-it note is yellow.
    const juce::Colour note = shot.getPixelAt(60, h / 2);
    EXPECT_GT(note.getRed(), 200);
    EXPECT_GT(note.getGreen(), 180);
    EXPECT_LT(note.getBlue(), 140);
  }
  Click(editor->settingsGear());
  EXPECT_TRUE(editor->settingsPanelComponent().isVisible());
  EXPECT_EQ(editor->settingsPanelComponent().getHeight(), 286);
  Click(editor->albumToggle());
  EXPECT_FALSE(editor->settingsPanelComponent().isVisible()) << "opening one panel closes the other";
  EXPECT_TRUE(editor->albumPanelComponent().isVisible());
  EXPECT_EQ(editor->albumPanelComponent().getHeight(), 180);
  EXPECT_EQ(editor->albumPanelComponent().getWidth(), 320);
  editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
}

}  // namespace
}  // namespace kelvara
