#include "shared/LoudnessMeter.h"

#include "shared/KWeighting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvara {
namespace {

// Below this a filter state only decays towards denormals, which would slow the audio thread down on silence.
constexpr double kStateFloor = 1e-20;

// A block mean square above this (+120 dB over full scale, well above a K-weighted burst at +100 dBFS) is measured
// as silence, like a non-finite one.
constexpr double kImplausibleMeanSquare = 1e12;

// A running sum is trusted down to this fraction of the largest value it held since it was last summed exactly; the
// rounding error of 300 updates then stays below 1e-7 of what it reads.
constexpr double kExactFraction = 1e-6;

void ClearState(BiquadSection& s)
{
  s.z1 = s.z2 = 0.0;
}

void FlushTiny(BiquadSection& s)
{
  if (std::abs(s.z1) < kStateFloor)
    s.z1 = 0.0;
  if (std::abs(s.z2) < kStateFloor)
    s.z2 = 0.0;
}

// One sample through a section, transposed direct form II. The output's feedback is subtracted last, so that one
// sample waits for the one before it through a multiplication and two additions, not three.
inline double Step(BiquadSection& f, double x)
{
  const double v = f.b0 * x + f.z1;
  f.z1 = (f.b1 * x + f.z2) - f.a1 * v;
  f.z2 = f.b2 * x - f.a2 * v;
  return v;
}

// Both K-weighting stages of one channel, copied into locals so that they stay in registers for a whole call.
struct Channel
{
  double Weight(double x) { return Step(highPass, Step(shelf, x)); }

  BiquadSection shelf;
  BiquadSection highPass;
};

#if defined(__SSE2__)
// One section for both channels, channel 0 in the low lane: the same operations in the same order as Step, so
// each lane gives exactly what the scalar code gives, with half the instructions.
struct StereoSection
{
  StereoSection(const BiquadSection& c0, const BiquadSection& c1)
      : b0(_mm_set_pd(c1.b0, c0.b0)), b1(_mm_set_pd(c1.b1, c0.b1)), b2(_mm_set_pd(c1.b2, c0.b2)),
        a1(_mm_set_pd(c1.a1, c0.a1)), a2(_mm_set_pd(c1.a2, c0.a2)), z1(_mm_set_pd(c1.z1, c0.z1)),
        z2(_mm_set_pd(c1.z2, c0.z2))
  {
  }

  __m128d Step(__m128d x)
  {
    const __m128d v = _mm_add_pd(_mm_mul_pd(b0, x), z1);
    z1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b1, x), z2), _mm_mul_pd(a1, v));
    z2 = _mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, v));
    return v;
  }

  void StoreStates(BiquadSection& c0, BiquadSection& c1) const
  {
    _mm_storel_pd(&c0.z1, z1);
    _mm_storeh_pd(&c1.z1, z1);
    _mm_storel_pd(&c0.z2, z2);
    _mm_storeh_pd(&c1.z2, z2);
  }

  __m128d b0, b1, b2, a1, a2, z1, z2;
};

// Adds the squares of both lanes to sum, channel 0 first, as the scalar loop does.
inline double AddSquares(double sum, __m128d w)
{
  const __m128d sq = _mm_mul_pd(w, w);
  sum += _mm_cvtsd_f64(sq);
  return sum + _mm_cvtsd_f64(_mm_unpackhi_pd(sq, sq));
}

// Frame i of both channels as one pair.
inline __m128d Pair(const float* x0, const float* x1, int i)
{
  return _mm_set_pd(static_cast<double>(x1[i]), static_cast<double>(x0[i]));
}

template <typename Sample>
double WeightStereo(const Sample* x0, const Sample* x1, int n, BiquadSection (&shelf)[2],
                    BiquadSection (&highPass)[2], double sum)
{
  StereoSection s(shelf[0], shelf[1]);
  StereoSection h(highPass[0], highPass[1]);
  int i = 0;
  if constexpr (std::is_same_v<Sample, double>)
  {
    for (; i + 2 <= n; i += 2)
    {
      const __m128d a = _mm_loadu_pd(x0 + i), b = _mm_loadu_pd(x1 + i);
      sum = AddSquares(sum, h.Step(s.Step(_mm_unpacklo_pd(a, b))));
      sum = AddSquares(sum, h.Step(s.Step(_mm_unpackhi_pd(a, b))));
    }
    if (i < n)
      sum = AddSquares(sum, h.Step(s.Step(_mm_set_pd(x1[i], x0[i]))));
  }
  else
  {
    for (; i < n; ++i)
      sum = AddSquares(sum, h.Step(s.Step(Pair(x0, x1, i))));
  }
  s.StoreStates(shelf[0], shelf[1]);
  h.StoreStates(highPass[0], highPass[1]);
  return sum;
}
#endif

} // namespace

double LoudnessMeter::LufsFromMeanSquare(double meanSquare)
{
  return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) - 0.691 : -std::numeric_limits<double>::infinity();
}

void LoudnessMeter::SetSampleRate(double sampleRate)
{
  const double fs = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;

  BiquadSection s;
  BiquadSection h;
  KWeighting::Design(fs, s, h);
  shelf[0] = shelf[1] = s;
  highPass[0] = highPass[1] = h;
  // Bounded so that absurd rates cannot overflow the sample counters.
  blockLength = static_cast<int32_t>(std::clamp(std::round(0.01 * fs), 1.0, 1073741824.0));

  ClearMeasurement();
}

void LoudnessMeter::RestartIntegration()
{
  std::fill(std::begin(gateCounts), std::end(gateCounts), int64_t{0});
  std::fill(std::begin(gatePowers), std::end(gatePowers), 0.0);
  blocksSinceReset = 0;
  integratedMeanSquare = 0.0;
  lowestBin = kHistogramBins;
  highestBin = -1;
}

void LoudnessMeter::ClearMeasurement()
{
  for (int c = 0; c < 2; ++c)
  {
    ClearState(shelf[c]);
    ClearState(highPass[c]);
  }
  std::fill(std::begin(ring), std::end(ring), 0.0);
  ringIndex = ringCount = 0;
  blockSum = 0.0;
  samplesInBlock = 0;
  momentarySum = shortTermSum = lastBlockMeanSquare = 0.0;
  momentaryHigh = shortTermHigh = 0.0;
  RestartIntegration();
}

template <typename Sample>
bool LoudnessMeter::Accumulate(const Sample* const* channels, int numChannels, int offset, int numSamples)
{
  if (numSamples < 0 || offset < 0)
    return false;
  const int channelCount = channels != nullptr ? std::clamp(numChannels, 0, 2) : 0;
  const Sample* x0 = channelCount > 0 && channels[0] != nullptr ? channels[0] + offset : nullptr;
  const Sample* x1 = channelCount > 1 && channels[1] != nullptr ? channels[1] + offset : nullptr;

  double sum = blockSum;
  if (x0 != nullptr && x1 != nullptr)
  {
#if defined(__SSE2__)
    sum = WeightStereo(x0, x1, numSamples, shelf, highPass, sum);
#else
    // Both channels in one pass: their four filter chains are independent and overlap in the pipeline.
    Channel c0{shelf[0], highPass[0]};
    Channel c1{shelf[1], highPass[1]};
    for (int i = 0; i < numSamples; ++i)
    {
      const double w0 = c0.Weight(static_cast<double>(x0[i]));
      const double w1 = c1.Weight(static_cast<double>(x1[i]));
      sum += w0 * w0;
      sum += w1 * w1;
    }
    shelf[0] = c0.shelf;
    highPass[0] = c0.highPass;
    shelf[1] = c1.shelf;
    highPass[1] = c1.highPass;
#endif
  }
  else
  {
    for (int c = 0; c < 2; ++c)
    {
      const Sample* x = c == 0 ? x0 : x1;
      if (x == nullptr)
        continue;
      Channel ch{shelf[c], highPass[c]};
      for (int i = 0; i < numSamples; ++i)
      {
        const double w = ch.Weight(static_cast<double>(x[i]));
        sum += w * w;
      }
      shelf[c] = ch.shelf;
      highPass[c] = ch.highPass;
    }
  }
  blockSum = sum;

  samplesInBlock = static_cast<int32_t>(
      std::min<int64_t>(int64_t{samplesInBlock} + numSamples, std::numeric_limits<int32_t>::max()));
  if (samplesInBlock < blockLength)
    return false;
  EndBlock();
  return true;
}

bool LoudnessMeter::Process(const double* const* channels, int numChannels, int offset, int numSamples)
{
  return Accumulate(channels, numChannels, offset, numSamples);
}

bool LoudnessMeter::ProcessFloat(const float* const* channels, int numChannels, int offset, int numSamples)
{
  return Accumulate(channels, numChannels, offset, numSamples);
}

void LoudnessMeter::EndBlock()
{
  double s = blockSum;
  blockSum = 0.0;
  samplesInBlock = 0;
  if (!(s <= kImplausibleMeanSquare * blockLength))
  {
    // A non-finite sample, or one so far beyond full scale that it cannot be audio, would otherwise stay in the
    // filter states (and ring through the high-pass for most of a second) and spoil the values after it.
    s = 0.0;
    for (int c = 0; c < 2; ++c)
    {
      ClearState(shelf[c]);
      ClearState(highPass[c]);
    }
  }
  for (int c = 0; c < 2; ++c)
  {
    FlushTiny(shelf[c]);
    FlushTiny(highPass[c]);
  }

  const double momentaryOut =
      ringCount >= kMomentaryBlocks ? ring[(ringIndex + kRingSize - kMomentaryBlocks) % kRingSize] : 0.0;
  const double shortTermOut = ringCount >= kRingSize ? ring[ringIndex] : 0.0;
  ring[ringIndex] = s;
  ringIndex = (ringIndex + 1) % kRingSize;
  ringCount = std::min(ringCount + 1, kRingSize);
  momentarySum += s - momentaryOut;
  shortTermSum += s - shortTermOut;

  // A running sum keeps the rounding error of the largest value it held: once it has fallen far below that (a loud
  // block has left the window), or every 3 s against slow drift, it is summed anew from the ring.
  momentaryHigh = std::max(momentaryHigh, momentarySum);
  shortTermHigh = std::max(shortTermHigh, shortTermSum);
  if (ringIndex == 0 || !(momentarySum >= momentaryHigh * kExactFraction))
    momentaryHigh = momentarySum = SumOfLastBlocks(std::min(ringCount, kMomentaryBlocks));
  if (ringIndex == 0 || !(shortTermSum >= shortTermHigh * kExactFraction))
    shortTermHigh = shortTermSum = SumOfRing();
  momentarySum = std::max(momentarySum, 0.0);
  shortTermSum = std::max(shortTermSum, 0.0);

  lastBlockMeanSquare = s / blockLength;

  ++blocksSinceReset;
  if (blocksSinceReset >= kMomentaryBlocks && (blocksSinceReset - kMomentaryBlocks) % 10 == 0)
    AddGatingBlock(momentarySum / (static_cast<double>(std::min(ringCount, kMomentaryBlocks)) * blockLength));
}

double LoudnessMeter::SumOfRing() const
{
  double sum = 0.0;
  for (double e : ring)
    sum += e;
  return sum;
}

double LoudnessMeter::SumOfLastBlocks(int n) const
{
  double sum = 0.0;
  for (int k = 1; k <= n; ++k)
    sum += ring[(ringIndex + kRingSize - k) % kRingSize];
  return sum;
}

void LoudnessMeter::AddGatingBlock(double meanSquare)
{
  const double L = LufsFromMeanSquare(meanSquare);
  if (!(L > -70.0) || !std::isfinite(L))
    return;
  const double position = (L + 70.0) / 0.1;
  const int k = position >= kHistogramBins - 1 ? kHistogramBins - 1 : static_cast<int>(position);
  gateCounts[k] += 1;
  gatePowers[k] += meanSquare;
  lowestBin = std::min(lowestBin, k);
  highestBin = std::max(highestBin, k);

  int64_t count = 0;
  double power = 0.0;
  for (int i = lowestBin; i <= highestBin; ++i)
  {
    count += gateCounts[i];
    power += gatePowers[i];
  }
  const double absoluteGated = LufsFromMeanSquare(count > 0 ? power / static_cast<double>(count) : 0.0);
  // First bin whose lower edge lies at or above the relative gate. The top bin is open-ended, so a gate above its
  // lower edge still lies inside it: that bin counts (a loud burst would otherwise gate out every block).
  const double edge = std::ceil((absoluteGated - 10.0 + 70.0) / 0.1);
  const int j = std::isnan(edge) ? kHistogramBins
                                 : static_cast<int>(std::clamp(edge, 0.0, static_cast<double>(kHistogramBins - 1)));

  int64_t gatedCount = 0;
  double gatedPower = 0.0;
  for (int i = std::max(j, lowestBin); i <= highestBin; ++i)
  {
    gatedCount += gateCounts[i];
    gatedPower += gatePowers[i];
  }
  integratedMeanSquare = gatedCount > 0 ? gatedPower / static_cast<double>(gatedCount) : 0.0;
}

double LoudnessMeter::MomentaryMeanSquare() const
{
  if (ringCount <= 0)
    return 0.0;
  return momentarySum / (static_cast<double>(std::min(ringCount, kMomentaryBlocks)) * blockLength);
}

double LoudnessMeter::ShortTermMeanSquare() const
{
  if (ringCount <= 0)
    return 0.0;
  return shortTermSum / (static_cast<double>(std::min(ringCount, kRingSize)) * blockLength);
}

} // namespace kelvara
