#pragma once
// The plug-in's window: one note at a time (a channel's or the whole project's) in a large field, beside a list of
// the project's channels; a header with the channel's name and colour, and two drop-down panels for the settings
// and the album. It holds no notes: it reads and writes through processor, registry and synchroniser and follows
// every registry broadcast.
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

#include "../NotesRegistry.h"
#include "../ui/LookAndFeel.h"

namespace kelvara {

class QuillmarkProcessor;
struct ProjectTrackNote;

struct ImportResult {
  int applied = 0, appended = 0, alreadyThere = 0;
  std::vector<ProjectTrackNote> unmatched;
};

// Hands notes to the live instances of a project by track name (letter case and outer white space ignored).
ImportResult applyImportedNotes(const std::vector<ProjectTrackNote>& notes, const juce::String& projectId);
// Appends to the project note unless it already holds the text; false when nothing was added.
bool addToProjectNote(const juce::String& projectId, const juce::String& text);
// The shared per-user settings file.
juce::PropertiesFile& getSettings();

class QuillmarkEditor : public juce::AudioProcessorEditor,
                        public juce::ListBoxModel,
                        public juce::ChangeListener,
                        private juce::AsyncUpdater {
public:
  static inline const juce::String projectKey = "__projekt__";
  static inline const juce::String channelNamePlaceholder = juce::String::fromUTF8("Kanalname eintragen …");

  explicit QuillmarkEditor(QuillmarkProcessor& processor);
  ~QuillmarkEditor() override;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseEnter(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void changeListenerCallback(juce::ChangeBroadcaster*) override;
  void parentHierarchyChanged() override;

  int getNumRows() override;
  void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
  void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
  void backgroundClicked(const juce::MouseEvent& event) override;
  void selectedRowsChanged(int lastRowSelected) override;

  void rebuildList();
  void showViewedRow();
  void importFromProjectFile(const juce::File& file);
  void showInfoMessage(const juce::String& title, const juce::String& text);

  // For tests: what the editor shows.
  const std::vector<InstanceInfo>& rows() const { return listRows; }
  const juce::String& viewedKey() const { return viewKey; }
  juce::TextEditor& noteField() { return noteEditor; }
  juce::TextEditor& searchField() { return searchEditor; }
  juce::Component& settingsPanelComponent() { return settingsPanel; }
  juce::Component& albumPanelComponent() { return albumPanel; }
  juce::Button& settingsGear() { return settingsButton; }
  juce::Button& albumToggle() { return albumButton; }
  juce::Button& projectToggle() { return projectButton; }
  juce::Slider& tintControl() { return tintSlider; }
  juce::Colour headerText() const { return headerTextColour; }
  std::pair<int, int> counts() const { return {notedChannelCount, channelCount}; }
  juce::String lastInfoMessage;  // the title and text of the last message shown

private:
  // Hears every repaint asked for in the editor (a component's cached image is told of each), so the window paints
  // right away instead of waiting for JUCE's repaint timer, which ticks slowly (x11::slowDownRepaintTimers).
  struct RepaintRequests final : juce::CachedComponentImage {
    explicit RepaintRequests(QuillmarkEditor& e) : editor(e) {}
    void paint(juce::Graphics& g) override { editor.paintEntireComponent(g, false); }
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}
    QuillmarkEditor& editor;
  };

  // JUCE's caret blinks, hidden, in every field that has one: only the field with the keyboard has one here.
  struct CaretsFollowFocus final : juce::FocusChangeListener {
    explicit CaretsFollowFocus(QuillmarkEditor& e);
    ~CaretsFollowFocus() override;
    void globalFocusChanged(juce::Component* focused) override;
    QuillmarkEditor& editor;
  };

  // Asks for the paint again a moment later while a picture is still on its way to the server. A member, so that it
  // goes with the editor: a timer made for one call outlives a JUCE that shuts down before it fires.
  struct PaintRetry final : juce::Timer {
    explicit PaintRetry(QuillmarkEditor& e) : editor(e) {}
    void timerCallback() override
    {
      stopTimer();
      editor.triggerAsyncUpdate();
    }
    QuillmarkEditor& editor;
  };

  void handleAsyncUpdate() override;
  struct SettingsPanel : juce::Component {
    void paint(juce::Graphics& g) override;
  };
  struct AlbumPanel : juce::Component {
    explicit AlbumPanel(QuillmarkEditor& e) : editor(e) {}
    void paint(juce::Graphics& g) override;
    QuillmarkEditor& editor;
    bool linked = false, hasLastAlbum = false;
    juce::String albumName, albumFolderText, albumStatusText;
  };

  const InstanceInfo* findViewedRow() const;
  bool matchesSearch(const InstanceInfo& row) const;
  juce::String rowLabel(const InstanceInfo& row) const;
  juce::String allNotesText() const;
  QuillmarkProcessor* liveProcessorOf(const InstanceInfo& row) const;
  void updateHeaderColours();
  void applyNoteStyle();
  void showListMenu(const InstanceInfo* row);
  void setUpSettingsPanel();
  void setUpAlbumPanel();
  void refreshAlbumPanel();
  void layoutAlbumPanel();
  void joinAlbum(const juce::File& table);
  void chooseAlbumFile(bool createNew);
  void saveAlbumAsCsv();
  void openImportChooser();

  kelvara::LookAndFeel lookAndFeel;
  QuillmarkProcessor& processor;
  std::vector<InstanceInfo> listRows;
  juce::String viewKey;
  int channelCount = 0, notedChannelCount = 0;
  bool allProjects = false, postItStyle = true;
  float tint = 0.5f;
  juce::Rectangle<float> outerBounds, headerBounds, noteBounds, listHeaderBounds, searchBounds;
  float footerLineY = 0.0f;
  juce::Colour headerTextColour = colours::textBright;
  juce::TextEditor channelNameEditor, noteEditor;
  juce::ListBox listBox{juce::String::fromUTF8("Kanäle"), this};
  juce::TextEditor searchEditor;
  juce::TextButton copyButton{"KOPIEREN"}, projectButton{"PROJEKT"};
  GearButton settingsButton{"Einstellungen"};
  SettingsPanel settingsPanel;
  juce::TextButton postItButton{"POST-IT"}, classicButton{"KLASSISCH"};
  juce::Slider tintSlider{juce::Slider::LinearBar, juce::Slider::NoTextBox};
  juce::ToggleButton onlyWithNotesToggle{juce::String::fromUTF8("NUR KANÄLE MIT NOTIZ")},
      allProjectsToggle{"ALLE OFFENEN PROJEKTE"};
  juce::TextButton importButton{"DAW-NOTIZEN AUSLESEN"};
  std::unique_ptr<juce::FileChooser> fileChooser;
  juce::TextButton albumButton{"ALBUM"};
  AlbumPanel albumPanel{*this};
  juce::TextButton lastAlbumButton, newAlbumButton{juce::String::fromUTF8("NEUES ALBUM …")},
      chooseAlbumButton{juce::String::fromUTF8("VORHANDENES WÄHLEN …")}, openTableButton{juce::String::fromUTF8("TABELLE ÖFFNEN")},
      csvButton{juce::String::fromUTF8("ALS CSV …")}, detachButton{juce::String::fromUTF8("LÖSEN")};
  juce::TextEditor songTitleEditor;
  // Only while the pointer is over the editor: it looks for the pointer's component ten times a second.
  std::optional<juce::TooltipWindow> tooltipWindow;
  CaretsFollowFocus carets{*this};
  PaintRetry paintRetry{*this};

  JUCE_DECLARE_WEAK_REFERENCEABLE(QuillmarkEditor)
};

}  // namespace kelvara
