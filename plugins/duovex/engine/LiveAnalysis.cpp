/*
 * Turns blocks of stereo samples into live display data: banded spectrum levels with peak hold,
 * averaged powers, correlation, loudness and peak history, and scope points. CorrelationAnalyser
 * splits the four-column frames into side A and side B and feeds each to its own MixAnalysis.
 * There, Process works sample by sample, and two counters decide when a spectrum and a history
 * point are due. Once silence has emptied the ring, filters and meter, ProcessSettled jumps from
 * one due step to the next instead. Both routes must leave the same state, so a change to one
 * needs its counterpart in the other.
 */
#include "LiveAnalysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>

namespace kelvara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSpectrumScale = 1.0 / 4194304.0;  // 2^22

// Normalised correlation from two powers and a cross power: ll = rr = lr = 0.5 gives 1. NaN means
// too quiet to tell: ll = rr = 1e-9 is -90 dB, below the -80 dB limit. The negated comparison
// sends NaN input the same way.
double CorrelationOf(double ll, double rr, double lr)
{
  if (!(10.0 * std::log10((ll + rr) / 2.0 + 1e-30) > -80.0)) return kNaN;
  return std::clamp(lr / std::sqrt(ll * rr + 1e-30), -1.0, 1.0);
}

double Sane(double x) { return std::isfinite(x) ? x : 0.0; }

// A sample as the analysis takes it: what is not finite counts as 0.
float Taken(float x) { return std::isfinite(x) ? x : 0.0f; }

// +0 exactly: a -0 would reach the scope (and the ring) as it came.
bool Zero(float x) { return std::bit_cast<uint32_t>(x) == 0; }

// Judges samples as Process would take them: a NaN counts as zero, a -0 does not.
bool AllZero(const float* left, const float* right, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    if (!Zero(Taken(left[i])) || !Zero(Taken(right[i]))) return false;
  return true;
}

// Stores the value; true when that changed the slot's bits.
template <typename T>
bool Set(T& slot, T value)
{
  // Comparing bits rather than values lets a NaN equal itself and makes a change from -0 to +0
  // count as movement, which AnalyseSpectrum relies on to detect rest.
  const bool changed = std::memcmp(&slot, &value, sizeof(T)) != 0;
  slot = value;
  return changed;
}

// Levels of a band in dB from its left, right and cross power: mid, side, left, right.
std::array<double, 4> BandLevels(double PL, double PR, double PX)
{
  // Mid is (L + R) / 2, so its power is (PL + PR + 2 PX) / 4. Identical channels with PL = PR = PX
  // = 1 give 0 dB mid and -200 dB side. max catches a slightly negative rounding result before the
  // logarithm, and 1e-20 sets the -200 dB floor.
  return {10.0 * std::log10(std::max((PL + PR + 2 * PX) / 4, 0.0) + 1e-20),
          10.0 * std::log10(std::max((PL + PR - 2 * PX) / 4, 0.0) + 1e-20), 10.0 * std::log10(PL + 1e-20),
          10.0 * std::log10(PR + 1e-20)};
}

bool SectionAtRest(const BiquadSection& f) { return f.z1 == 0.0 && f.z2 == 0.0; }

// Ringing down on zeros, a section's states would stay far below anything shown (in denormals, for ever).
void FlushTinyStates(BandFilter& filter)
{
  constexpr double kFloor = 1e-20;
  for (auto& channel : filter.sections)
    for (int i = 0; i < filter.count; ++i) {
      BiquadSection& f = channel[static_cast<size_t>(i)];
      if (std::abs(f.z1) < kFloor) f.z1 = 0.0;
      if (std::abs(f.z2) < kFloor) f.z2 = 0.0;
    }
}

// Zeros change nothing in this meter but where it stands in its block and its ring.
bool MeterAtRest(const LoudnessMeter& meter)
{
  for (int c = 0; c < 2; ++c)
    if (!SectionAtRest(meter.shelf[c]) || !SectionAtRest(meter.highPass[c])) return false;
  return meter.blockSum == 0.0 && meter.momentarySum == 0.0 && meter.shortTermSum == 0.0 &&
         meter.lastBlockMeanSquare == 0.0 &&
         std::all_of(std::begin(meter.ring), std::end(meter.ring), [](double e) { return e == 0.0; });
}

// A resting meter after that many zeros, fed one at a time: each closed block is a zero in the ring (a gating
// block of zeros is not counted).
void AdvanceRestingMeter(LoudnessMeter& meter, size_t samples)
{
  // With a blockLength of 4800 and 4000 samples already in the block, 6000 zeros make 10000: two
  // blocks close and 400 samples remain.
  const int64_t total = int64_t{meter.samplesInBlock} + static_cast<int64_t>(samples);
  const int64_t blocks = total / meter.blockLength;
  meter.samplesInBlock = static_cast<int32_t>(total % meter.blockLength);
  meter.ringIndex = static_cast<int32_t>((meter.ringIndex + blocks) % LoudnessMeter::kRingSize);
  meter.ringCount = static_cast<int32_t>(std::min<int64_t>(meter.ringCount + blocks, LoudnessMeter::kRingSize));
  meter.blocksSinceReset += blocks;
}

// The scope's length after count zeros (every second one appended, the oldest dropped beyond 2047).
size_t ScopeSizeAfter(size_t size, size_t count)
{
  // Mirrors the end of the loop in Process, where the drop comes before the append. Once full, an
  // even index ends at 2048 and the odd one after it drops to 2047. From 2046, three zeros give
  // 2048 and four give 2047.
  const size_t appended = (count + 1) / 2;
  if (count == 0 || size + appended < 2048) return size + appended;
  return count % 2 == 1 ? 2048 : 2047;
}

}  // namespace

// Sizes the ring, window and power arrays that the processing indexes, then clears all running
// state through Reset.
void MixAnalysis::SetRate(double rate)
{
  sampleRate = std::isfinite(rate) && rate > 0.0 ? rate : 48000.0;
  plan.Init(kSize);
  spectrumBuffer.assign(kSize, {});
  ringLeft.assign(kSize, 0.0f);
  ringRight.assign(kSize, 0.0f);
  window.resize(kSize);
  for (int i = 0; i < kSize; ++i)
    window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSize));
  powerLeft.assign(kBins + 1, 0.0);
  powerRight.assign(kBins + 1, 0.0);
  powerCross.assign(kBins + 1, 0.0);
  // Centres spaced by equal ratios: k = 0 gives 20 Hz and k = 239 gives 20000 Hz, each about 1.029
  // times the one before.
  for (int k = 0; k < kBands; ++k) bandCentres[static_cast<size_t>(k)] = 20.0 * std::pow(1000.0, k / 239.0);
  Reset();
}

void MixAnalysis::Reset()
{
  std::fill(ringLeft.begin(), ringLeft.end(), 0.0f);
  std::fill(ringRight.begin(), ringRight.end(), 0.0f);
  writeIndex = filled = spectrumCounter = historyCounter = 0;
  // The ring has just been zeroed, so it already counts as silent throughout.
  quietSamples = kSize;
  analysed = false;
  resting = false;
  for (auto& v : displayDb) v.fill(-200.0f);
  for (auto& v : holdDb) v.fill(-200.0f);
  for (auto& v : holdAge) v.fill(0.0);
  for (auto& v : averagePower) v.fill(0.0);
  for (auto& v : bandPower) v.fill(0.0);
  averageLL = averageRR = averageLR = 0.0;
  history.clear();
  scope.clear();
  recentPeaks.clear();
  meter.SetSampleRate(sampleRate);
  peakLeft.ClearHistory();
  peakRight.ClearHistory();
  runningPeak = 0.0;
  psrDb = kNaN;
  shortTermLufs = -200.0;
  peakDb = -200.0;
  // -2 lies outside the bands 0 to 5, so the next SetUpBand for one of them rebuilds the filter
  // even if the settings did not change.
  bandIndex = -2;
  sections = BandFilter{};
  sections.rate = sampleRate;
}

void MixAnalysis::SetUpBand(const LiveViewSettings& s)
{
  // Called for each block; unchanged settings must leave here, or the filter and meter would
  // restart every time.
  if (s.band == bandIndex && s.edges == bandEdges) return;
  bandIndex = s.band;
  bandEdges = s.edges;
  sections = BandFilter{};
  sections.rate = sampleRate;
  if (bandIndex < 0 || bandIndex > 5) return;
  // Band 0 has no lower edge and band 5 no upper one. Band 2 runs from edges[1] to edges[2]. An
  // upper edge at or above half the sample rate adds no section.
  const double lo = bandIndex == 0 ? 0.0 : s.edges[static_cast<size_t>(bandIndex - 1)];
  const double hi = bandIndex == 5 ? sampleRate / 2.0 : s.edges[static_cast<size_t>(bandIndex)];
  if (lo > 0.0) sections.AddCrossover(true, lo);
  if (hi < sampleRate / 2.0) sections.AddCrossover(false, hi);
  meter.SetSampleRate(sampleRate);
  recentPeaks.clear();
  runningPeak = 0.0;
}

void MixAnalysis::Process(const float* left, const float* right, const double* seconds, size_t count,
                          const LiveViewSettings& s)
{
  SetUpBand(s);
  // The cheapest tests come first. The input must be zero and the filters, peaks and meter at
  // rest, otherwise the tail still has to be computed sample by sample.
  if (settledShortcut && AllZero(left, right, count) && Settled()) {
    ProcessSettled(seconds, count, s);
    return;
  }
  const double m = AveragingWeight(s);
  const int64_t H = HistoryInterval();
  fullSamples += count;
  const bool limited = bandIndex >= 0;
  for (size_t i = 0; i < count; ++i) {
    // A host's NaN or inf must not stick in the averages, filters or meter.
    const float L = Taken(left[i]);
    const float R = Taken(right[i]);
    ringLeft[static_cast<size_t>(writeIndex)] = L;
    ringRight[static_cast<size_t>(writeIndex)] = R;
    writeIndex = (writeIndex + 1) % kSize;
    filled = std::min(filled + 1, kSize);
    // Saturates at kSize, which therefore means that the whole ring holds +0.
    quietSamples = Zero(L) && Zero(R) ? std::min(quietSamples + 1, kSize) : 0;

    averageLL += (double(L) * L - averageLL) * m;
    averageRR += (double(R) * R - averageRR) * m;
    averageLR += (double(L) * R - averageLR) * m;

    // Band limiting reaches only the meter and the peaks; the ring, the averages and the scope
    // take the unfiltered sample.
    float l = L, r = R;
    if (limited) {
      l = static_cast<float>(sections.Process(0, L));
      r = static_cast<float>(sections.Process(1, R));
      // Without this the states might take very long to reach exact zero, and Settled would keep
      // refusing the shortcut.
      if (quietSamples >= kSize) FlushTinyStates(sections);
    }
    const float* pair[2] = {&l, &r};
    meter.ProcessFloat(pair, 2, 0, 1);
    runningPeak = std::max({runningPeak, peakLeft.Process(l), peakRight.Process(r)});

    // The counter keeps growing while the ring fills, so after a reset the first spectrum comes at
    // sample 4096 and the next at 5120.
    if (++spectrumCounter > 1023 && filled > 4095) {
      spectrumCounter = 0;
      AnalyseSpectrum(s, 1024.0 / sampleRate);
    }
    if (++historyCounter >= H) {
      historyCounter = 0;
      AddHistoryPoint(s, seconds ? seconds[i] : 0.0);
    }
    if (scope.size() > 2047) scope.pop_front();
    // i restarts with each block, so the first sample of a block is always appended.
    // ScopeSizeAfter depends on this.
    if (i % 2 == 0) scope.emplace_back(L, R);
  }
}

void MixAnalysis::AnalyseSpectrum(const LiveViewSettings& s, double x)
{
  // Every bin of a silent ring is zero, and so is every band: the transform and the band sums would give that.
  const bool silent = settledShortcut && quietSamples >= kSize;
  // One complex transform serves both channels: left goes in as the real part, right as the
  // imaginary part, oldest sample first.
  if (!silent) {
    ++transforms;
    for (int i = 0; i < kSize; ++i) {
      const size_t at = static_cast<size_t>((writeIndex + i) % kSize);
      const double w = window[static_cast<size_t>(i)];
      spectrumBuffer[static_cast<size_t>(i)] = {ringLeft[at] * w, ringRight[at] * w};
    }
    plan.Transform(spectrumBuffer.data(), false);
    for (int k = 0; k <= kBins; ++k) {
      const std::complex<double> z = spectrumBuffer[static_cast<size_t>(k)];
      // Real signals have mirrored spectra, so bin k and the conjugate of bin kSize - k separate
      // the two channels. At k = 0, z = 3 + 4i has the conjugate 3 - 4i, which gives xl = 3 and xr
      // = 8i / 2i = 4. The modulo maps kSize back to bin 0.
      const std::complex<double> zc = std::conj(spectrumBuffer[static_cast<size_t>((kSize - k) % kSize)]);
      const std::complex<double> xl = (z + zc) * 0.5;
      const std::complex<double> xr = (z - zc) / std::complex<double>(0.0, 2.0);
      powerLeft[static_cast<size_t>(k)] = std::norm(xl) * kSpectrumScale;
      powerRight[static_cast<size_t>(k)] = std::norm(xr) * kSpectrumScale;
      powerCross[static_cast<size_t>(k)] = (xl * std::conj(xr)).real() * kSpectrumScale;
    }
  }
  static const std::array<double, 4> kSilentLevels = BandLevels(0.0, 0.0, 0.0);

  const double df = sampleRate / kSize;
  const double ow = std::max(Sane(s.smoothing), 1.0 / 48.0);
  // x is the time between spectra in seconds, so c is the fall in dB per pass: 1024 samples at
  // 48000 Hz are 21.3 ms, and a decay of 20 gives 0.43 dB.
  const double c = x * Sane(s.decay);
  const double b = 1.0 - std::exp(-x / std::max(Sane(s.averaging), 0.02));
  const double holdTime = Sane(s.peakHold);
  // A silent spectrum that moved nothing moves nothing again with the same steps.
  if (silent && resting && restingSteps == std::array{c, b, holdTime}) return;
  bool moved = !analysed;
  const double below = std::pow(2.0, -ow / 2), above = std::pow(2.0, ow / 2);
  // A band's powers: the mean of its bins, or between the two bins nearest its centre when it holds none.
  auto powersAt = [&](double f, double& PL, double& PR, double& PX) {
    // With df = 10 Hz and a third of an octave, f = 1000 covers bins 90 to 112. f = 25 spans 22.3
    // to 28.1 Hz and holds no bin, so the value halfway between bins 2 and 3 is taken.
    const double lo = std::ceil(f * below / df), hi = std::floor(f * above / df);
    if (hi < lo || lo < 1.0) {
      const double pos = f / df;
      // The upper clamp keeps j + 1 inside the power arrays.
      const int j = std::clamp(static_cast<int>(pos), 1, kBins - 1);
      const double t = pos - j;
      auto lerp = [&](const std::vector<double>& p) {
        return p[static_cast<size_t>(j)] + t * (p[static_cast<size_t>(j + 1)] - p[static_cast<size_t>(j)]);
      };
      PL = lerp(powerLeft);
      PR = lerp(powerRight);
      PX = lerp(powerCross);
      return;
    }
    const int from = static_cast<int>(lo), to = std::min(static_cast<int>(std::min(hi, 1e9)), kBins);
    for (int j = from; j <= to; ++j) {
      PL += powerLeft[static_cast<size_t>(j)];
      PR += powerRight[static_cast<size_t>(j)];
      PX += powerCross[static_cast<size_t>(j)];
    }
    // A band wholly above the last bin sums nothing; the minimum of 1 avoids dividing by zero or a
    // negative count, and its powers stay 0.
    const double n = std::max(to - from + 1, 1);
    PL /= n;
    PR /= n;
    PX /= n;
  };
  for (int k = 0; k < kBands; ++k) {
    double PL = 0.0, PR = 0.0, PX = 0.0;
    // A silent pass skips the transform, so the power arrays still hold an older spectrum and must
    // not be read here or in the edge sums below.
    if (!silent) powersAt(bandCentres[static_cast<size_t>(k)], PL, PR, PX);
    const std::array<double, 4> levels = silent ? kSilentLevels : BandLevels(PL, PR, PX);
    for (int v = 0; v < 4; ++v) {
      float& d = displayDb[static_cast<size_t>(v)][static_cast<size_t>(k)];
      const double level = levels[static_cast<size_t>(v)];
      // Rises are shown at once, falls by at most c per pass. The first pass takes the level
      // directly.
      moved |= Set(d, static_cast<float>(analysed ? std::max(d - c, level) : level));
      float& p = holdDb[static_cast<size_t>(v)][static_cast<size_t>(k)];
      double& age = holdAge[static_cast<size_t>(v)][static_cast<size_t>(k)];
      if (holdTime <= 0.0) {
        moved |= Set(p, -200.0f);
      } else if (level >= p) {
        moved |= Set(p, static_cast<float>(level));
        moved |= Set(age, 0.0);
      } else {
        // The hold does not slide down: once its age exceeds holdTime it drops straight to the
        // current level and starts again.
        moved |= Set(age, age + x);
        if (age > holdTime) {
          moved |= Set(p, static_cast<float>(level));
          moved |= Set(age, 0.0);
        }
      }
    }
    const double powers[3] = {PL, PR, PX};
    for (size_t ch = 0; ch < 3; ++ch) {
      double& average = averagePower[ch][static_cast<size_t>(k)];
      moved |= Set(average, average + (powers[ch] - average) * b);
    }
  }
  for (int j = 0; j < 6; ++j) {
    const double loEdge = j == 0 ? 0.0 : Sane(s.edges[static_cast<size_t>(j - 1)]);
    const double hiEdge = j == 5 ? sampleRate / 2.0 : Sane(s.edges[static_cast<size_t>(j)]);
    // Bin 0, the constant offset, is left out. The clamps come before the casts because converting
    // an out-of-range double to int is undefined; a range that ends before it starts sums to 0.
    const int from = std::max(1, static_cast<int>(std::clamp(std::ceil(loEdge / df), 0.0, 1e6)));
    const int to = std::min(static_cast<int>(std::clamp(std::floor(hiEdge / df), -1.0, 1e6)), kBins);
    double sums[3] = {0.0, 0.0, 0.0};
    for (int k = from; !silent && k <= to; ++k) {
      sums[0] += powerLeft[static_cast<size_t>(k)];
      sums[1] += powerRight[static_cast<size_t>(k)];
      sums[2] += powerCross[static_cast<size_t>(k)];
    }
    for (size_t ch = 0; ch < 3; ++ch) {
      double& power = bandPower[ch][static_cast<size_t>(j)];
      moved |= Set(power, power + (sums[ch] / 1.5 - power) * b);
    }
  }
  analysed = true;
  // One silent pass that changed no stored bit proves the next would not either, as long as the
  // steps stay the same. That is why they are remembered.
  resting = silent && !moved;
  restingSteps = {c, b, holdTime};
}

void MixAnalysis::AddHistoryPoint(const LiveViewSettings& s, double time)
{
  // Each entry is the peak of one interval of about 0.1 s, so the 30 kept cover about 3 s, and
  // peakDb is their maximum.
  recentPeaks.push_back(runningPeak);
  runningPeak = 0.0;
  while (recentPeaks.size() > 30) recentPeaks.pop_front();
  const double P = recentPeaks.empty() ? 0.0 : *std::max_element(recentPeaks.begin(), recentPeaks.end());
  peakDb = P > 0.0 ? 20.0 * std::log10(P) : kNoLoudness;
  shortTermLufs = meter.ShortTermLufs();
  // The difference needs 15 intervals, about 1.5 s, and a short-term loudness above -70. A peak of
  // -1 dB over -13 gives 12.
  psrDb = recentPeaks.size() >= 15 && std::isfinite(shortTermLufs) && shortTermLufs > -70.0 ? peakDb - shortTermLufs
                                                                                             : kNaN;
  HistoryPoint point;
  point.time = time;
  point.psr = static_cast<float>(psrDb);
  point.shortTerm = std::isfinite(shortTermLufs) ? static_cast<float>(shortTermLufs) : -200.0f;
  point.peak = std::isfinite(peakDb) ? static_cast<float>(peakDb) : -200.0f;
  point.correlation = static_cast<float>(Correlation());
  for (size_t j = 0; j < 6; ++j)
    point.bandCorrelation[j] = static_cast<float>(CorrelationOf(bandPower[0][j], bandPower[1][j], bandPower[2][j]));
  history.push_back(point);
  // Points are 0.1 s apart: a length of 10 s keeps 100 points, and anything under 5 s is raised to
  // 50.
  const double keep = std::max(5.0, Sane(s.historyLength)) / 0.1;
  while (static_cast<double>(history.size()) > keep) history.pop_front();
}

double MixAnalysis::Correlation() const { return CorrelationOf(averageLL, averageRR, averageLR); }

// True when more zeros can change only counters, averages and display values, which ProcessSettled
// carries on itself. Those may still be decaying, so they are not tested here.
bool MixAnalysis::Settled() const
{
  if (quietSamples < kSize || runningPeak != 0.0 || !peakLeft.HistoryIsZero() || !peakRight.HistoryIsZero())
    return false;
  for (const auto& channel : sections.sections)
    for (int i = 0; i < sections.count; ++i)
      if (!SectionAtRest(channel[static_cast<size_t>(i)])) return false;
  return MeterAtRest(meter);
}

// False means that nothing was consumed, although the band may have been set up; the caller must
// then run Process with real zeros.
bool MixAnalysis::ProcessSettledSilence(const double* seconds, size_t count, const LiveViewSettings& s)
{
  SetUpBand(s);
  if (!settledShortcut || !Settled()) return false;
  ProcessSettled(seconds, count, s);
  return true;
}

double MixAnalysis::AveragingWeight(const LiveViewSettings& s) const
{
  // Weight of a one-pole average per sample: 1 s at 48000 Hz gives about 1 / 48000. The 0.02 s
  // minimum keeps the divisor above zero.
  return 1.0 - std::exp(-1.0 / (std::max(s.averaging, 0.02) * sampleRate));
}

int64_t MixAnalysis::HistoryInterval() const { return std::max<int64_t>(1, NearestInt(0.1 * sampleRate)); }

void MixAnalysis::ProcessSettled(const double* seconds, size_t count, const LiveViewSettings& s)
{
  const double m = AveragingWeight(s);
  const int64_t H = HistoryInterval();
  // From one due spectrum or history point to the next, in the order the whole analysis takes them.
  size_t done = 0;
  while (done < count) {
    // Both conditions of Process must hold, hence the larger distance: right after a reset it is
    // 4096, not 1024. The minimum of 1 guarantees progress.
    const int64_t toSpectrum = std::max<int64_t>({1024 - int64_t{spectrumCounter}, 4096 - int64_t{filled}, 1});
    const int64_t toHistory = std::max<int64_t>(H - historyCounter, 1);
    const int64_t step = std::min({toSpectrum, toHistory, static_cast<int64_t>(count - done)});
    // The averages must be brought up to date before a history point is taken, as it records their
    // correlation.
    DecayAverages(step, m);
    writeIndex = static_cast<int32_t>((writeIndex + step) % kSize);
    filled = static_cast<int32_t>(std::min<int64_t>(filled + step, kSize));
    spectrumCounter = static_cast<int32_t>(spectrumCounter + step);
    historyCounter = static_cast<int32_t>(historyCounter + step);
    done += static_cast<size_t>(step);
    // When both are due on the same sample the spectrum goes first, because the history point
    // reads the band powers it updates.
    if (step == toSpectrum) {
      spectrumCounter = 0;
      AnalyseSpectrum(s, 1024.0 / sampleRate);
    }
    if (step == toHistory) {
      historyCounter = 0;
      // done has already moved on, so done - 1 is the sample that made the point due.
      AddHistoryPoint(s, seconds ? seconds[done - 1] : 0.0);
    }
  }
  AdvanceRestingMeter(meter, count);
  // The scope holds only zeros, so only its length can change.
  scope.resize(ScopeSizeAfter(scope.size(), count), {0.0f, 0.0f});
}

void MixAnalysis::DecayAverages(int64_t samples, double m)
{
  for (int64_t i = 0; i < samples; ++i) {
    // The update from Process with a sample of 0, repeated step by step: a closed power formula
    // would round differently.
    const double ll = averageLL + (0.0 - averageLL) * m;
    const double rr = averageRR + (0.0 - averageRR) * m;
    const double lr = averageLR + (0.0 - averageLR) * m;
    const bool still = ll == averageLL && rr == averageRR && lr == averageLR;
    averageLL = ll;
    averageRR = rr;
    averageLR = lr;
    if (still) return;  // a value that no longer moves stays (a -0 has just become +0)
  }
}

void CorrelationAnalyser::SetRate(double newRate)
{
  rate = newRate;
  sideA.SetRate(newRate);
  sideB.SetRate(newRate);
}

void CorrelationAnalyser::ProcessStereo(const std::vector<HistoryFrame>& frames, const std::vector<double>& seconds,
                                        bool withSideB)
{
  if (frames.empty()) return;
  // With fewer times than frames none are used, and the history points get time 0.
  const double* times = seconds.size() >= frames.size() ? seconds.data() : nullptr;
  leftBuffer.resize(frames.size());
  rightBuffer.resize(frames.size());
  for (int side = 0; side < (withSideB ? 2 : 1); ++side) {
    for (size_t i = 0; i < frames.size(); ++i) {
      // Columns 0 and 1 belong to side A, 2 and 3 to side B. Without side B its record is left
      // untouched.
      leftBuffer[i] = frames[i][static_cast<size_t>(2 * side)];
      rightBuffer[i] = frames[i][static_cast<size_t>(2 * side + 1)];
    }
    (side == 0 ? sideA : sideB).Process(leftBuffer.data(), rightBuffer.data(), times, frames.size(), settings);
  }
}

void CorrelationAnalyser::ProcessSilence(const std::vector<double>& seconds, bool withSideB)
{
  // A silent snapshot carries no frames, so the number of times gives the block's length.
  if (seconds.empty()) return;
  for (int side = 0; side < (withSideB ? 2 : 1); ++side) {
    MixAnalysis& record = side == 0 ? sideA : sideB;
    // Each side decides for itself: one may already be settled while the other still needs real
    // zeros to let its filters and meter run out.
    if (record.ProcessSettledSilence(seconds.data(), seconds.size(), settings)) continue;
    leftBuffer.assign(seconds.size(), 0.0f);
    rightBuffer.assign(seconds.size(), 0.0f);
    record.Process(leftBuffer.data(), rightBuffer.data(), seconds.data(), seconds.size(), settings);
  }
}

}  // namespace kelvara
