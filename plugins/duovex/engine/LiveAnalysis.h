#pragma once
// Live views of both played sides, computed on the user-interface thread from the frames block processing
// recorded: spectra of mid, side, left and right with decay and peak hold, six band powers, correlations, a
// goniometer trace, short-term loudness, 3-s true peak and their ratio, and a history of one point per 100 ms.
// Digital silence costs next to nothing once it has filled the ring and the meters and filters hold only zeros:
// a spectrum of a silent ring is known without a transform, and a settled record fed zeros moves only what still
// moves on zeros (falls, hold timers, averages, counters, history points), exactly as the whole analysis would.
#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "ComplexFft.h"
#include "FilterDesign.h"
#include "InputHistory.h"
#include "LoudnessAnalysis.h"
#include "shared/LoudnessMeter.h"

namespace kelvara {

struct LiveViewSettings {
  double smoothing = 1.0 / 6.0;  // octaves
  double decay = 20.0;           // dB per second
  double peakHold = 0.0;         // seconds, 0 = off
  double averaging = 0.5;        // seconds
  double historyLength = 60.0;   // seconds
  int32_t band = -1;             // -1 none, else 0..5
  std::array<double, 5> edges{60.0, 200.0, 500.0, 2000.0, 6000.0};
};

struct HistoryPoint {
  double time = 0.0;
  float psr = 0.0f;         // dB, NaN when unknown
  float shortTerm = -200.0f;  // LUFS, -200 when unknown
  float peak = -200.0f;     // dBTP over the last 3 s, -200 when unknown
  float correlation = 0.0f;  // NaN below -80 dB
  std::array<float, 6> bandCorrelation{};
};

class MixAnalysis {
public:
  static constexpr int kSize = 8192;
  static constexpr int kBins = kSize / 2;
  static constexpr int kBands = 240;
  enum View { kMid, kSide, kLeft, kRight };

  MixAnalysis() { SetRate(48000.0); }

  void SetRate(double rate);
  void Reset();
  // seconds may be null (every history point then has time 0).
  void Process(const float* left, const float* right, const double* seconds, size_t count, const LiveViewSettings& s);
  // count samples of digital silence, when the record has settled (Process with zeros would do the same); false
  // and nothing fed when it has not.
  bool ProcessSettledSilence(const double* seconds, size_t count, const LiveViewSettings& s);
  // Whole-band correlation, NaN when the signal is below -80 dB.
  double Correlation() const;

  double SampleRate() const { return sampleRate; }
  bool Analysed() const { return analysed; }
  const std::array<double, kBands>& BandCentres() const { return bandCentres; }
  const std::array<std::array<float, kBands>, 4>& DisplayDb() const { return displayDb; }
  const std::array<std::array<float, kBands>, 4>& HoldDb() const { return holdDb; }
  const std::array<std::array<double, kBands>, 3>& AveragePower() const { return averagePower; }
  const std::array<std::array<double, 6>, 3>& BandPower() const { return bandPower; }
  const std::deque<HistoryPoint>& History() const { return history; }
  const std::deque<std::pair<float, float>>& Scope() const { return scope; }
  double PsrDb() const { return psrDb; }
  double ShortTermLufs() const { return shortTermLufs; }
  double PeakDb() const { return peakDb; }

  // Samples fed through the whole per-sample analysis, and spectra that needed a transform, since construction.
  uint64_t FullSamples() const { return fullSamples; }
  uint64_t Transforms() const { return transforms; }
  // Off, every sample and every spectrum takes the whole analysis (tests hold the shortcuts to it).
  void SetSettledShortcut(bool on) { settledShortcut = on; }

private:
  void AnalyseSpectrum(const LiveViewSettings& s, double interval);
  void AddHistoryPoint(const LiveViewSettings& s, double time);
  void SetUpBand(const LiveViewSettings& s);
  // Zeros now leave the ring, the band filter, the peak interpolators and the meter as they are.
  bool Settled() const;
  // count zeros into a settled record: the whole analysis's steps that zeros still change, nothing else.
  void ProcessSettled(const double* seconds, size_t count, const LiveViewSettings& s);
  // The three sample averages after that many zeros; stops once they no longer move.
  void DecayAverages(int64_t samples, double m);
  // Per-sample weight of the sample averages, and the samples from one history point to the next.
  double AveragingWeight(const LiveViewSettings& s) const;
  int64_t HistoryInterval() const;

  double sampleRate = 48000.0;
  ComplexFft plan;
  std::vector<std::complex<double>> spectrumBuffer;
  std::vector<float> ringLeft, ringRight;
  std::vector<float> window;
  std::vector<double> powerLeft, powerRight, powerCross;
  int32_t writeIndex = 0;
  int32_t filled = 0;
  int32_t spectrumCounter = 0;
  int32_t historyCounter = 0;
  // Zeros fed last in a row, at most kSize: at kSize the whole ring is silent (a reset fills it with zeros).
  int32_t quietSamples = kSize;
  bool analysed = false;
  // The last spectrum was silent and changed nothing with these steps (decay, averaging, hold time).
  bool resting = false;
  std::array<double, 3> restingSteps{};
  std::array<double, kBands> bandCentres{};
  std::array<std::array<float, kBands>, 4> displayDb{};
  std::array<std::array<float, kBands>, 4> holdDb{};
  std::array<std::array<double, kBands>, 4> holdAge{};
  std::array<std::array<double, kBands>, 3> averagePower{};
  std::array<std::array<double, 6>, 3> bandPower{};
  double averageLL = 0.0, averageRR = 0.0, averageLR = 0.0;
  std::deque<HistoryPoint> history;
  std::deque<std::pair<float, float>> scope;
  LoudnessMeter meter;
  TruePeakInterpolator peakLeft, peakRight;
  std::deque<double> recentPeaks;
  double runningPeak = 0.0;
  double psrDb = 0.0;
  double shortTermLufs = -200.0;
  double peakDb = -200.0;
  int32_t bandIndex = -2;
  std::array<double, 5> bandEdges{};
  BandFilter sections;
  uint64_t fullSamples = 0;
  uint64_t transforms = 0;
  bool settledShortcut = true;
};

// The live analysis block of the plug-in: view settings and one record per side.
struct CorrelationAnalyser {
  // Splits the frames' A columns (and, with sideB, the B columns) and feeds the two records.
  void ProcessStereo(const std::vector<HistoryFrame>& frames, const std::vector<double>& seconds, bool sideB);
  // As ProcessStereo with frames of digital silence, one per entry of seconds.
  void ProcessSilence(const std::vector<double>& seconds, bool sideB);
  void SetRate(double rate);

  LiveViewSettings settings;
  MixAnalysis sideA;
  MixAnalysis sideB;
  double rate = 48000.0;
  std::vector<float> leftBuffer, rightBuffer;
};

}  // namespace kelvara
