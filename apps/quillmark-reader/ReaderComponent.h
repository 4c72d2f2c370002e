#pragma once
// The Reader's window content: header with the title and four buttons, info line and search field, the notes list
// and the footer; project files and folders can be dropped anywhere on it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "NotesList.h"
#include "ReaderSongs.h"
#include "album/AlbumRecords.h"
#include "ui/LookAndFeel.h"

namespace kelvara::reader {

class ReaderComponent : public juce::Component, public juce::FileDragAndDropTarget {
public:
  ReaderComponent();
  ~ReaderComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override;
  bool isInterestedInFileDrag(const juce::StringArray&) override { return true; }
  void fileDragEnter(const juce::StringArray&, int, int) override;
  void fileDragExit(const juce::StringArray&) override;
  void filesDropped(const juce::StringArray& files, int, int) override;

  void loadFiles(const juce::Array<juce::File>& files, bool append);
  void applySearch();
  void setSearchText(const juce::String& text);  // without a change notification
  void openProjects();
  void copyAllNotes();
  void exportNotes(const juce::String& extension);
  AlbumSongList collectAlbumSongs() const;
  // What the export writes for ext "csv" or "xlsx" to the file chosen.
  void writeExport(const juce::String& extension, const juce::File& chosen) const;
  // The info line as drawn (before upper-casing).
  juce::String infoText() const;

  const std::vector<ReaderSong>& getSongs() const { return songs; }
  const juce::String& getTitle() const { return title; }
  const std::vector<NoteRow>& getVisibleRows() const { return notesList.visibleRows; }
  int getHitCount() const { return hitCount; }
  uint32_t getLastLoadCounter() const { return lastLoadCounter; }
  bool isDragHover() const { return dragHover; }
  juce::TextButton& getButton(int index);  // 0 open, 1 copy, 2 CSV, 3 Excel
  juce::TextEditor& getSearchField() { return searchField; }
  juce::Viewport& getViewport() { return viewport; }

private:
  bool showsEmptyPanel() const;
  juce::Rectangle<float> emptyPanelArea() const;

  kelvara::LookAndFeel lookAndFeel;
  std::vector<ReaderSong> songs;
  juce::String title;
  bool loaded = false;
  int hitCount = 0;
  uint32_t lastLoadCounter = 0;
  juce::TextEditor searchField;
  std::vector<NoteRow> allRows;
  juce::TextButton openButton, copyButton, csvButton, excelButton;
  juce::Viewport viewport;
  NotesList notesList;
  std::unique_ptr<juce::FileChooser> fileChooser;
  juce::Rectangle<float> frameArea, headerArea, infoArea;
  float footerLineY = 0;
  bool dragHover = false;
  juce::TooltipWindow tooltips{this, 600};
};

}  // namespace kelvara::reader
