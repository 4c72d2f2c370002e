#include "DelayEngine.h"

#include "kit/core/CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

constexpr double kMixStep = 1.0 / DelayEngine::kFadeFrames;
// A flip from +1 to -1 takes the whole 128 frames and passes through silence halfway.
constexpr double kPolarityStep = 1.0 / 64.0;

// Four frames side by side, for the crossfade loop.
using Quad = double __attribute__((vector_size(32)));

// std::lerp's arithmetic (exact at both ends and when both sides agree, so a fade between equal signals changes
// nothing), written as selects instead of branches: the sign tests depend on the audio and would mispredict. The
// same code runs on one frame (T = double) or on four (T = Quad, lane by lane the same results); vectors go by
// reference, so no vector crosses a call boundary.
template <typename T>
[[gnu::always_inline]] inline void BlendInto(const T& a, const T& b, const T& t, T& y)
{
  const T zero{}, one = zero + 1.0;
  const T across = t * b + (one - t) * a;
  const T x = a + t * (b - a);
  const T near = (t > one) == (b > a) ? (b < x ? x : b) : (b > x ? x : b);
  const T inside = t == one ? b : near;
  const auto straddles = ((a <= zero) & (b >= zero)) | ((a >= zero) & (b <= zero));
  y = straddles ? across : inside;
}

inline double Blend(double a, double b, double t)
{
  double y;
  BlendInto(a, b, t, y);
  return y;
}

// Output of n crossfade frames of one channel: frame k blends `from` and `to` at (first + k) / 128. Compiled for AVX2
// and for plain x86-64, picked once when the program loads.
KV_CPU_CLONES("avx2", "default") void CrossfadeTaps(const double* from, const double* to, double gain,
                                                             double first, double* output, int n)
{
  constexpr double kScale = 1.0 / DelayEngine::kFadeFrames;  // a power of two: the same as dividing
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    Quad a, b;
    std::memcpy(&a, from + k, sizeof a);
    std::memcpy(&b, to + k, sizeof b);
    const double at = first + k;
    const Quad t = Quad{at, at + 1.0, at + 2.0, at + 3.0} * kScale;
    Quad y;
    BlendInto(a, b, t, y);
    y *= gain;
    std::memcpy(output + k, &y, sizeof y);
  }
  for (; k < n; ++k) output[k] = gain * Blend(from[k], to[k], (first + k) * kScale);
}

double MoveTowards(double value, double target, double step)
{
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

void DelayEngine::Reset()
{
  for (auto& ring : rings) {
    if (ring.size() != size_t(kRingLength)) ring.resize(size_t(kRingLength));
    std::fill(ring.begin(), ring.end(), 0.0);
  }
  currentDelay = targetDelay = {0, 0};
  polarityGain = {1.0, 1.0};
  writePos = 0;
  fadeCount = 0;
  resetPending = true;
  wetMix = 1.0;
  midSideMix = 0.0;
}

void DelayEngine::Process(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                          int32_t totalDelayLeft, int32_t totalDelayRight, bool invertLeft, bool invertRight,
                          bool bypass, int32_t latency, bool midSide)
{
  if (nFrames <= 0) return;
  numChannels = std::clamp(numChannels, 0, 2);
  if (rings[0].size() != size_t(kRingLength)) {
    // Never reset: nothing to read from, so play silence rather than touch missing storage.
    for (int c = 0; c < numChannels; ++c) std::fill_n(outputs[c], nFrames, 0.0);
    return;
  }

  Targets t;
  t.delay = {std::clamp(totalDelayLeft, 0, kMaxDelay), std::clamp(totalDelayRight, 0, kMaxDelay)};
  t.latency = std::clamp(latency, 0, kMaxDelay);
  t.ms = midSide && numChannels == 2;
  t.polarity = {invertLeft ? -1.0 : 1.0, invertRight ? -1.0 : 1.0};
  t.wet = bypass ? 0.0 : 1.0;
  t.midSide = t.ms ? 1.0 : 0.0;

  if (resetPending) {
    currentDelay = targetDelay = t.delay;
    polarityGain = t.polarity;
    wetMix = t.wet;
    midSideMix = t.midSide;
    resetPending = false;
  }

  // The block in runs: a steady run takes the fast paths to the block's end; a run in which only a delay crossfade
  // moves takes the crossfade paths to the fade's end; anything else (polarity, bypass or mid/side ramps) goes frame
  // by frame through the general path until one of the others applies.
  for (int i = 0; i < nFrames;) {
    const double* in[2] = {nullptr, nullptr};
    double* out[2] = {nullptr, nullptr};
    for (int c = 0; c < numChannels; ++c) {
      in[c] = inputs[c] + i;
      out[c] = outputs[c] + i;
    }
    // A fade runs to its end; a newer delay starts the next one.
    if (fadeCount == 0 && currentDelay != t.delay) {
      targetDelay = t.delay;
      fadeCount = kFadeFrames;
    }
    if (IsSteady(t, numChannels)) {
      ProcessSteady(in, out, numChannels, nFrames - i, t);
      break;
    }
    if (fadeCount > 0 && OnlyFading(t, numChannels)) {
      const int n = std::min(nFrames - i, int(fadeCount));
      ProcessCrossfade(in, out, numChannels, n, t);
      i += n;
    } else {
      ProcessGeneral(in, out, numChannels, 1, t);
      ++i;
    }
  }
}

bool DelayEngine::IsSteady(const Targets& t, int numChannels) const
{
  if (fadeCount != 0 || currentDelay != t.delay || wetMix != t.wet || midSideMix != t.midSide) return false;
  for (int c = 0; c < numChannels; ++c)
    if (polarityGain[size_t(c)] != t.polarity[size_t(c)]) return false;
  return true;
}

void DelayEngine::ProcessSteady(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                                const Targets& t)
{
  const bool bypass = t.wet == 0.0;
  if (t.ms && !bypass) {
    ProcessSteadyMidSide(inputs, outputs, nFrames);
  } else {
    for (int c = 0; c < numChannels; ++c) {
      const int32_t delay = bypass ? t.latency : currentDelay[size_t(c)];
      const double factor = bypass ? 1.0 : polarityGain[size_t(c)];
      ProcessSteadyChannel(c, inputs[c], outputs[c], nFrames, delay, factor);
    }
  }
  writePos = int32_t((int64_t(writePos) + nFrames) % kRingLength);
}

// Runs of frames in which neither the write nor the read position wraps; inside a run each frame is written before
// it is read, as in the general path, so delay 0 returns the same frame and the longest delay the oldest sample.
void DelayEngine::ProcessSteadyChannel(int channel, const double* input, double* output, int nFrames, int32_t delay,
                                       double factor)
{
  double* ring = rings[size_t(channel)].data();
  int32_t w = writePos, r = Back(writePos, delay);
  for (int i = 0; i < nFrames;) {
    const int run = std::min({nFrames - i, kRingLength - w, kRingLength - r});
    for (int k = 0; k < run; ++k) {
      ring[w + k] = input[i + k];
      output[i + k] = factor * ring[r + k];
    }
    i += run;
    w = w + run == kRingLength ? 0 : w + run;
    r = r + run == kRingLength ? 0 : r + run;
  }
}

// Mid takes the left delay and polarity, side the right ones; both are decoded back to left and right.
void DelayEngine::ProcessSteadyMidSide(const double* const* inputs, double* const* outputs, int nFrames)
{
  double* ring0 = rings[0].data();
  double* ring1 = rings[1].data();
  const double* in0 = inputs[0];
  const double* in1 = inputs[1];
  double* out0 = outputs[0];
  double* out1 = outputs[1];
  const double gainMid = polarityGain[0], gainSide = polarityGain[1];
  int32_t w = writePos, rm = Back(writePos, currentDelay[0]), rs = Back(writePos, currentDelay[1]);
  for (int i = 0; i < nFrames;) {
    const int run = std::min({nFrames - i, kRingLength - w, kRingLength - rm, kRingLength - rs});
    for (int k = 0; k < run; ++k) {
      ring0[w + k] = in0[i + k];
      ring1[w + k] = in1[i + k];
      const double mid = 0.5 * (ring0[rm + k] + ring1[rm + k]) * gainMid;
      const double side = 0.5 * (ring0[rs + k] - ring1[rs + k]) * gainSide;
      out0[i + k] = mid + side;
      out1[i + k] = mid - side;
    }
    i += run;
    w = w + run == kRingLength ? 0 : w + run;
    rm = rm + run == kRingLength ? 0 : rm + run;
    rs = rs + run == kRingLength ? 0 : rs + run;
  }
}

bool DelayEngine::OnlyFading(const Targets& t, int numChannels) const
{
  if (wetMix != t.wet || midSideMix != t.midSide) return false;
  for (int c = 0; c < numChannels; ++c)
    if (polarityGain[size_t(c)] != t.polarity[size_t(c)]) return false;
  return true;
}

// The frames of a delay crossfade while nothing else moves: the same arithmetic as the general path, in runs in
// which no ring position wraps, each run first written into the rings and then read, without a branch per frame.
void DelayEngine::ProcessCrossfade(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                                   const Targets& t)
{
  if (t.wet == 0.0) {
    // Bypassed: the output is the input delayed by the latency; the fade only moves on underneath.
    for (int c = 0; c < numChannels; ++c) ProcessSteadyChannel(c, inputs[c], outputs[c], nFrames, t.latency, 1.0);
  } else {
    for (int i = 0; i < nFrames;) {
      const int32_t w = writePos;
      // Every read of the run lies behind the frame that wrote it: no run reaches a position it writes later.
      const int run = std::min({nFrames - i, kRingLength - w, RunBehind(currentDelay[0]), RunBehind(currentDelay[1]),
                                RunBehind(targetDelay[0]), RunBehind(targetDelay[1])});
      for (int c = 0; c < numChannels; ++c) std::copy_n(inputs[c] + i, run, rings[size_t(c)].data() + w);
      const double first = double(kFadeFrames + 1 - fadeCount);
      if (midSideMix == 1.0)
        CrossfadeMidSideRun(outputs[0] + i, outputs[1] + i, run, first);
      else
        for (int c = 0; c < numChannels; ++c) CrossfadeRun(c, outputs[c] + i, run, first);
      fadeCount -= run;
      writePos = writePos + run == kRingLength ? 0 : writePos + run;
      i += run;
    }
    if (fadeCount == 0) currentDelay = targetDelay;
    return;
  }
  fadeCount -= nFrames;
  if (fadeCount == 0) currentDelay = targetDelay;
  writePos = int32_t((int64_t(writePos) + nFrames) % kRingLength);
}

// Frames in a row from writePos that read `delay` back without wrapping and without passing the write position.
int DelayEngine::RunBehind(int32_t delay) const
{
  const int32_t r = Back(writePos, delay);
  return r <= writePos ? kRingLength - writePos : std::min(kRingLength - r, kRingLength - delay);
}

void DelayEngine::CrossfadeRun(int channel, double* output, int n, double first)
{
  const double* from = rings[size_t(channel)].data() + Back(writePos, currentDelay[size_t(channel)]);
  const double* to = rings[size_t(channel)].data() + Back(writePos, targetDelay[size_t(channel)]);
  CrossfadeTaps(from, to, polarityGain[size_t(channel)], first, output, n);
}

void DelayEngine::CrossfadeMidSideRun(double* left, double* right, int n, double first)
{
  const double* ring0 = rings[0].data();
  const double* ring1 = rings[1].data();
  std::array<const double*, 2> from0, from1, to0, to1;
  for (size_t c = 0; c < 2; ++c) {
    from0[c] = ring0 + Back(writePos, currentDelay[c]);
    from1[c] = ring1 + Back(writePos, currentDelay[c]);
    to0[c] = ring0 + Back(writePos, targetDelay[c]);
    to1[c] = ring1 + Back(writePos, targetDelay[c]);
  }
  const double g0 = polarityGain[0], g1 = polarityGain[1];
  for (int k = 0; k < n; ++k) {
    const double x = (first + k) / kFadeFrames;
    const double direct0 = g0 * Blend(from0[0][k], to0[0][k], x);
    const double direct1 = g1 * Blend(from1[1][k], to1[1][k], x);
    const double mid = g0 * Blend(0.5 * (from0[0][k] + from1[0][k]), 0.5 * (to0[0][k] + to1[0][k]), x);
    const double side = g1 * Blend(0.5 * (from0[1][k] - from1[1][k]), 0.5 * (to0[1][k] - to1[1][k]), x);
    left[k] = Blend(direct0, mid + side, 1.0);
    right[k] = Blend(direct1, mid - side, 1.0);
  }
}

// Every blend is a lerp, exact at both ends and when both sides agree: a fade between equal signals changes nothing.
void DelayEngine::ProcessGeneral(const double* const* inputs, double* const* outputs, int numChannels, int nFrames,
                                 const Targets& t)
{
  for (int i = 0; i < nFrames; ++i) {
    // A fade runs to its end; a newer delay starts the next one.
    if (fadeCount == 0 && currentDelay != t.delay) {
      targetDelay = t.delay;
      fadeCount = kFadeFrames;
    }
    const bool fading = fadeCount > 0;
    const double x = fading ? double(kFadeFrames + 1 - fadeCount) / kFadeFrames : 0.0;
    wetMix = MoveTowards(wetMix, t.wet, kMixStep);
    midSideMix = MoveTowards(midSideMix, t.midSide, kMixStep);

    for (int c = 0; c < numChannels; ++c) rings[size_t(c)][size_t(writePos)] = inputs[c][i];

    std::array<double, 2> direct{0.0, 0.0}, msPart{0.0, 0.0};
    for (int c = 0; c < numChannels; ++c) {
      const size_t ch = size_t(c);
      double a = At(c, currentDelay[ch]);
      if (fading) a = Blend(a, At(c, targetDelay[ch]), x);
      polarityGain[ch] = MoveTowards(polarityGain[ch], t.polarity[ch], kPolarityStep);
      direct[ch] = polarityGain[ch] * a;
      if (midSideMix > 0.0 && numChannels == 2) {
        const double s = c == 0 ? 1.0 : -1.0;
        double m = 0.5 * (At(0, currentDelay[ch]) + s * At(1, currentDelay[ch]));
        if (fading) m = Blend(m, 0.5 * (At(0, targetDelay[ch]) + s * At(1, targetDelay[ch])), x);
        msPart[ch] = polarityGain[ch] * m;
      }
    }

    for (int c = 0; c < numChannels; ++c) {
      const size_t ch = size_t(c);
      double y = direct[ch];
      if (midSideMix != 0.0) {
        const double m = c == 0 ? msPart[0] + msPart[1] : msPart[0] - msPart[1];
        y = Blend(direct[ch], m, midSideMix);
      }
      if (wetMix == 0.0)
        y = At(c, t.latency);
      else if (wetMix != 1.0)
        y = Blend(At(c, t.latency), y, wetMix);
      outputs[c][i] = y;
    }

    if (fadeCount > 0 && --fadeCount == 0) currentDelay = targetDelay;
    writePos = writePos + 1 == kRingLength ? 0 : writePos + 1;
  }
}

}  // namespace kelvara
