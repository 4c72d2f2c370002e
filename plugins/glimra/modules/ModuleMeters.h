#pragma once
// What the drawers show beyond the view state: the level values with their peak hold and crest factor, moved
// at each tick of the editor from the newest analysis copy. Owned by the view, UI thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "GoniometerImage.h"
#include "PhaseCorrelation.h"
#include "SpectrogramImage.h"
#include "SpectrumCurveState.h"
#include "SpectrumCurves.h"
#include "StereoSpectrumImage.h"

class AnalysisState;
namespace spectrum {
struct Snapshot;
}

namespace glimra_modules {

struct LevelDisplayData {
  static constexpr double kNone = -std::numeric_limits<double>::infinity();
  double peak[2] = {-240, -240}, rms[2] = {-240, -240}, clip[2] = {-240, -240}, tpMax[2] = {-240, -240};
  double peakHold[2] = {kNone, kNone};
  double crest[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  // Crest factor pieces: the 3-s held peak and the RMS averaged in the power domain.
  double holdTimer[2] = {}, crestPeak[2] = {kNone, kNone}, crestTimer[2] = {}, power[2] = {};
  AnalysedTime analysed;  // the clock of the averaged RMS
  double correlation = 0;
  bool correlationValid = false;
  // The surround channels and pairs of the analysed format; no channels while the input is stereo.
  int surroundLayout = 0;
  uint64_t surroundChannels = 0;
  double surroundPeak[12] = {}, surroundRms[12] = {}, surroundTruePeak[12] = {};
  double pairCorrelation[6] = {};
  bool pairValid[6] = {};

  // holdSeconds is Level Peak Hold (clamped to 0.5..10 s); dt the frame interval in seconds (the holds' clock).
  void Update(const spectrum::Snapshot& snapshot, double holdSeconds, double dt);
  void Reset();
};

// The loudness figures of one frame; maxima are minus infinity when none, histories hold -200 for no value.
struct LoudnessReadout {
  static constexpr double kNone = -std::numeric_limits<double>::infinity();
  double momentary = kNone, shortTerm = kNone, integrated = kNone;
  double range = std::numeric_limits<double>::quiet_NaN();
  double truePeakMax = -240, momentaryMax = kNone, shortTermMax = kNone;
  std::vector<float> momentaryHistory, shortTermHistory, ages;
  double historySeconds = 0;

  // historySpan: the Loudness History seconds (0 = all); points: at most this many history groups.
  void Update(const spectrum::Snapshot& snapshot, const AnalysisState* analysis, double historySpan, size_t points);
};

// The goniometer's frames of samples (interleaved L, R; oldest first), its automatic zoom and the balance. A frame
// is added only for audio analysed since the previous update.
struct GoniometerData {
  std::vector<std::vector<float>> blocks;
  bool newBlock = false;  // the last update appended blocks.back()
  double lastMeasuredSeconds = 0;
  float zoom = 16.0f;
  double balance = 0, balanceDb = 0;
  bool balanceValid = false;
  double correlation = 0;
  bool correlationValid = false;
  GoniometerImage glow;

  // afterglow: Goniometer Afterglow item (0..2); speed: Goniometer Speed item (0..3).
  void Update(const spectrum::Snapshot& snapshot, int afterglow, int speed, double dt);
};

// The oscilloscope's newest samples of the first two inputs and the gain that raises small signals: a louder
// signal lowers it halfway each frame, a quieter one raises it slowly.
struct ScopeData {
  double sampleRate = 0;
  std::vector<float> first, second;
  float gain = 1.0f;

  void Update(const spectrum::Snapshot& snapshot, double dt);
};

// 0.85 over the 98th percentile of the larger channel magnitude of all points, 1..16; 16 without points.
float GoniometerAutoZoom(const std::vector<std::vector<float>>& frames);
// 0.8 over the peak of the newest 4096 samples of both channels, 1..16.
float ScopeAutoGain(const std::vector<float>& left, const std::vector<float>& right);

struct ModuleMeters {
  LevelDisplayData level;
  ScopeData scope;
  GoniometerData goniometer;
  LoudnessReadout loudness;
  // The phase correlation drawer's history picture and its image, rewritten every frame it is drawn.
  mutable PhaseHistoryImage phaseHistory;
  // The modern modules' parts painted in software, by module kind: the spectrum's curves, the oscilloscope's traces
  // and the phase correlation's curve.
  mutable std::array<CurveLayer, 10> painted;
  // The pictures the view updates before the drawers run.
  SpectrogramImage spectrogram;
  StereoSpectrumImage stereoSpectrum;
};

}  // namespace glimra_modules
