#pragma once
// The 29 host parameters of the mid/side matrix, in host index order. The engine and the editor address
// parameters by these indices.
#include <array>
#include <cstdint>

namespace vrenn {

enum class ParamType : int32_t { Double = 0, Bool = 1, Enum = 2 };

struct ParamSpec {
  const char* name;
  const char* key;
  ParamType type;
  double minimum, maximum, defaultValue, step;
  const char* unit;
};

enum ParamIndex : int {
  kRouting,
  kMidGain,
  kSideGain,
  kWidth,
  kMonoBass,
  kOutput,
  kMuteMid,
  kMuteSide,
  kSoloMid,
  kSoloSide,
  kInvertMid,
  kInvertSide,
  kSwap,
  kMono,
  kBypass,
  kInputSwap,
  kFlip,
  kMidPan,
  kSidePan,
  kRotation,
  kMuteLeft,
  kMuteRight,
  kInputGain,
  kBalance,
  kSoloLeft,
  kSoloRight,
  kSoloInPlace,
  kInvertLeft,
  kInvertRight,
  kNumParams
};

extern const std::array<ParamSpec, kNumParams> kParamTable;
extern const std::array<const char*, 4> kRoutingTexts;

// Routing index from the parameter's value: rounded to the nearest index.
inline int RoutingIndex(double value) { return int(value + 0.5); }
// Routing 2 and 3 take M/S in (mid on channel 1, side on channel 2); 1 and 3 give M/S out.
inline bool InputIsMS(int routing) { return routing >= 2; }
inline bool OutputIsMS(int routing) { return routing == 1 || routing == 3; }

}  // namespace vrenn
