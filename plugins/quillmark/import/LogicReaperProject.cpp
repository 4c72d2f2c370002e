// Logic's ProjectData chunks (RTF note texts referred to by track chunks) and Reaper's text blocks.
#include <cstring>
#include <map>
#include <string_view>

#include "ProjectNotes.h"
#include "RtfText.h"
#include "Utf8Text.h"

namespace kelvara {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

size_t FindFrom(std::string_view hay, size_t from, std::string_view what)
{
  return from > hay.size() ? std::string_view::npos : hay.find(what, from);
}

juce::String Unquoted(juce::String name)
{
  name = name.trim();
  if (name.isNotEmpty() && (name[0] == '"' || name[0] == '\'' || name[0] == '`'))
    name = name.substring(1, name.length() - 1);
  return name;
}

}  // namespace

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

std::vector<ProjectTrackNote> readLogicTrackNotes(const uint8_t* bytes, size_t count, juce::String* projectNote)
{
  std::vector<ProjectTrackNote> notes;
  if (!bytes || count == 0) return notes;
  const std::string_view all(reinterpret_cast<const char*>(bytes), count);
  std::map<uint32_t, juce::String> texts;
  std::vector<uint32_t> ids;
  for (size_t at = FindFrom(all, 0, "qSxT"); at != std::string_view::npos; at = FindFrom(all, at + 4, "qSxT")) {
    if (count - at < 36) break;
    const uint32_t id = Le32(bytes + at + 10), length = Le32(bytes + at + 28);
    if (length > count - at - 36 || length < 5) continue;
    const std::string_view payload = all.substr(at + 36, length);
    const size_t rtf = payload.find("{\\rtf");
    if (rtf == std::string_view::npos) continue;
    const juce::String text = rtfToPlainText(payload.data() + rtf, payload.size() - rtf);
    if (text.isEmpty()) continue;
    texts[id] = text;
    ids.push_back(id);
  }
  std::map<uint32_t, bool> used;
  for (size_t at = FindFrom(all, 0, "ivnE"); at != std::string_view::npos; at = FindFrom(all, at + 4, "ivnE")) {
    if (count - at < 196) break;
    const uint32_t id = Le16(bytes + at + 82);
    const uint16_t n = Le16(bytes + at + 194);
    if (id == 0 || n < 1 || n > 255 || n > count - at - 196) continue;
    const auto text = texts.find(id);
    if (text == texts.end()) continue;
    used[id] = true;
    notes.push_back({textFromUtf8(all.data() + at + 196, n).trim(), text->second});
  }
  if (projectNote) {
    for (uint32_t id : ids) {
      if (used.count(id)) continue;
      *projectNote = texts[id];
      break;
    }
  }
  return notes;
}

bool isReaperProject(const juce::File& file, const uint8_t* bytes, size_t count)
{
  if (file.getFileExtension().equalsIgnoreCase(".rpp")) return true;
  return bytes && std::string_view(reinterpret_cast<const char*>(bytes), std::min<size_t>(count, 32))
                          .starts_with("<REAPER_PROJECT");
}

std::vector<ProjectTrackNote> readReaperTrackNotes(const juce::String& fileText, juce::String* projectNote)
{
  std::vector<ProjectTrackNote> notes;
  juce::StringArray lines;
  lines.addLines(fileText);
  int depth = 0, trackDepth = -1;
  juce::String trackName;
  for (int i = 0; i < lines.size(); ++i) {
    const juce::String line = lines[i].trim();
    const int d = depth - 1;
    if (!line.startsWith("<")) {
      if (line == ">") {
        depth = d;
        if (d == trackDepth) trackDepth = -1;
      } else if (line.startsWith("NAME ") && trackDepth == d) {
        trackName = Unquoted(line.substring(5));
      }
    } else if (line.startsWith("<NOTES")) {
      juce::StringArray parts;
      while (++i < lines.size()) {
        const juce::String next = lines[i].trim();
        if (!next.startsWith("|")) break;
        parts.add(next.substring(1));
      }
      const juce::String note = parts.joinIntoString("\n").trim();
      if (note.isEmpty()) continue;
      if (trackDepth == d)
        notes.push_back({trackName, note});
      else if (depth == 1 && projectNote)
        *projectNote = note;
    } else {
      if (line.startsWith("<TRACK")) {
        trackName = {};
        trackDepth = depth;
      }
      ++depth;
    }
  }
  return notes;
}

}  // namespace kelvara
