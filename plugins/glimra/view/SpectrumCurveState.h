#pragma once
// What a spectrum module shows of the snapshot's spectra: the bins mapped onto a logarithmic frequency axis with
// fractional-octave smoothing and tilt, rise and fall ballistics, a peak hold and a long-term average. Updated once
// per editor tick on the UI thread; -200 dB stands for no value.
#include <cstdint>
#include <vector>

namespace spectrum {
struct Snapshot;
}

struct SpectrumCurveSettings {
  int32_t channel = 4;     // 0 left, 1 right, 2 mid, 3 side, 4 left and right, 5 mid and side
  double tilt = 0;         // dB per octave around 1 kHz
  int32_t speed = 1;       // ballistics 0..3
  int32_t smoothing = 0;   // 0 off, 1 1/12 octave, 2 1/6, 3 1/3, 4 1/24
  bool peakHold = false;
  double holdSeconds = 2;
  double averageSeconds = 0.5;
  double lowFrequency = 20, highFrequency = 20000;
  double innerFrequency1 = 0, innerPosition1 = 0, innerFrequency2 = 0, innerPosition2 = 0;
};

// Seconds of audio analysed since the last call, from the snapshot's running count; 0 on the first call and when the
// count went back (a restarted measurement). What averages the audio itself advances by it, so a host that stops
// processing holds it still.
struct AnalysedTime {
  double last = -1;
  double Advance(double measuredSeconds);
};

struct SpectrumCurveState {
  static constexpr float kNone = -200.0f;

  std::vector<float> display[2];
  std::vector<float> raw[2];
  std::vector<float> hold;
  std::vector<float> average;
  std::vector<double> averagePower;
  std::vector<double> holdAge;
  std::vector<double> powerPrefix;
  double meanLevel = -200;
  // Each point's frequency, the frequencies half a point either side and its octaves from 1 kHz, worked out again
  // only when the points or the axis change.
  struct PointAxis {
    double frequency, below, above, octaves;
  };
  std::vector<PointAxis> pointAxis;
  double pointAxisFor[6] = {};
  int32_t lastChannel = -1;
  int32_t lastSmoothing = -1;
  uint64_t lastFftSize = 0;
  AnalysedTime analysed;  // the clock of the mean level and the average

  // points below 2 count as 2; dt is the frame time in seconds (the ballistics' and the hold's clock).
  void Update(const spectrum::Snapshot& snapshot, const SpectrumCurveSettings& settings, int points, double dt);
  void ResetHold();
  // Curves of the last update: two for the L/R and M/S pairs, else one.
  int CurveCount() const { return lastChannel >= 4 ? 2 : 1; }
};
