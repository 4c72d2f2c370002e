#include "AnalysisEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BandCorrelation.h"
#include "BinSpectra.h"

AnalysisEngine::AnalysisEngine(double rate)
    : historyL(kHistoryLength, 0.0), historyR(kHistoryLength, 0.0)
{
  SetFftSize();
  SetSampleRate(rate);
}

void AnalysisEngine::SetFftSize()
{
  const size_t n = size_t(fftSize);
  window.resize(n);
  windowSum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
    windowSum += window[i];
  }
  fft.Init(int(n));
  fftBuffer.assign(n, {});
  spectrumL.assign(n / 2 + 1, {});
  spectrumR.assign(n / 2 + 1, {});
  analysedSkipping = false;
}

void AnalysisEngine::SetSampleRate(double rate)
{
  CheckSampleRate(rate);
  sampleRate = rate;
  loudness.Create(2, rate, nullptr);
  windows.Reset(rate);
  peakRelease = std::pow(10.0, -0.5 / rate);
  for (Ballistics& b : vu) b = {1.0 / rate, 0.0, 0.0};
  std::fill(std::begin(decayPeak), std::end(decayPeak), 0.0);
  meanSquareL = meanSquareR = samplePeakL = samplePeakR = productLR = 0.0;
  samplesProcessed = 0;
  historyPos = 0;
  zeroRun = 0;
  loudnessFramesOwed = 0;
  analysedSkipping = false;
  rmsCoeff = 1.0 - std::exp(-1.0 / (0.3 * rate));
  std::fill(historyL.begin(), historyL.end(), 0.0);
  std::fill(historyR.begin(), historyR.end(), 0.0);
}

namespace {
// Below these a meter reads as the floor anyway (LevelDb's 1e-12, the correlation's 1e-12 on the RMS product).
constexpr double kRestingLevel = 1e-13;
constexpr double kRestingSquare = 1e-30;

double Rest(double v, double below) { return std::abs(v) < below ? 0.0 : v; }
}  // namespace

bool AnalysisEngine::SilenceSettled() const
{
  // Longer than the history and than the loudness state's longest window (3 s), so both hold only zeros.
  const uint64_t settle = std::max<uint64_t>(kHistoryLength, uint64_t(4.0 * sampleRate));
  if (zeroRun < settle) return false;
  if (meanSquareL != 0.0 || meanSquareR != 0.0 || productLR != 0.0) return false;
  for (int m = 0; m < 4; ++m)
    if (vu[m].position != 0.0 || vu[m].velocity != 0.0 || decayPeak[m] != 0.0) return false;
  return true;
}

void AnalysisEngine::RestTinyMeters()
{
  meanSquareL = Rest(meanSquareL, kRestingSquare);
  meanSquareR = Rest(meanSquareR, kRestingSquare);
  productLR = Rest(productLR, kRestingSquare);
  for (int m = 0; m < 4; ++m) {
    vu[m].position = Rest(vu[m].position, kRestingLevel);
    vu[m].velocity = Rest(vu[m].velocity, kRestingLevel);
    decayPeak[m] = Rest(decayPeak[m], kRestingLevel);
  }
}

// Zero-energy blocks leave the gated loudness alone, so skipped silence only matters for where the loudness
// state's blocks fall: 100 ms steps, and the range's short-term blocks one second apart. Feeding the remainder of
// whole seconds keeps both where they would have been.
void AnalysisEngine::FeedOwedSilence()
{
  if (loudnessFramesOwed == 0) return;
  static const float kZeros[2 * 1024] = {};
  const uint64_t step = 10 * ((uint64_t(sampleRate) + 5) / 10);
  for (uint64_t left = loudnessFramesOwed % step; left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, 1024));
    loudness.Add(kZeros, n);
    left -= n;
  }
  loudnessFramesOwed = 0;
}

void AnalysisEngine::Process(const float* pairs, size_t count)
{
  const bool silent = std::all_of(pairs, pairs + 2 * count, [](float v) { return v == 0.0f; });
  if (silent && SilenceSettled()) {
    if (loudnessFramesOwed == 0) settledLoudness = ReadLoudness(loudness, samplesProcessed, sampleRate, &windows);
    loudnessFramesOwed += count;
    windows.AddSilence(count);
    samplesProcessed += count;
    historyPos = (historyPos + count) % kHistoryLength;
    return;
  }
  FeedOwedSilence();
  analysedSkipping = false;
  loudness.Add(pairs, count);
  windows.Add(pairs, count);
  constexpr double kHalfPi = std::numbers::pi / 2.0;
  for (size_t i = 0; i < count; ++i) {
    const double a = pairs[2 * i], b = pairs[2 * i + 1];
    productLR += (a * b - productLR) * rmsCoeff;
    historyL[historyPos] = a;
    meanSquareL += (a * a - meanSquareL) * rmsCoeff;
    samplePeakL = std::max(std::abs(a), samplePeakL);
    historyR[historyPos] = b;
    meanSquareR += (b * b - meanSquareR) * rmsCoeff;
    samplePeakR = std::max(std::abs(b), samplePeakR);
    const double x[4] = {std::abs(a), std::abs(b), std::abs((a + b) / 2.0), std::abs((a - b) / 2.0)};
    for (int m = 0; m < 4; ++m) {
      Ballistics& v = vu[m];
      v.velocity += ((x[m] * kHalfPi - v.position) * 180.16619076 - v.velocity * 21.744612) * v.dt;
      v.position += v.velocity * v.dt;
      decayPeak[m] = std::max(x[m], peakRelease * decayPeak[m]);
    }
    ++samplesProcessed;
    historyPos = (historyPos + 1) % kHistoryLength;
  }
  if (silent) {
    zeroRun = std::min<uint64_t>(zeroRun + count, uint64_t(1) << 62);
    RestTinyMeters();
  } else {
    zeroRun = 0;
  }
}

void AnalysisEngine::PublishLevels(spectrum::Snapshot& s) const
{
  s.samplePeakL = LevelDb(samplePeakL);
  s.samplePeakR = LevelDb(samplePeakR);
  s.truePeakL = LevelDb(loudness.TruePeak(0));
  s.truePeakR = LevelDb(loudness.TruePeak(1));
  s.rmsL = LevelDb(std::sqrt(meanSquareL));
  s.rmsR = LevelDb(std::sqrt(meanSquareR));
  s.vuL = LevelDb(std::max(vu[0].position, 0.0));
  s.vuR = LevelDb(std::max(vu[1].position, 0.0));
  s.vuMid = LevelDb(std::max(vu[2].position, 0.0));
  s.vuSide = LevelDb(std::max(vu[3].position, 0.0));
  s.peakL = LevelDb(decayPeak[0]);
  s.peakR = LevelDb(decayPeak[1]);
  s.peakMid = LevelDb(decayPeak[2]);
  s.peakSide = LevelDb(decayPeak[3]);
  const double d = std::sqrt(meanSquareL * meanSquareR);
  s.correlationValid = d > 1e-12;
  if (s.correlationValid) s.correlation = std::clamp(productLR / d, -1.0, 1.0);
}

// The newest count samples of the history rings, oldest first, as at most two runs that do not wrap (so their loops
// become vector code): run(position in the result, position in the rings, length).
template <typename Run>
void AnalysisEngine::NewestOfHistory(size_t count, Run run) const
{
  const size_t start = (historyPos + kHistoryLength - count) % kHistoryLength;
  const size_t first = std::min(count, kHistoryLength - start);
  run(0, start, first);
  if (first < count) run(first, 0, count - first);
}

spectrum::Snapshot AnalysisEngine::Analyze()
{
  spectrum::Snapshot s;
  Analyze(s);
  return s;
}

void AnalysisEngine::Analyze(spectrum::Snapshot& s)
{
  const size_t n = size_t(fftSize);
  s.sampleRate = sampleRate;
  s.measuredSeconds = MeasuredSeconds();
  s.fftSize = fftSize;
  analysedSkipping = SkippingSilence();
  LoudnessValues lv =
      SkippingSilence() ? settledLoudness : ReadLoudness(loudness, samplesProcessed, sampleRate, &windows);
  if (SkippingSilence()) lv.momentary = lv.shortTerm = -INFINITY;
  s.momentary = lv.momentary;
  s.shortTerm = lv.shortTerm;
  s.integrated = lv.integrated;
  s.loudnessRange = lv.range;
  // What the levels and bands leave alone reads as in a new snapshot.
  s.correlation = 0.0;
  s.ok = true;
  s.droppedSamples = 0;
  s.bands = BandCorrelationData();
  s.surround = SurroundLevels();
  PublishLevels(s);

  s.scopeL.resize(spectrum::Snapshot::kScopeLength);
  s.scopeR.resize(spectrum::Snapshot::kScopeLength);
  NewestOfHistory(spectrum::Snapshot::kScopeLength, [&](size_t at, size_t from, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      s.scopeL[at + k] = float(historyL[from + k]);
      s.scopeR[at + k] = float(historyR[from + k]);
    }
  });

  const size_t bins = n / 2 + 1;
  if (zeroRun >= n) {
    // A silent window transforms to zeros, which every spectrum shows as its floor.
    for (auto& spec : s.spectra) spec.assign(bins, -240.0f);
    if (!spectraZero) {
      std::fill(spectrumL.begin(), spectrumL.end(), std::complex<double>());
      std::fill(spectrumR.begin(), spectrumR.end(), std::complex<double>());
      spectraZero = true;
    }
    ComputeBandCorrelation(s.bands, spectrumL.data(), spectrumR.data(), fftSize, sampleRate);
    return;
  }
  spectraZero = false;
  for (auto& spec : s.spectra) spec.resize(bins);

  // Both real channels share one complex transform: left in the real part, right in the imaginary part.
  NewestOfHistory(n, [&](size_t at, size_t from, size_t count) {
    for (size_t i = at; i < at + count; ++i, ++from)
      fftBuffer[i] = {float(window[i] * historyL[from]), float(window[i] * historyR[from])};
  });
  fft.Transform(fftBuffer.data(), false);

  float* const levels[4] = {s.spectra[0].data(), s.spectra[1].data(), s.spectra[2].data(), s.spectra[3].data()};
  SpectraOfSharedTransform(fftBuffer.data(), n, windowSum, spectrumL.data(), spectrumR.data(), levels);
  ComputeBandCorrelation(s.bands, spectrumL.data(), spectrumR.data(), fftSize, sampleRate);
}
