#pragma once
// Reads a drum track's name: which drum, where the mic sits, which tom, and whether it is a trigger track.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brakkor {

enum DrumClass : int32_t { kNoClass = 0, kKick, kSnare, kTom, kHiHat, kOverheads, kRoom };
enum MicPosition : int32_t { kNoPosition = 0, kTop, kBottom, kSide, kIn, kOut, kSub };

struct TrackClassification {
  int32_t drumClass = kNoClass;
  int32_t micPosition = kNoPosition;
  int32_t number = 0;
  bool trigger = false;
};

const char* DrumClassText(int32_t drumClass);      // "KICK" .. "ROOM", "" for none
const char* MicPositionText(int32_t micPosition);  // "TOP" .. "SUB", "" for none

// Word breaks at case and digit changes, German umlauts spelled out, everything else lower-case ASCII or space.
std::string NormalizeTrackName(std::string_view name);
std::vector<std::string> SplitWords(std::string_view text);
TrackClassification ClassifyTrackName(const char* name, size_t length);
inline TrackClassification ClassifyTrackName(std::string_view name)
{
  return ClassifyTrackName(name.data(), name.size());
}

// The drum group a classified track joins automatically, 0 for none.
int32_t TargetGroupId(const TrackClassification& c);
// The detection focus that suits a class: Kick 1, Snare 2, Tom 3, HiHat 4, others 0.
int32_t FocusForClass(int32_t drumClass);

}  // namespace brakkor
