// The settings panel under the gear, and the per-user settings file it shares with the album panel.
#include "../QuillmarkProcessor.h"
#include "../ui/Fonts.h"
#include "EditorText.h"
#include "QuillmarkEditor.h"
#include "platform/UserFolders.h"

namespace kelvara {

using namespace colours;

// Built on the first call and handed out by reference, so callers in this module change the same
// in-memory set instead of overwriting each other's file.
juce::PropertiesFile& getSettings()
{
  static juce::PropertiesFile settings = [] {
    juce::PropertiesFile::Options options;
    options.applicationName = "settings";
    options.filenameSuffix = ".xml";
    options.folderName = "Kelvara Audio/KV Quillmark";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // The path passed here decides where the file lives; the name, suffix and folder in the
    // options do not build it. fromUTF8 keeps non-ASCII letters in the user's folder name intact.
    const juce::File file = juce::File(juce::String::fromUTF8(kv::platform::RoamingDataFolder().c_str()))
                                .getChildFile("Kelvara Audio/KV Quillmark/settings.xml");
    return juce::PropertiesFile(file, options);
  }();
  return settings;
}

namespace {
// setValue marks the file as changed only when the value differs, so storing the same value again
// writes nothing. saveIfNeeded writes at once instead of waiting for the 3000 ms timer.
void Store(const juce::String& key, const juce::var& value)
{
  juce::PropertiesFile& settings = getSettings();
  settings.setValue(key, value);
  settings.saveIfNeeded();
}
}  // namespace

void QuillmarkEditor::SettingsPanel::paint(juce::Graphics& g)
{
  const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
  g.setColour(juce::Colour(0x78000000u));
  // The shadow is the body's shape moved down by 3 pixels and drawn first, so the opaque body
  // leaves only its lower edge showing. The max keeps a panel narrower than one pixel from giving
  // a negative size.
  g.fillRoundedRectangle(0.5f, 3.5f, std::max(W - 1, 0.0f), std::max(H - 1, 0.0f), 9.0f);
  const juce::Rectangle<float> body(0.5f, 0.5f, std::max(W - 1, 0.0f), std::max(H - 1, 0.0f));
  g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF282A2Eu), 0, 0.5f, juce::Colour(0xFF1F2124u), 0,
                                         body.getBottom(), false));
  g.fillRoundedRectangle(body, 8.0f);
  // The cast picks the withAlpha overload that counts from 0 to 255; 0x8C is 140, about 55
  // percent. The other overload takes a float from 0 to 1.
  g.setColour(cyan.withAlpha(static_cast<juce::uint8>(0x8C)));
  g.drawRoundedRectangle(body, 8.0f, 1.0f);
  // These heights belong to the bounds in setUpSettingsPanel: the caption at 74 is 18 high and
  // ends at 92, just above the slider at 96. Move both together.
  for (const auto& [y, caption] : {std::pair{10.0f, "NOTIZ-ANSICHT"}, std::pair{74.0f, "SPURFARBE EINFÄRBEN"},
                                   std::pair{136.0f, "LISTE"}, std::pair{218.0f, "NOTIZEN AUS DER DAW"}})
    drawTextIn(g, U8(caption), sairaFont(11.0f, 2.0f), dimGrey, {14, y, W - 28, 18}, juce::Justification::centredLeft);
}

// postItStyle and tint must hold their start values before this runs, because the controls are set
// from them.
void QuillmarkEditor::setUpSettingsPanel()
{
  // addChildComponent, unlike addAndMakeVisible, leaves the panel hidden until the gear is
  // clicked.
  addChildComponent(settingsPanel);
  for (juce::Component* c : std::initializer_list<juce::Component*>{&postItButton, &classicButton, &tintSlider,
                                                                     &onlyWithNotesToggle, &allProjectsToggle,
                                                                     &importButton})
    settingsPanel.addAndMakeVisible(c);
  postItButton.setBounds(14, 32, 126, 28);
  classicButton.setBounds(150, 32, 126, 28);
  tintSlider.setBounds(14, 96, 262, 26);
  onlyWithNotesToggle.setBounds(12, 156, 264, 24);
  allProjectsToggle.setBounds(12, 184, 264, 24);
  importButton.setBounds(14, 242, 262, 28);

  for (juce::TextButton* b : {&postItButton, &classicButton}) {
    b->setClickingTogglesState(true);
    b->setRadioGroupId(1001);
    // Both buttons share this handler, so it reads postItButton whichever one was clicked; the
    // radio group keeps the two states opposite.
    b->onClick = [this] {
      postItStyle = postItButton.getToggleState();
      Store("postItStyle", postItStyle);
      applyNoteStyle();
    };
  }
  // Without dontSendNotification, showing the start state could run onClick and write the settings
  // during set-up.
  postItButton.setToggleState(postItStyle, juce::dontSendNotification);
  classicButton.setToggleState(!postItStyle, juce::dontSendNotification);

  tintSlider.setRange(0.0, 1.0, 0.01);
  // The range has to be set first, since setValue limits the value to the range in force.
  tintSlider.setValue(tint, juce::dontSendNotification);
  tintSlider.setDoubleClickReturnValue(true, 0.5);
  // This runs for each step of a drag, so it only updates memory and repaints; the file is written
  // once, in onDragEnd.
  tintSlider.onValueChange = [this] {
    tint = static_cast<float>(tintSlider.getValue());
    updateHeaderColours();
    listBox.repaint();
    repaint();
  };
  tintSlider.onDragEnd = [this] { Store("tint", tintSlider.getValue()); };

  onlyWithNotesToggle.onClick = [this] {
    Store("onlyWithNotes", onlyWithNotesToggle.getToggleState());
    rebuildList();
  };
  allProjectsToggle.setTooltip(U8("Nur nötig, wenn mehrere Projekte gleichzeitig offen sind (z.B. Reaper-Tabs)"));
  // Unlike the toggle above, this handler writes nothing to the settings file; the choice goes
  // into allProjects only.
  allProjectsToggle.onClick = [this] {
    allProjects = allProjectsToggle.getToggleState();
    rebuildList();
  };
  importButton.setTooltip(U8("Die Spurnotizen, die in der DAW selbst geschrieben wurden, aus dem gespeicherten "
                             "Projekt übernehmen (Cubase .cpr, Logic .logicx). Holt auch die Notizen der alten "
                             "KV Quillmark (bis 0.2.1) zurück."));
  importButton.onClick = [this] { openImportChooser(); };

  settingsButton.onClick = [this] {
    // The album panel is hidden whether the gear goes on or off, so opening this panel never
    // leaves both on screen.
    albumPanel.setVisible(false);
    settingsPanel.setVisible(settingsButton.getToggleState());
    if (settingsPanel.isVisible()) settingsPanel.toFront(false);
  };
}

}  // namespace kelvara
