#pragma once
// The vocabulary of the gain-staging plug-in: its 20 host parameters and the 43 kinds of track ("sources").
#include <cstdint>
#include <string>

namespace levora {

constexpr int kNumParams = 20;
constexpr int kNumSources = 43;
constexpr int kNumBands = 28;  // third-octave bands, band i centred on 1000 * 2^((i - 15) / 3) Hz

enum ParamIndex {
  kSource, kTargetLufs, kLevelPlane, kPeakCeiling, kLockAppliedGain, kMuteGroup, kMute, kMasterMode, kPinkTrimOn,
  kPinkTrimAmount, kListenPink, kDca, kPinkMix, kPeakMode, kTargetPeak, kBypass, kLufsMatch, kTrackColourTint, kSolo,
  kLufsMatchOriginal
};

enum ParamKind : int32_t { kValue = 0, kSwitch = 1, kList = 2 };

struct ParamInfo {
  const char* name;
  int32_t kind;
  float minValue;
  float maxValue;  // for a list: the highest entry index
  float step;
  float defaultValue;
  int32_t reserved;
  const char* unit;
};
extern const ParamInfo kParamTable[kNumParams];
// Bit i marks switch or list parameter i as not automatable.
constexpr uint32_t kNotAutomatableMask = 0x224A1;

struct SourceInfo {
  const char* name;
  float targetLufs;
  float targetPeakDb;
  int32_t group;
  int32_t reserved;
};
extern const SourceInfo kSourceTable[kNumSources];
extern const char* const kGroupNames[7];
// The editor's source list; -1 is a separator line.
extern const int32_t kSourceMenuOrder[52];
// {summed source, first microphone, second microphone}
extern const int32_t kMicPairs[3][3];

constexpr int kMasterBusSource = 24;

// "?" outside 0..42.
std::string SourceName(int source);
// The source's group column, 0 outside 0..42.
int32_t SourceGroup(int source);
// Drum Bus, Instrument Bus, Vocal Bus, Master Bus, Guitar Bus, Keys Bus, Background Vocal Bus, Brass Bus, Acoustic
// Guitar Bus: no DCA gain, no solo, not in the mix estimates.
inline bool IsBusSource(int source) { return source >= 0 && source <= 36 && ((0x1781E00000ull >> source) & 1u); }
// Choosing one of these switches "Peak Mode" on.
inline bool IsPeakModeSource(int source) { return source == 2 || source == 3 || source == 4 || (source >= 39 && source <= 42); }

}  // namespace levora
