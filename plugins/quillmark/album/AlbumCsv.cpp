#include "AlbumCsv.h"

#include "AlbumXlsx.h"

namespace kelvara {

juce::String csvQuote(const juce::String& text)
{
  // Other people's song and channel names reach this file: a cell that a spreadsheet would take for a formula is
  // marked as text with a leading apostrophe.
  const bool formulaLike = text.isNotEmpty() && juce::String("=+-@\t\r").containsChar(text[0]);
  return juce::String(formulaLike ? "\"'" : "\"") + text.replace("\"", "\"\"") + "\"";
}

juce::String writeAlbumCsv(const AlbumSongList& songs)
{
  juce::String out = juce::String::fromUTF8("Song;Projektnotiz;Kanal;Kanalnotiz;Geändert\r\n");
  for (const AlbumSong& song : sortAlbumSongs(songs)) {
    const juce::String title = csvQuote(song.title), projectNote = csvQuote(song.projectNote.trim()),
                       time = csvQuote(formatAlbumTime(song.time));
    if (song.channels.empty()) {
      out << title << ";" << projectNote << ";;;" << time << "\r\n";
      continue;
    }
    for (const AlbumChannel& ch : song.channels)
      out << title << ";" << projectNote << ";" << csvQuote(ch.name) << ";" << csvQuote(ch.note.trim()) << ";" << time
          << "\r\n";
  }
  return out;
}

juce::String withCrLfLineEnds(const juce::String& text)
{
  juce::String out;
  out.preallocateBytes(text.getNumBytesAsUTF8() + 64);
  juce::juce_wchar previous = 0;
  for (auto p = text.getCharPointer(); !p.isEmpty();) {
    const juce::juce_wchar c = p.getAndAdvance();
    if (c == '\n' && previous != '\r') out << "\r";
    out << juce::String::charToString(c);
    previous = c;
  }
  return out;
}

}  // namespace kelvara
