#pragma once
// Onset envelopes of a file for time alignment: the mid signal through six band-passes, frame energies in dB
// against a floor 60 dB under the loudest frame, positive rises only, lightly smoothed.
#include <array>
#include <vector>

#include "FileWorkCancel.h"

namespace kelvara {

inline constexpr std::array<double, 6> kOnsetCentres{70.0, 200.0, 550.0, 1500.0, 4000.0, 10000.0};

struct OnsetAnalysis {
  double step = 0.01;  // seconds per frame, as requested
  std::array<std::vector<float>, 6> envelopes;
};

OnsetAnalysis AnalyseOnsets(const std::vector<float>& left, const std::vector<float>& right, double fs, double step,
                            const CancelCheck& cancel = {});

}  // namespace kelvara
