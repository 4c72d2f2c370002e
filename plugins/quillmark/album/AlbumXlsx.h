#pragma once
// The album table: a generated workbook with one sheet "Album", a row per channel of every song, coloured after the
// tracks. Never read back; the sidecar is the album's store.
#include <juce_core/juce_core.h>

#include "AlbumRecords.h"

namespace kelvara {

juce::MemoryBlock writeAlbumXlsx(const juce::String& title, const AlbumSongList& songs, juce::Time writtenAt);
// Stable, natural, case-insensitive by title; shared with the CSV writer.
AlbumSongList sortAlbumSongs(const AlbumSongList& songs);
// "%d.%m. %H:%M" in local time; empty for times of 0 or less.
juce::String formatAlbumTime(int64_t time);

juce::Colour tintFromWhite(juce::Colour colour, float proportion);
juce::String xlsxColourKey(juce::Colour colour);
juce::String xmlEscapeText(const juce::String& text);
juce::String xlsxCellRef(int column, int row);

// Hands out fill, border and cell-format indices on first use.
class XlsxStyleTable {
public:
  XlsxStyleTable();
  int addFill(juce::Colour colour);
  int addBorder(juce::Colour colour);
  int addCellFormat(int font, int fill, int border, bool wrap);
  juce::String toStylesXml() const;

private:
  juce::StringArray fills, borders, cellFormats;
  std::map<juce::String, int> formatIndex;
};

}  // namespace kelvara
