#pragma once
// The instrument classifier of track names: category, grouping key, label and order per name, and the grouping of
// a list of names with stereo pairs, microphone roles and drum parts.
#include <cstdint>
#include <string>
#include <vector>

namespace zendrel {

enum TrackCategory : int32_t {
  None = 0, Kick = 1, Snare = 2, Toms = 3, HiHat = 4, Overheads = 5, Room = 6,
  Bass = 7, Guitar = 8, Keys = 9, Vocals = 10, Strings = 11, Brass = 12, Perc = 13
};

inline bool IsDrumCategory(int32_t c) { return c >= Kick && c <= Room; }

struct TrackClassification {
  TrackCategory category = None;
  int32_t tomNumber = 0;  // 0 none, else 1 .. 4
  std::string key;        // lower case
  std::string label;      // upper case
  int32_t order = 0;
};

struct NameGroup {
  std::string key;
  std::string label;
  int32_t order = 0;
  bool selectable = true;
  bool notOther = true;
  std::vector<int32_t> members;  // track indices, ascending
};

struct TrackGrouping {
  std::vector<NameGroup> groups;
  std::vector<int32_t> groupOfTrack;
  std::vector<int32_t> pairOfTrack;  // 1, 2, ... in the order found; 0 none
  std::vector<int32_t> micRole;      // 1 close drum, 2 overhead, 3 room, 0 other
  std::vector<int32_t> drumPart;     // 1 kick, 2 snare, 3 hi-hat, 10 + n tom n, 100 + index unnumbered tom, 0 other
};

// Lower-case ASCII letters, digits and spaces: case and letter/digit boundaries split, umlauts folded to two letters.
std::string NormalizeTrackName(const std::string& name);
std::vector<std::string> SplitWords(const std::string& text);
bool IsPositionWord(const std::string& word);
std::string JoinOtherWords(const std::vector<std::string>& words, const std::vector<const char*>& keywords);
TrackClassification ClassifyTrackName(const std::string& name);

struct SideAndStem {
  int32_t side = 0;  // 0 none, 1 left, 2 right
  std::string stem;
};
SideAndStem SplitSideAndStem(const std::string& name);

TrackGrouping ClassifyTrackNames(const std::vector<std::string>& names);

}  // namespace zendrel
