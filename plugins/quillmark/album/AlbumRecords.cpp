/*
 * Writes song lists as JSON text, reads them back, merges them record by record, and names and
 * replaces the files involved. Reading scans the raw text for deep nesting and long digit runs
 * before JUCE's parser sees it, then checks the format marker, and then takes the songs, dropping
 * those without an id. Merging goes by id and the later time wins, so repeating a merge changes
 * nothing.
 */
#include "AlbumRecords.h"

#include "../import/Utf8Text.h"
#include "platform/OpenedFolder.h"

namespace kelvara {

namespace {

// The reader compares this exactly; with another value, existing sidecars would count as foreign.
constexpr const char* kFormat = "kv-quillmark-album";
// JUCE's parser recurses per nesting level and sums digits into a 64-bit integer without a bound; deeper documents
// and longer numbers are not ours anyway.
constexpr int kMaxJsonDepth = 16, kMaxJsonDigits = 18;

void AppendJsonString(juce::MemoryOutputStream& out, const juce::String& text)
{
  out << '"';
  for (auto p = text.getCharPointer(); !p.isEmpty();) {
    const juce::juce_wchar c = p.getAndAdvance();
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\b': out << "\\b"; break;
      case '\t': out << "\\t"; break;
      case '\n': out << "\\n"; break;
      case '\f': out << "\\f"; break;
      case '\r': out << "\\r"; break;
      default:
        if (c < 0x20) {
          out << "\\u" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 4);
        } else {
          std::string utf8;
          appendUtf8(utf8, static_cast<uint32_t>(c));
          out.write(utf8.data(), utf8.size());
        }
    }
  }
  out << '"';
}

juce::String ColourDigits(juce::Colour colour)
{
  // Empty text reads back as no colour, while the digits of a transparent colour would come back
  // opaque.
  return colour.getAlpha() == 0 ? juce::String() : colour.toDisplayString(false);
}

bool UnsafeForParser(const juce::String& json)
{
  int depth = 0, digits = 0;
  bool inString = false, escaped = false;
  for (auto p = json.getCharPointer(); !p.isEmpty();) {
    const juce::juce_wchar c = p.getAndAdvance();
    // Digits count outside strings only and any other character resets the run: 18 in a row pass,
    // the 19th refuses the text.
    digits = !inString && c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > kMaxJsonDigits) return true;
    if (inString) {
      // An escaped quote must not end the string, or brackets and digits in the text behind it
      // would be counted as structure.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

juce::String Member(const juce::var& object, const char* key)
{
  // Numbers are turned into text as well, so a time is read whether it is quoted or not.
  return object.isObject() ? object.getProperty(key, juce::var()).toString() : juce::String();
}

}  // namespace

juce::Colour colourFromSixHexDigits(const juce::String& text)
{
  if (text.length() != 6) return juce::Colour();
  return juce::Colour(static_cast<juce::uint32>(("FF" + text).getHexValue32()));
}

int64_t parseLeadingInt64(const juce::String& text)
{
  auto p = text.getCharPointer();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (p.getAndAdvance() == '-');
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Tests before multiplying: at v = 922337203685477580 a further 7 still fits and gives
    // INT64_MAX, while an 8 saturates.
    if (v > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) {  // saturate instead of wrapping
      v = static_cast<uint64_t>(INT64_MAX);
      break;
    }
    v = v * 10 + digit;
  }
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

juce::String writeAlbumSidecar(const AlbumSongList& songs)
{
  juce::MemoryOutputStream out;
  out << "{\"format\": \"" << kFormat << "\", \"version\": 1, \"songs\": [";
  for (size_t s = 0; s < songs.size(); ++s) {
    const AlbumSong& song = songs[s];
    if (s) out << ", ";
    out << "{\"id\": ";
    AppendJsonString(out, song.id);
    out << ", \"title\": ";
    AppendJsonString(out, song.title);
    // The time is quoted, which keeps it clear of the digit limit that the reader applies to bare
    // numbers.
    out << ", \"time\": \"" << juce::String(static_cast<juce::int64>(song.time)) << "\", \"projectNote\": ";
    AppendJsonString(out, song.projectNote);
    out << ", \"channels\": [";
    for (size_t c = 0; c < song.channels.size(); ++c) {
      const AlbumChannel& ch = song.channels[c];
      if (c) out << ", ";
      out << "{\"name\": ";
      AppendJsonString(out, ch.name);
      out << ", \"colour\": \"" << ColourDigits(ch.colour) << "\", \"note\": ";
      AppendJsonString(out, ch.note);
      out << "}";
    }
    out << "]}";
  }
  out << "]}";
  return out.toUTF8();
}

AlbumSongList readAlbumSidecar(const juce::String& json) { return readOwnAlbumSidecar(json).value_or(AlbumSongList{}); }

std::optional<AlbumSongList> readOwnAlbumSidecar(const juce::String& json)
{
  AlbumSongList songs;
  if (json.isEmpty() || UnsafeForParser(json)) return std::nullopt;
  juce::var root;
  if (juce::JSON::parse(json, root).failed() || !root.isObject()) return std::nullopt;
  if (Member(root, "format") != kFormat) return std::nullopt;
  const juce::var list = root.getProperty("songs", juce::var());
  // The marker matched, so this is a sidecar of ours with no songs, which callers can tell from
  // foreign text.
  if (!list.isArray()) return songs;
  for (const juce::var& element : *list.getArray()) {
    AlbumSong song;
    song.id = Member(element, "id");
    song.title = Member(element, "title");
    song.projectNote = Member(element, "projectNote");
    song.time = parseLeadingInt64(Member(element, "time"));
    const juce::var channels = element.isObject() ? element.getProperty("channels", juce::var()) : juce::var();
    // getArray gives null for anything but an array, so a song with missing channels is still
    // read.
    if (const juce::Array<juce::var>* items = channels.getArray()) {
      for (const juce::var& item : *items)
        song.channels.push_back({Member(item, "name"), colourFromSixHexDigits(Member(item, "colour")), Member(item, "note")});
    }
    if (song.id.isNotEmpty()) songs.push_back(std::move(song));
  }
  return songs;
}

juce::String albumSidecarNameFor(const juce::String& tableName)
{
  // "Album.xlsx" and "Album.csv" both give ".Album.quillmark". A dot in first place does not count
  // as an extension, so ".xlsx" keeps its whole name.
  const int dot = tableName.lastIndexOfChar('.');
  return "." + (dot >= 1 ? tableName.substring(0, dot) : tableName) + ".quillmark";
}

juce::File albumSidecarFileFor(const juce::File& tableFile)
{
  return tableFile.getParentDirectory().getChildFile(albumSidecarNameFor(tableFile.getFileName()));
}

bool upsertAlbumSong(AlbumSongList& list, const AlbumSong& song)
{
  if (song.id.isEmpty()) return false;
  for (AlbumSong& existing : list) {
    if (existing.id == song.id) {
      // On equal times the record already in the list stays and no change is reported.
      if (existing.time >= song.time) return false;
      // The whole record is taken over, channels included; fields are not merged one by one.
      existing = song;
      return true;
    }
  }
  list.push_back(song);
  return true;
}

bool mergeAlbumSongs(AlbumSongList& target, const AlbumSongList& incoming)
{
  bool changed = false;
  // The call stands left of || so that it runs for each song; the other way round, merging would
  // stop after the first change.
  for (const AlbumSong& song : incoming) changed = upsertAlbumSong(target, song) || changed;
  return changed;
}

std::optional<AlbumSong> findAlbumSong(const AlbumSongList& list, const juce::String& id)
{
  for (const AlbumSong& song : list)
    if (song.id == id) return song;
  return std::nullopt;
}

bool replaceFileContents(const juce::File& target, const void* data, size_t size)
{
  kv::platform::ResolvedFile file;
  // An unresolved path returns before anything is written.
  if (kv::platform::ResolveFile(target.getFullPathName().toStdString(), file) != kv::platform::ResolveOutcome::Resolved)
    return false;
  return file.folder.ReplaceFile(file.name, std::string(static_cast<const char*>(data), size));
}

}  // namespace kelvara
