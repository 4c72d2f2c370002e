#pragma once
// The stereo measurement of the worker: loudness, levels, VU ballistics, decaying peaks, the sample history and the
// spectra of the newest N samples. Used by the worker thread alone.
#include <complex>
#include <cstdint>
#include <vector>

#include "Loudness.h"
#include "LoudnessWindows.h"
#include "Snapshot.h"
#include "shared/Fft.h"

class AnalysisEngine {
public:
  static constexpr size_t kHistoryLength = 32768;

  explicit AnalysisEngine(double sampleRate);

  // Window and FFT tables for fftSize; meters, loudness and history stay.
  void SetFftSize();
  // Restarts every measurement at the rate; throws "Unsupported sample rate".
  void SetSampleRate(double sampleRate);
  // count interleaved (left, right) pairs.
  void Process(const float* pairs, size_t count);
  void PublishLevels(spectrum::Snapshot& snapshot) const;
  spectrum::Snapshot Analyze();
  // The same into a snapshot whose storage is used again: the worker analyses 47 times a second and more.
  void Analyze(spectrum::Snapshot& into);

  double SampleRate() const { return sampleRate; }
  uint64_t SamplesProcessed() const { return samplesProcessed; }
  double MeasuredSeconds() const { return double(samplesProcessed) / sampleRate; }
  // True while an analysis now would repeat the last one but for the seconds measured: both in settled silence.
  bool RepeatsLastAnalysis() const { return analysedSkipping && SkippingSilence(); }
  // Of the frames processed; the loudness state's readings of the same sum its whole window each time.
  double Momentary() const { return windows.Momentary(); }
  double ShortTerm() const { return windows.ShortTerm(); }
  // True while settled digital silence is skipped: momentary and short-term loudness are then -infinity.
  bool SkippingSilence() const { return loudnessFramesOwed > 0; }

  uint64_t fftSize = 4096;

private:
  struct Ballistics {
    double dt = 1.0 / 48000.0, position = 0.0, velocity = 0.0;
  };

  // Digital silence has a known result: once the history, the loudness windows and every meter have come to rest
  // at zero, all-zero blocks only move the counters, and the spectra of a silent window need no transform.
  bool SilenceSettled() const;
  void RestTinyMeters();
  void FeedOwedSilence();
  template <typename Run>
  void NewestOfHistory(size_t count, Run run) const;

  EbuState loudness;
  LoudnessWindows windows;
  uint64_t zeroRun = 0;             // trailing all-zero frames processed
  uint64_t loudnessFramesOwed = 0;  // zero frames skipped since the loudness state last saw audio
  LoudnessValues settledLoudness{};
  bool spectraZero = false;         // spectrumL and spectrumR hold a silent window's (zero) spectra
  bool analysedSkipping = false;    // the last analysis was made in the settled silence still being skipped
  double sampleRate = 48000.0;
  double rmsCoeff = 0.0;
  uint64_t samplesProcessed = 0;
  size_t historyPos = 0;
  std::vector<double> historyL, historyR;
  double meanSquareL = 0, meanSquareR = 0, samplePeakL = 0, samplePeakR = 0;
  Ballistics vu[4];
  double decayPeak[4] = {};
  double peakRelease = 1.0;
  double productLR = 0.0;

  std::vector<double> window;
  double windowSum = 0.0;
  kelvara::Fft fft;
  std::vector<std::complex<float>> fftBuffer;
  std::vector<std::complex<double>> spectrumL, spectrumR;
};
