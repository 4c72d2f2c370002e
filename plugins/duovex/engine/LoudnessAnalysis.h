#pragma once
// Loudness of whole prepared files (BS.1770 integrated, short-term and momentary maxima, EBU loudness range) and
// the 4x oversampling true-peak interpolator shared by the file analysis and the live analysis.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "FileWorkCancel.h"
#include "shared/LoudnessMeter.h"

namespace kelvara {

inline constexpr double kNoLoudness = -std::numeric_limits<double>::infinity();
// Marks a missing value in float level series; statistics skip everything at or below -199.
inline constexpr float kMissingLevel = -200.0f;

class TruePeakInterpolator {
public:
  static constexpr int kPhases = 4;
  static constexpr int kTaps = 12;

  TruePeakInterpolator();

  // Peak magnitude of a whole channel and the sample index where it was found (samples outside count as 0).
  std::pair<double, uint64_t> FindPeak(const std::vector<float>& x, const CancelCheck& cancel = {}) const;
  // Streaming form: holds the last 12 samples and returns the largest of the held sample six places after the
  // oldest and the three interpolated points.
  double Process(double sample);
  void ClearHistory();
  // Every held sample is zero, so zeros to come give peaks of 0 whatever place the history has reached.
  bool HistoryIsZero() const;

  double Coefficient(int phase, int tap) const { return table[static_cast<size_t>(phase)][static_cast<size_t>(tap)]; }

private:
  std::array<std::array<double, kTaps>, kPhases> table{};
  std::array<double, kTaps> history{};
  int oldest = 0;
};

struct LoudnessFigures {
  double sampleRate = 48000.0;
  double integratedLufs = kNoLoudness;
  double maxShortTermLufs = kNoLoudness;
  double maxMomentaryLufs = kNoLoudness;
  double loudnessRangeLu = 0.0;
  double truePeakDbtp = kNoLoudness;
  double samplePeakDbfs = kNoLoudness;
  double truePeakSeconds = 0.0;
  std::vector<float> shortTermSeries;  // one value per 100 ms hop
  std::vector<float> momentarySeries;
};

LoudnessFigures AnalyseLoudness(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                                const CancelCheck& cancel = {});

// Feeds samples offset .. offset + count - 1 of both channels in pieces that end at the meter's block boundaries.
void FeedMeter(LoudnessMeter& meter, const float* left, const float* right, size_t offset, size_t count);

// Rounds halves away from zero, saturating instead of overflowing.
int64_t NearestInt(double x);

}  // namespace kelvara
