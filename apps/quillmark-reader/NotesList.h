#pragma once
// The notes list: the search filter over all rows, and the component that lays the visible rows out (a plain
// column for one song, a card per song for several) and draws them.
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

#include "NoteLayout.h"
#include "ReaderSongs.h"

namespace kelvara::reader {

struct SearchResult {
  std::vector<NoteRow> visibleRows;
  int hitCount = 0;
};

// A song's header shows when its title or project note matches, or when one of its channels does (only those).
SearchResult filterRows(const std::vector<NoteRow>& allRows, const juce::String& searchText);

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

  // Kept for paint while the rows and the width stay: laying out every note again for each frame would cost the
  // whole list per frame.
  ListLayout layoutRows(float width) const;
  void paint(juce::Graphics& g) override;

private:
  // The notes' layouts at their wrap widths, each text laid out once: rows may share one text (a DAW note that many
  // markers point at) or hold many copies of one. Looked up by the place of a text, then by its content.
  struct NoteLayouts {
    std::map<std::pair<const void*, float>, std::shared_ptr<const NoteLayout>> byCopy;
    std::map<std::pair<size_t, float>, std::vector<std::shared_ptr<const NoteLayout>>> byHash;
  };
  static const NoteLayout& layoutOf(NoteLayouts& layouts, const juce::String& note, float wrap);
  const ListLayout& remember(const ListLayout& layout, NoteLayouts notes, float width) const;

  mutable ListLayout lastLayout;
  mutable NoteLayouts lastNoteLayouts;
  mutable float lastWidth = -1;
  mutable const NoteRow* lastRows = nullptr;
  mutable size_t lastRowCount = 0;
};

// Width of text laid out on one line in the font.
float textWidth(const juce::Font& font, const juce::String& text);

}  // namespace kelvara::reader
