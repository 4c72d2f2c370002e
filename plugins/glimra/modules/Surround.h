#pragma once
// The surround module: one level bar per channel of the format with peak, RMS and true peak, and a correlation
// meter per channel pair.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ModuleMeters.h"
#include "ViewLayout.h"

namespace glimra_modules {

struct SurroundMeters {
  int format = 0;  // 0 stereo, 1 5.1, 2 7.1, 3 7.1.4
  size_t channels = 2;
  uint8_t pairs = 1;
  double peak[12] = {}, rms[12] = {}, truePeak[12] = {};
  double correlation[6] = {};
  bool valid[6] = {};
};
// The stereo case while the view reports no surround channels, else the surround values.
SurroundMeters GetSurroundMeters(const LevelDisplayData& level);
// What of the meters decides where the module's still parts lie: the format, the channels and the pairs.
std::array<int, 3> SurroundShape(const LevelDisplayData& level);
const char* SurroundFormatText(int format);
// The channel's name in the format, empty beyond its names; pair k's name and channels.
const char* SurroundChannelName(int format, size_t channel);
const char* SurroundPairName(int format, int pair);

struct SurroundLayout {
  ViewRect bars[12], scale, strip, pairArea;
  int pairColumns = 1;
  int pairsShown = 0;  // the first pairs, as many as the frame has rows for
};
SurroundLayout SurroundGeometry(const ViewRect& frame, size_t channels, int pairs, bool vintage);
// The scale's levels from 0 dB down: every 3 dB up to a 36 dB range, else 6; a level less than 13 px below the
// previous label is left out. `height` is the scale's height in pixels.
std::vector<double> SurroundScaleLevels(double bottom, float height);

}  // namespace glimra_modules
