// Logic's ProjectData chunks (RTF note texts referred to by track chunks) and Reaper's text blocks.
#include <cstring>
#include <map>
#include <string_view>

#include "ProjectNotes.h"
#include "RtfText.h"
#include "Utf8Text.h"

namespace kelvara {

namespace {

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters:
// 10 27 00 00 in hex gives 10000. The caller must have checked that 4 bytes are there.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

size_t FindFrom(std::string_view hay, size_t from, std::string_view what)
{
  return from > hay.size() ? std::string_view::npos : hay.find(what, from);
}

// Only the first character is tested; if it is a quote, one character goes from each end. "Bass"
// in quotes becomes Bass, and a lone quote becomes empty. Spaces inside the quotes stay, as
// trimming comes first.
juce::String Unquoted(juce::String name)
{
  name = name.trim();
  if (name.isNotEmpty() && (name[0] == '"' || name[0] == '\'' || name[0] == '`'))
    name = name.substring(1, name.length() - 1);
  return name;
}

}  // namespace

// A plain file is taken as it is. For a folder, the most recently modified ProjectData one level
// below Alternatives is chosen; an empty File means there was none.
juce::File resolveLogicProjectData(const juce::File& path)
{
  if (path.getFullPathName().isEmpty() || !path.exists()) return {};
  if (path.existsAsFile()) return path;
  juce::File best;
  juce::int64 bestTime = 0;
  for (const juce::File& alternative :
       path.getChildFile("Alternatives").findChildFiles(juce::File::findDirectories, false, "*",
                                                         juce::File::FollowSymlinks::no)) {
    const juce::File data = alternative.getChildFile("ProjectData");
    if (!data.existsAsFile()) continue;
    const juce::int64 time = std::max<juce::int64>(data.getLastModificationTime().toMilliseconds(), 0);
    // The test for an empty best lets the first candidate in even when its time is 0. On equal
    // times the earlier found one stays.
    if (best == juce::File() || time > bestTime) best = data, bestTime = time;
  }
  return best;
}

bool isLogicProjectData(const uint8_t* bytes, size_t count)
{
  if (!bytes || count <= 32) return false;
  const size_t at = std::string_view(reinterpret_cast<const char*>(bytes), count).find("gnoS");
  return at != std::string_view::npos && at < 64;
}

// Works in two passes, because tracks hold only the id of their text: the first collects the texts
// by id, the second joins them to track names. projectNote receives the first text no track refers
// to, and is left untouched if there is none.
std::vector<ProjectTrackNote> readLogicTrackNotes(const uint8_t* bytes, size_t count, juce::String* projectNote)
{
  std::vector<ProjectTrackNote> notes;
  if (!bytes || count == 0) return notes;
  const std::string_view all(reinterpret_cast<const char*>(bytes), count);
  std::map<uint32_t, juce::String> texts;
  std::vector<uint32_t> ids;
  // Chunks may overlap in a damaged or crafted file. The next "{\rtf" at or after a payload start is remembered, so
  // the search never reads a byte twice; and the chunk search goes on after the RTF text a chunk converted, so no
  // byte is converted twice: a chunk header inside another chunk's note text is text, not a chunk.
  size_t nextRtf = FindFrom(all, 0, "{\\rtf");
  for (size_t at = FindFrom(all, 0, "qSxT"); at != std::string_view::npos; at = FindFrom(all, at + 4, "qSxT")) {
    // The fixed part of the chunk is 36 bytes. Later markers have even less room behind them, so
    // the loop can end here. The check also keeps the subtraction on the length line from wrapping
    // around.
    if (count - at < 36) break;
    const uint32_t id = Le32(bytes + at + 10), length = Le32(bytes + at + 28);
    // A payload under 5 bytes cannot hold the 5-byte RTF opening.
    if (length > count - at - 36 || length < 5) continue;
    const size_t payloadStart = at + 36, payloadEnd = payloadStart + length;
    if (nextRtf != std::string_view::npos && nextRtf < payloadStart) nextRtf = FindFrom(all, payloadStart, "{\\rtf");
    // The opening must lie wholly inside this payload; otherwise it belongs to something further
    // on and is kept for a later chunk.
    if (nextRtf == std::string_view::npos || nextRtf + 5 > payloadEnd) continue;
    // The text ends at the first zero byte or at the payload's end, whichever comes first.
    const size_t textLength = strnlen(all.data() + nextRtf, payloadEnd - nextRtf);
    const juce::String text = rtfToPlainText(all.data() + nextRtf, textLength);
    // The loop adds 4, so 4 is taken off here. textLength is at least 5, because the opening has
    // no zero byte, so the search still moves forward.
    at = nextRtf + textLength - 4;  // the search goes on at the end of the converted text
    if (text.isEmpty()) continue;
    // If an id occurs twice, the later text replaces the earlier one.
    texts[id] = text;
    ids.push_back(id);
  }
  std::map<uint32_t, bool> used;
  for (size_t at = FindFrom(all, 0, "ivnE"); at != std::string_view::npos; at = FindFrom(all, at + 4, "ivnE")) {
    // The name starts 196 bytes into the chunk, so all fields read below lie inside the data.
    if (count - at < 196) break;
    const uint32_t id = Le16(bytes + at + 82);
    const uint16_t n = Le16(bytes + at + 194);
    // Id 0 is taken as no note. The name must have 1 to 255 bytes and end within the data.
    if (id == 0 || n < 1 || n > 255 || n > count - at - 196) continue;
    const auto text = texts.find(id);
    if (text == texts.end()) continue;
    // Tracks may share an id; each still gets its own entry.
    used[id] = true;
    notes.push_back({textFromUtf8(all.data() + at + 196, n).trim(), text->second});
  }
  if (projectNote) {
    // ids keeps the file's order, which the map, sorted by id, would lose.
    for (uint32_t id : ids) {
      if (used.count(id)) continue;
      *projectNote = texts[id];
      break;
    }
  }
  return notes;
}

// The extension alone is enough, whatever the content; bytes may then be null. Under another
// extension the data must begin with the project tag.
bool isReaperProject(const juce::File& file, const uint8_t* bytes, size_t count)
{
  if (file.getFileExtension().equalsIgnoreCase(".rpp")) return true;
  return bytes && std::string_view(reinterpret_cast<const char*>(bytes), std::min<size_t>(count, 32))
                          .starts_with("<REAPER_PROJECT");
}

namespace {

// JUCE's String::trim on a piece of valid UTF-8, without making a string of every line.
std::string_view Trimmed(std::string_view line)
{
  // Stepping by CharPointer_UTF8 moves over whole characters, so wide spaces of several bytes are
  // trimmed too and no character is split.
  juce::CharPointer_UTF8 start(line.data());
  const juce::CharPointer_UTF8 end(line.data() + line.size());
  while (start.getAddress() < end.getAddress() && start.isWhitespace()) ++start;
  juce::CharPointer_UTF8 last = end;
  while (last.getAddress() > start.getAddress()) {
    // Steps back one character and, if it is not a space, forward over it again so it stays in the
    // result. A blank line ends with last at start and gives an empty view.
    if (!(--last).isWhitespace()) {
      ++last;
      break;
    }
  }
  return {start.getAddress(), static_cast<size_t>(last.getAddress() - start.getAddress())};
}

juce::String Text(std::string_view utf8) { return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size())); }

// Lines as juce::StringArray::addLines splits them: at LF, CR or CR LF.
class Lines {
public:
  // The views handed out point into this text, so it must outlive them.
  explicit Lines(std::string_view text) : all(text) {}
  bool Next(std::string_view& line)
  {
    if (done) return false;
    size_t end = at;
    while (end < all.size() && all[end] != '\n' && all[end] != '\r') ++end;
    line = all.substr(at, end - at);
    // done is set only when a line runs to the end of the text, so a final line break yields one
    // more, empty line: "a\r\nb\n" gives "a", "b" and "".
    if (end >= all.size()) done = true;
    else at = end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
    return true;
  }

private:
  std::string_view all;
  size_t at = 0;
  bool done = false;
};

}  // namespace

// depth counts the open blocks, and trackDepth is the depth at which the current track opened, or
// -1 outside one. With the project tag depth becomes 1; a track sets trackDepth to 1 and depth to
// 2. Its own lines then have d = 1 and match, while those of a block nested in it have d = 2 and
// do not.
std::vector<ProjectTrackNote> readReaperTrackNotes(const juce::String& fileText, juce::String* projectNote)
{
  std::vector<ProjectTrackNote> notes;
  // The views below point into fileText's own storage, which stays alive for the whole call.
  const std::string_view text(fileText.toRawUTF8(), fileText.getNumBytesAsUTF8());
  if (text.empty()) return notes;
  Lines lines(text);
  int depth = 0, trackDepth = -1;
  juce::String trackName;
  std::string_view raw;
  while (lines.Next(raw)) {
    const std::string_view line = Trimmed(raw);
    const int d = depth - 1;
    if (!line.starts_with("<")) {
      if (line == ">") {
        depth = d;
        if (d == trackDepth) trackDepth = -1;
      } else if (line.starts_with("NAME ") && trackDepth == d) {
        trackName = Unquoted(Text(line.substr(5)));
      }
    } else if (line.starts_with("<NOTES")) {
      juce::StringArray parts;
      // Takes the note lines and also the line that ends them, normally the closing ">". That is
      // why depth is not raised for a notes block.
      while (lines.Next(raw)) {
        const std::string_view next = Trimmed(raw);
        if (!next.starts_with("|")) break;
        parts.add(Text(next.substr(1)));
      }
      const juce::String note = parts.joinIntoString("\n").trim();
      if (note.isEmpty()) continue;
      if (trackDepth == d)
        notes.push_back({trackName, note});
      else if (depth == 1 && projectNote)
        *projectNote = note;
    } else {
      if (line.starts_with("<TRACK")) {
        // Cleared so that a track without a name line does not inherit the previous track's name.
        trackName = {};
        trackDepth = depth;
      }
      ++depth;
    }
  }
  return notes;
}

}  // namespace kelvara
