#pragma once
// Songs of an album and their JSON sidecar: the album's real store beside the generated table, and the album copy
// that travels in the plug-in state.
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

struct AlbumChannel {
  juce::String name;
  juce::Colour colour;  // alpha 0: no colour
  juce::String note;
};

struct AlbumSong {
  juce::String id;  // the project id; songs without one are never read or merged
  juce::String title;
  int64_t time = 0;  // ms since 1970 of the record's last change; the greater wins
  juce::String projectNote;
  std::vector<AlbumChannel> channels;
};

using AlbumSongList = std::vector<AlbumSong>;

juce::String writeAlbumSidecar(const AlbumSongList& songs);
// Unparseable, foreign or too deeply nested text reads as no songs.
AlbumSongList readAlbumSidecar(const juce::String& json);
// The same, but nothing at all (rather than no songs) when the text is not an album sidecar of ours.
std::optional<AlbumSongList> readOwnAlbumSidecar(const juce::String& json);
// "." + the table's name without extension + ".quillmark", beside the table.
juce::File albumSidecarFileFor(const juce::File& tableFile);
juce::String albumSidecarNameFor(const juce::String& tableName);

bool mergeAlbumSongs(AlbumSongList& target, const AlbumSongList& incoming);
bool upsertAlbumSong(AlbumSongList& list, const AlbumSong& song);
std::optional<AlbumSong> findAlbumSong(const AlbumSongList& list, const juce::String& id);

// Writes through a temporary file of its own beside the target (made new, never through a link) and renames it over
// the target; the target's folder is resolved once and a link at the target stands for its target. Something there
// that is no regular file is never replaced. False leaves the target as it was.
bool replaceFileContents(const juce::File& target, const void* data, size_t size);

// Shared by the readers: a six-digit RRGGBB text as an opaque colour, anything else as none.
juce::Colour colourFromSixHexDigits(const juce::String& text);
// Leading optional sign and decimal digits; 0 when there are none.
int64_t parseLeadingInt64(const juce::String& text);

}  // namespace kelvara
