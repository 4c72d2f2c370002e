#pragma once
// The whole album once as CSV for spreadsheet programs with German conventions: semicolons, quoted fields.
#include "AlbumRecords.h"

namespace kelvara {

juce::String writeAlbumCsv(const AlbumSongList& songs);
// Quoted, with a leading apostrophe where a spreadsheet would otherwise run the cell as a formula.
juce::String csvQuote(const juce::String& text);
// Every line feed as CR LF, without doubling a CR that is already there.
juce::String withCrLfLineEnds(const juce::String& text);

}  // namespace kelvara
