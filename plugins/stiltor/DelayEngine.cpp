#include "DelayEngine.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr double kMixStep = 1.0 / DelayEngine::kFadeFrames;
// A flip from +1 to -1 takes the whole 128 frames and passes through silence halfway.
constexpr double kPolarityStep = 1.0 / 64.0;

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

  if (IsSteady(t, numChannels))
    ProcessSteady(inputs, outputs, numChannels, nFrames, t);
  else
    ProcessGeneral(inputs, outputs, numChannels, nFrames, t);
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
      if (fading) a = std::lerp(a, At(c, targetDelay[ch]), x);
      polarityGain[ch] = MoveTowards(polarityGain[ch], t.polarity[ch], kPolarityStep);
      direct[ch] = polarityGain[ch] * a;
      if (midSideMix > 0.0 && numChannels == 2) {
        const double s = c == 0 ? 1.0 : -1.0;
        double m = 0.5 * (At(0, currentDelay[ch]) + s * At(1, currentDelay[ch]));
        if (fading) m = std::lerp(m, 0.5 * (At(0, targetDelay[ch]) + s * At(1, targetDelay[ch])), x);
        msPart[ch] = polarityGain[ch] * m;
      }
    }

    for (int c = 0; c < numChannels; ++c) {
      const size_t ch = size_t(c);
      double y = direct[ch];
      if (midSideMix != 0.0) {
        const double m = c == 0 ? msPart[0] + msPart[1] : msPart[0] - msPart[1];
        y = std::lerp(direct[ch], m, midSideMix);
      }
      if (wetMix == 0.0)
        y = At(c, t.latency);
      else if (wetMix != 1.0)
        y = std::lerp(At(c, t.latency), y, wetMix);
      outputs[c][i] = y;
    }

    if (fadeCount > 0 && --fadeCount == 0) currentDelay = targetDelay;
    writePos = writePos + 1 == kRingLength ? 0 : writePos + 1;
  }
}

}  // namespace kelvara
