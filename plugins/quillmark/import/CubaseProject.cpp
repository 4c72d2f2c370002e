// Cubase and Nuendo notes: class-name markers and length-prefixed strings near them, nothing else of the format.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "ProjectNotes.h"
#include "Utf8Text.h"

namespace kelvara {

namespace {

constexpr uint32_t kMaxString = 1'000'000;

std::optional<size_t> Find(const uint8_t* bytes, size_t count, size_t from, std::string_view what)
{
  if (from >= count || what.size() > count - from) return std::nullopt;
  const std::string_view hay(reinterpret_cast<const char*>(bytes), count);
  const size_t at = hay.find(what, from);
  return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool isCubaseProject(const uint8_t* bytes, size_t count)
{
  if (!bytes || count <= 16 || std::memcmp(bytes, "RIF", 3) != 0) return false;
  const std::optional<size_t> nund = Find(bytes, std::min<size_t>(count, 64), 0, "NUND");
  return nund.has_value();
}

std::optional<FoundSpan> findTrackEventClass(const uint8_t* bytes, size_t count, size_t start)
{
  for (size_t from = start;;) {
    const std::optional<size_t> t = Find(bytes, count, from, "TrackEvent");
    if (!t) return std::nullopt;
    from = *t + 1;
    if (*t + 10 >= count || bytes[*t + 10] != 0) continue;
    size_t begin = *t;
    while (begin > 0 && IsLetter(bytes[begin - 1])) --begin;
    if (begin == *t || bytes[begin] != 'M') continue;
    return FoundSpan{begin, *t + 11};
  }
}

std::optional<juce::String> scanLengthPrefixedString(const uint8_t* bytes, size_t count, size_t from, size_t limit)
{
  for (size_t p = from; p + 4 < limit && p + 4 < count; ++p) {
    const uint32_t length = (uint32_t(bytes[p]) << 24) | (uint32_t(bytes[p + 1]) << 16) |
                            (uint32_t(bytes[p + 2]) << 8) | uint32_t(bytes[p + 3]);
    if (length < 1 || length > kMaxString || length > count - (p + 4)) continue;
    const uint8_t* s = bytes + p + 4;
    size_t n = length;
    if (n >= 4 && s[n - 3] == 0xEF && s[n - 2] == 0xBB && s[n - 1] == 0xBF) n -= 3;
    if (s[n - 1] != 0) continue;
    const size_t textLength = n - 1;
    if (std::memchr(s, 0, textLength) != nullptr) continue;
    if (!juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(s), static_cast<int>(textLength)))
      continue;
    const juce::String text = textFromUtf8(reinterpret_cast<const char*>(s), textLength);
    if (text.trim().isEmpty()) continue;
    return text;
  }
  return std::nullopt;
}

std::vector<ProjectTrackNote> readCubaseTrackNotes(const uint8_t* bytes, size_t count)
{
  std::vector<ProjectTrackNote> notes;
  if (!bytes || count < 16) return notes;
  std::vector<FoundSpan> tracks;
  for (size_t from = 0;;) {
    const std::optional<FoundSpan> track = findTrackEventClass(bytes, count, from);
    if (!track) break;
    tracks.push_back(*track);
    from = track->end;
  }
  const std::string_view marker("UTextEditorBuffer\0", 18), textMarker("Text\0", 5);
  constexpr size_t kTextWindow = 400;
  // Work shared between note objects, so that crafted files cost one pass: the note text read at a "Text" marker
  // (several note objects may share one), and per track object how far its name scan got and what it found.
  std::optional<size_t> lastText;
  std::optional<juce::String> lastTextNote;
  const FoundSpan* nameOwner = nullptr;
  size_t nameFrom = 0;
  std::optional<juce::String> name;
  for (std::optional<size_t> u = Find(bytes, count, 0, marker); u; u = Find(bytes, count, *u + 1, marker)) {
    // Track objects come in file order: the owner is the last one that begins before the note.
    const auto after = std::lower_bound(tracks.begin(), tracks.end(), *u,
                                        [](const FoundSpan& t, size_t at) { return t.begin < at; });
    if (after == tracks.begin()) continue;
    const FoundSpan* owner = &*(after - 1);
    // The text attribute must begin within the window, so the search never looks further.
    const std::optional<size_t> j =
        Find(bytes, std::min(count, *u + kTextWindow + textMarker.size()), *u, textMarker);
    if (!j) continue;
    if (j != lastText) {
      lastText = j;
      lastTextNote = scanLengthPrefixedString(bytes, count, *j + 5, *j + 21);
    }
    if (!lastTextNote) continue;
    if (owner != nameOwner) {
      nameOwner = owner;
      nameFrom = owner->end;
      name.reset();
    }
    // The first accepted string after the track's name stays the first for every later note of that track.
    if (!name) {
      name = scanLengthPrefixedString(bytes, count, nameFrom, *u);
      if (*u >= 4) nameFrom = std::max(nameFrom, *u - 4);
    }
    notes.push_back({name ? name->trim() : juce::String("?"), *lastTextNote});
  }
  return notes;
}

}  // namespace kelvara
