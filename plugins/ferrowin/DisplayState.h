#pragma once
// What the editor shows: a snapshot of the instance, refreshed by the plug-in class on the user-interface thread.
#include <cstdint>
#include <limits>
#include <string>

namespace ferrowin {

constexpr double kNoLoudness = -std::numeric_limits<double>::infinity();

struct DisplayState {
  bool receive = false;
  int32_t channelNumber = 0;  // 1 .. 16; 0 = none
  bool autoMode = true;
  int32_t pairing = 0;    // 0 none, 1 by track name, 2 by signal
  int32_t linkState = 0;  // receiver: 0 none, 1 live, 2 paused; sender: 0 none, 1 receiver linked, 3 busy
  int32_t measure = 0;
  bool match = true;
  double rangeDb = 24.0, responseSeconds = 0.05;
  bool settingsOpen = false;
  double momentaryLufs = kNoLoudness, shortTermLufs = kNoLoudness, integratedLufs = kNoLoudness;
  double receiverGainDb = 0.0;
  double sourceLufs = kNoLoudness, chainLufs = kNoLoudness, outputLufs = kNoLoudness;
  double gainDb = 0.0;
  bool atRangeLimit = false, chainOff = false, audioLinked = false;
  double latencyMs = 0.0;
  bool hostOnly = false;
  std::string versionText = "v1.0.5";

  bool operator==(const DisplayState&) const = default;
};

}  // namespace ferrowin
