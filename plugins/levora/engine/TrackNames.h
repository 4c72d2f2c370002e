#pragma once
// Track names to sources: English and German names with the engineers' abbreviations, microphone positions,
// doubles, DI and amp signals. Also the stem of a name without its microphone words, and families of tracks.
#include <cstdint>
#include <string>
#include <vector>

namespace levora {

struct SourceKeywords {
  std::string source;  // display name in the source table
  std::vector<std::string> words;
  std::vector<std::string> phrases;
};

struct TrackNameStem {
  std::string stem;
  bool hadMicWord = false;
};

// Lower case, word breaks at case and digit changes, Latin-1 letters of UTF-8 transliterated.
std::string NormalizeTrackName(const std::string& name);
// Words (runs of ASCII letters, digits and bytes from 0x80), then their variants without trailing digits.
std::vector<std::string> SplitWords(const std::string& text);
// A source 1..42, or -1 when nothing was recognised.
int32_t ClassifyTrackName(const std::string& name);
TrackNameStem ParseTrackName(const std::string& name);
// One group number per track (0 = none), for tracks of one source recorded through several microphones.
std::vector<int32_t> GroupSimilarTrackNames(const std::vector<std::string>& names, const std::vector<int32_t>& sources);
const std::vector<SourceKeywords>& TrackNameKeywords();
// A name holding a close-microphone word ("di", "top", "inside", ...).
bool NameMarksCloseMic(const std::string& name);

}  // namespace levora
