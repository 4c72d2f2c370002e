#include "StoredNotes.h"

#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "../album/AlbumRecords.h"
#include "Utf8Text.h"
#include "ValueTreeStream.h"

namespace kelvara {

namespace {

constexpr char kOld[] = "NOTIZEN";    // with its zero byte: 8 bytes
constexpr char kCurrent[] = "QUILLMARK";  // with its zero byte: 10 bytes
constexpr size_t kMinRun = 12, kMaxRetryChars = 65536;
constexpr int kMaxRetries = 200;

int Base64Value(unsigned char c)
{
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

bool IsBase64Char(unsigned char c) { return Base64Value(c) >= 0 || c == '='; }
bool IsRunSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool MarkerAt(const uint8_t* bytes, size_t count, size_t p, const char* marker, size_t markerSize)
{
  return p + markerSize <= count && std::memcmp(bytes + p, marker, markerSize) == 0;
}

juce::String Unquoted(juce::String name)
{
  name = name.trim();
  if (name.isNotEmpty() && (name[0] == '"' || name[0] == '\'' || name[0] == '`'))
    name = name.substring(1, name.length() - 1);
  return name;
}

}  // namespace

namespace {

// Our states hold at most 12 properties with names of at most 15 bytes; the limits keep what one marker can cost
// small, so that a scan that tries every marker stays linear in the file, whatever the bytes after a marker claim.
constexpr size_t kMaxStateProperties = 64, kMaxPropertyName = 64;

// Texts already read in this scan by the place and size of their bytes: crafted blocks may all point at one value,
// and then share one copy of its text.
using TextMemo = std::map<std::pair<const uint8_t*, size_t>, juce::String>;

juce::String ValueText(const RawProperty& property, TextMemo* memo)
{
  constexpr size_t kShared = 64;  // shorter texts cost less to read again than to look up
  if (property.marker != 5 || !memo || property.size < kShared) return scalarValue(property).toString();
  const auto key = std::make_pair(property.data, property.size);
  const auto known = memo->find(key);
  if (known != memo->end()) return known->second;
  return memo->emplace(key, scalarValue(property).toString()).first->second;
}

bool ReadState(const uint8_t* bytes, size_t count, StoredNotesState& record, TextMemo* memo)
{
  record = {};
  bool hasNote = false, hasVersion = false;
  juce::String hostTrackName, trackColour, projectNoteTime;
  const auto is = [](const RawProperty& p, std::string_view name) {
    return std::string_view(p.name, p.nameLength) == name;
  };
  const std::string_view type = walkRootProperties(
      bytes, std::min(count, kMaxStateBlockBytes), kMaxStateProperties, kMaxPropertyName, [&](const RawProperty& p) {
        if (is(p, "version")) hasVersion = true;
        else if (is(p, "note")) hasNote = true, record.note = ValueText(p, memo);
        else if (is(p, "trackName")) record.trackName = ValueText(p, memo);
        else if (is(p, "hostTrackName")) hostTrackName = ValueText(p, memo);
        else if (is(p, "trackColour")) trackColour = ValueText(p, memo);
        else if (is(p, "projectId")) record.projectId = ValueText(p, memo);
        else if (is(p, "projectNote")) record.projectNote = ValueText(p, memo);
        else if (is(p, "projectNoteTime")) projectNoteTime = ValueText(p, memo);
        else if (is(p, "albumPath")) record.albumPath = ValueText(p, memo);
        else if (is(p, "albumSong")) record.albumSong = ValueText(p, memo);
      });
  if ((type != "NOTIZEN" && type != "QUILLMARK") || (!hasNote && !hasVersion)) {
    record = {};
    return false;
  }
  if (record.trackName.isEmpty()) record.trackName = hostTrackName;
  record.trackColour = colourFromSixHexDigits(trackColour);
  record.projectNoteTime = parseLeadingInt64(projectNoteTime);
  return true;
}

void FindStates(const uint8_t* bytes, size_t count, size_t scanEnd, bool includeCurrent,
                std::vector<StoredNotesState>& out)
{
  TextMemo memo;
  for (size_t p = 0; p < scanEnd; ++p) {
    if (bytes[p] != 'N' && bytes[p] != 'Q') continue;
    if (!MarkerAt(bytes, count, p, kOld, sizeof kOld) &&
        !(includeCurrent && MarkerAt(bytes, count, p, kCurrent, sizeof kCurrent)))
      continue;
    StoredNotesState record;
    if (ReadState(bytes + p, count - p, record, &memo)) out.push_back(std::move(record));
  }
}

}  // namespace

bool readStoredNotesState(const uint8_t* bytes, size_t count, StoredNotesState& record)
{
  return ReadState(bytes, count, record, nullptr);
}

void findStatesInBytes(const uint8_t* bytes, size_t count, bool includeCurrent, std::vector<StoredNotesState>& out)
{
  FindStates(bytes, count, count, includeCurrent, out);
}

std::vector<uint8_t> decodeBase64(const char* text, size_t length)
{
  std::vector<uint8_t> out;
  out.reserve(length / 4 * 3 + 3);
  uint32_t group = 0;
  int values = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (values == 2) out.push_back(static_cast<uint8_t>(group >> 4));
      if (values == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
      }
      group = 0, values = 0;
      continue;
    }
    const int v = Base64Value(c);
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++values == 4) {
      out.push_back(static_cast<uint8_t>(group >> 16));
      out.push_back(static_cast<uint8_t>(group >> 8));
      out.push_back(static_cast<uint8_t>(group));
      group = 0, values = 0;
    }
  }
  return out;
}

namespace {

// The Reaper track names for positions that only grow: the last "<TRACK" and the line that decides its name are
// found once and kept, so a scan asking at every base64 run reads the text once.
class ReaperTrackNames {
public:
  ReaperTrackNames(const char* text, size_t size) : all(text, size), next(all.find("<TRACK")) {}

  juce::String At(size_t position)
  {
    if (position <= 5) return {};
    while (next != npos && next + 6 <= position) {
      track = next;
      next = all.find("<TRACK", next + 1);
    }
    if (track == npos) return {};
    const size_t firstBreak = all.find('\n', track);
    // Lines that are neither a NAME line nor a block start are passed over, so a later walk that starts inside an
    // earlier one ends at the same line.
    if (!(walked && firstBreak != npos && firstBreak >= walkFrom && (line.start == npos || firstBreak < line.start))) {
      walked = true;
      walkFrom = firstBreak;
      line = FindDecidingLine(firstBreak);
    }
    if (line.start == npos || line.start >= position || line.content >= position) return {};
    const std::string_view content = all.substr(line.content, std::min(line.end, position) - line.content);
    if (content.substr(0, 5) == "NAME ") return Unquoted(textFromUtf8(content.data() + 5, content.size() - 5));
    return {};
  }

private:
  static constexpr size_t npos = std::string_view::npos;
  struct Line {
    size_t start = npos, content = npos, end = npos;
  };

  Line FindDecidingLine(size_t lineBreak) const
  {
    while (lineBreak != npos) {
      size_t p = lineBreak + 1;
      while (p < all.size() && (all[p] == ' ' || all[p] == '\t')) ++p;
      const size_t end = std::min(all.find('\n', p), all.size());
      const std::string_view content = all.substr(p, end - p);
      if (content.substr(0, 5) == "NAME " || (!content.empty() && content[0] == '<')) return {lineBreak + 1, p, end};
      lineBreak = end < all.size() ? end : npos;
    }
    return {};
  }

  std::string_view all;
  size_t next, track = npos, walkFrom = npos;
  bool walked = false;
  Line line;
};

}  // namespace

juce::String enclosingReaperTrackName(const char* fileText, size_t position)
{
  return ReaperTrackNames(fileText, position).At(position);
}

namespace {

// The states of one base64 run, retrying from its line starts when the whole run reads as nothing (a run may begin
// with a line of other base64-like text). A retry whose decoder stands on the same group boundary as an earlier
// decode that found nothing sees only a part of those bytes, so it cannot find anything either and is skipped.
// Retries decode from `retryBudget`, shared by the runs of one file: lines of other base64-like text before a state
// need a few, and a file crafted to retry in every run stops retrying once it has been read about twice over.
std::vector<StoredNotesState> StatesInRun(const char* text, size_t start, size_t end, bool includeCurrent,
                                          size_t& retryBudget)
{
  std::vector<StoredNotesState> inRun;
  const std::vector<uint8_t> decoded = decodeBase64(text + start, end - start);
  findStatesInBytes(decoded.data(), decoded.size(), includeCurrent, inRun);
  if (!inRun.empty()) return inRun;

  // Values in the whole run's current group at each line start, and how many '=' came before it.
  struct LineStart {
    size_t at;
    int phase, segment;
  };
  std::vector<LineStart> lines;
  int values = 0, segment = 0;
  for (size_t i = start; i < end && static_cast<int>(lines.size()) < kMaxRetries; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      values = 0, ++segment;
    } else if (Base64Value(c) >= 0) {
      values = (values + 1) % 4;
    } else if (c == '\n') {
      lines.push_back({i + 1, values, segment});
    }
  }
  const size_t windowEnd = lines.empty() ? end : std::min(end, lines.back().at + kMaxRetryChars);
  std::map<std::pair<int, int>, bool> classFinds;  // (segment, phase) -> an earlier decode of that class found blocks
  for (const LineStart& line : lines) {
    if (line.phase == 0) continue;  // a part of the whole run's bytes
    const auto key = std::make_pair(line.segment, line.phase);
    auto known = classFinds.find(key);
    if (known == classFinds.end()) {
      if (windowEnd - line.at > retryBudget) break;
      retryBudget -= windowEnd - line.at;
      std::vector<StoredNotesState> probe;
      const std::vector<uint8_t> bytes = decodeBase64(text + line.at, windowEnd - line.at);
      findStatesInBytes(bytes.data(), bytes.size(), includeCurrent, probe);
      known = classFinds.emplace(key, !probe.empty()).first;
    }
    if (!known->second) continue;
    if (std::min(end - line.at, kMaxRetryChars) > retryBudget) break;
    retryBudget -= std::min(end - line.at, kMaxRetryChars);
    const std::vector<uint8_t> part = decodeBase64(text + line.at, std::min(end - line.at, kMaxRetryChars));
    findStatesInBytes(part.data(), part.size(), includeCurrent, inRun);
    if (!inRun.empty()) break;
  }
  return inRun;
}

// Ids of texts by their content, worked out once per shared copy: the copies of one text read from different places
// (another base64 run, another group of markers) are equal, and comparing a long text byte by byte for every record
// that shares it would cost records times its length.
class TextIds {
public:
  size_t Of(const juce::String& text)
  {
    const void* copy = text.getCharPointer().getAddress();
    if (const auto known = byCopy.find(copy); known != byCopy.end()) return known->second;
    const std::string_view content(text.toRawUTF8(), text.getNumBytesAsUTF8());
    const size_t id = byContent.try_emplace(content, byContent.size()).first->second;
    byCopy.emplace(copy, id);
    return id;
  }

private:
  std::unordered_map<std::string_view, size_t> byContent;  // views into the texts, which outlive this
  std::unordered_map<const void*, size_t> byCopy;
};

}  // namespace

bool BlankTexts::operator()(const juce::String& text)
{
  const auto work = [&text] {
    for (auto c = text.getCharPointer(); !c.isEmpty(); ++c)
      if (!c.isWhitespace()) return false;
    return true;
  };
  // Short texts cost less to look at again than to look up.
  if (strnlen(text.toRawUTF8(), 64) < 64) return work();
  const void* copy = text.getCharPointer().getAddress();
  if (const auto done = known.find(copy); done != known.end()) return done->second;
  return known.emplace(copy, work()).first->second;
}

std::vector<StoredNotesState> findStoredNotesInProject(const uint8_t* bytes, size_t count, bool includeCurrent)
{
  std::vector<StoredNotesState> found;
  if (!bytes || count == 0) return {};
  findStatesInBytes(bytes, count, includeCurrent, found);

  const char* text = reinterpret_cast<const char*>(bytes);
  ReaperTrackNames trackNames(text, count);
  size_t retryBudget = count + kMaxRetryChars * kMaxRetries;
  size_t p = 0;
  while (p < count) {
    if (!IsBase64Char(bytes[p])) {
      ++p;
      continue;
    }
    const size_t start = p;
    size_t chars = 0;
    while (p < count && (IsBase64Char(bytes[p]) || IsRunSpace(bytes[p]))) {
      if (!IsRunSpace(bytes[p])) ++chars;
      ++p;
    }
    const size_t end = p;
    if (chars >= kMinRun) {
      for (StoredNotesState& state : StatesInRun(text, start, end, includeCurrent, retryBudget)) {
        if (state.trackName.isEmpty()) state.trackName = trackNames.At(start);
        found.push_back(std::move(state));
      }
    }
    p = end + 1;  // the byte that ended the run is not a base64 character
  }

  // Kept records by the ids of their texts, with the ids of the track names kept with those texts.
  BlankTexts isBlank;
  TextIds ids;
  std::map<std::pair<size_t, size_t>, std::set<size_t>> kept;
  std::vector<size_t> keep;
  for (size_t i = 0; i < found.size(); ++i) {
    const StoredNotesState& state = found[i];
    if (isBlank(state.note) && isBlank(state.projectNote)) continue;
    std::set<size_t>& names = kept[{ids.Of(state.note), ids.Of(state.projectNote)}];
    const size_t name = ids.Of(state.trackName);
    if (!names.empty() && (state.trackName.isEmpty() || names.count(name))) continue;
    names.insert(name);
    keep.push_back(i);
  }
  std::vector<StoredNotesState> result;
  result.reserve(keep.size());
  for (size_t i : keep) result.push_back(std::move(found[i]));
  return result;
}

}  // namespace kelvara
