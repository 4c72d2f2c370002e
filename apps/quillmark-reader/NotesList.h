#pragma once
// The notes list: the search filter over all rows, and the component that lays the visible rows out (a plain
// column for one song, a card per song for several) and draws them.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ReaderSongs.h"

namespace kelvara::reader {

struct SearchResult {
  std::vector<NoteRow> visibleRows;
  int hitCount = 0;
};

// A song's header shows when its title or project note matches, or when one of its channels does (only those).
SearchResult filterRows(const std::vector<NoteRow>& allRows, const juce::String& searchText);

juce::TextLayout noteTextLayout(const juce::String& note, float wrapWidth);

struct RowPlacement {
  enum class Kind { plain, songHeader, channel };
  Kind kind = Kind::plain;
  size_t index = 0;
  float x = 0, y = 0, width = 0, height = 0;
  bool separatorAbove = false;
};

struct SongBox {
  float x = 0, y = 0, width = 0, height = 0, headerHeight = 0;
};

struct ListLayout {
  std::vector<RowPlacement> placements;
  std::vector<SongBox> boxes;
  float totalHeight = 0;
};

class NotesList : public juce::Component {
public:
  std::vector<NoteRow> visibleRows;

  ListLayout layoutRows(float width) const;
  void paint(juce::Graphics& g) override;
};

// Width of text laid out on one line in the font.
float textWidth(const juce::Font& font, const juce::String& text);

}  // namespace kelvara::reader
