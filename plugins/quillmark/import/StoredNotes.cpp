#include "StoredNotes.h"

#include <cstring>
#include <map>
#include <string_view>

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

juce::String Prop(const juce::ValueTree& tree, const char* key) { return tree.getProperty(key).toString(); }

juce::String Unquoted(juce::String name)
{
  name = name.trim();
  if (name.isNotEmpty() && (name[0] == '"' || name[0] == '\'' || name[0] == '`'))
    name = name.substring(1, name.length() - 1);
  return name;
}

}  // namespace

bool readStoredNotesState(const uint8_t* bytes, size_t count, StoredNotesState& record)
{
  record = {};
  const StreamTree read = readValueTreeStream(bytes, std::min(count, kMaxStateBlockBytes));
  const juce::ValueTree& tree = read.tree;
  if (read.outcome == StreamTree::Outcome::Invalid || !(tree.hasType("NOTIZEN") || tree.hasType("QUILLMARK")))
    return false;
  if (!tree.hasProperty("note") && !tree.hasProperty("version")) return false;
  record.note = Prop(tree, "note");
  record.trackName = Prop(tree, "trackName");
  if (record.trackName.isEmpty()) record.trackName = Prop(tree, "hostTrackName");
  record.trackColour = colourFromSixHexDigits(Prop(tree, "trackColour"));
  record.projectId = Prop(tree, "projectId");
  record.projectNote = Prop(tree, "projectNote");
  record.projectNoteTime = parseLeadingInt64(Prop(tree, "projectNoteTime"));
  record.albumPath = Prop(tree, "albumPath");
  record.albumSong = Prop(tree, "albumSong");
  return true;
}

void findStatesInBytes(const uint8_t* bytes, size_t count, bool includeCurrent, std::vector<StoredNotesState>& out)
{
  for (size_t p = 0; p < count; ++p) {
    if (bytes[p] != 'N' && bytes[p] != 'Q') continue;
    if (!MarkerAt(bytes, count, p, kOld, sizeof kOld) &&
        !(includeCurrent && MarkerAt(bytes, count, p, kCurrent, sizeof kCurrent)))
      continue;
    StoredNotesState record;
    if (readStoredNotesState(bytes + p, count - p, record)) out.push_back(std::move(record));
  }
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

juce::String enclosingReaperTrackName(const char* fileText, size_t position)
{
  if (position <= 5) return {};
  const std::string_view before(fileText, position);
  const size_t track = before.rfind("<TRACK");
  if (track == std::string_view::npos) return {};
  size_t line = before.find('\n', track);
  while (line != std::string_view::npos && line + 1 < position) {
    size_t p = line + 1;
    while (p < position && (before[p] == ' ' || before[p] == '\t')) ++p;
    const size_t end = std::min(before.find('\n', p), position);
    const std::string_view content = before.substr(p, end - p);
    if (content.substr(0, 5) == "NAME ")
      return Unquoted(textFromUtf8(content.data() + 5, content.size() - 5));
    if (!content.empty() && content[0] == '<') return {};
    line = end < position ? end : std::string_view::npos;
  }
  return {};
}

namespace {

// The states of one base64 run, retrying from its line starts when the whole run reads as nothing (a run may begin
// with a line of other base64-like text). A retry whose decoder stands on the same group boundary as an earlier
// decode that found nothing sees only a part of those bytes, so it cannot find anything either and is skipped.
std::vector<StoredNotesState> StatesInRun(const char* text, size_t start, size_t end, bool includeCurrent)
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
      std::vector<StoredNotesState> probe;
      const std::vector<uint8_t> bytes = decodeBase64(text + line.at, windowEnd - line.at);
      findStatesInBytes(bytes.data(), bytes.size(), includeCurrent, probe);
      known = classFinds.emplace(key, !probe.empty()).first;
    }
    if (!known->second) continue;
    const std::vector<uint8_t> part = decodeBase64(text + line.at, std::min(end - line.at, kMaxRetryChars));
    findStatesInBytes(part.data(), part.size(), includeCurrent, inRun);
    if (!inRun.empty()) break;
  }
  return inRun;
}

}  // namespace

std::vector<StoredNotesState> findStoredNotesInProject(const uint8_t* bytes, size_t count, bool includeCurrent)
{
  std::vector<StoredNotesState> found;
  if (!bytes || count == 0) return {};
  findStatesInBytes(bytes, count, includeCurrent, found);

  const char* text = reinterpret_cast<const char*>(bytes);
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
      for (StoredNotesState& state : StatesInRun(text, start, end, includeCurrent)) {
        if (state.trackName.isEmpty()) state.trackName = enclosingReaperTrackName(text, start);
        found.push_back(std::move(state));
      }
    }
    p = end + 1;  // the byte that ended the run is not a base64 character
  }

  std::vector<StoredNotesState> result;
  for (StoredNotesState& state : found) {
    if (state.note.trim().isEmpty() && state.projectNote.trim().isEmpty()) continue;
    bool duplicate = false;
    for (const StoredNotesState& kept : result)
      if (kept.note == state.note && kept.projectNote == state.projectNote &&
          (kept.trackName == state.trackName || state.trackName.isEmpty()))
        duplicate = true;
    if (!duplicate) result.push_back(std::move(state));
  }
  return result;
}

}  // namespace kelvara
