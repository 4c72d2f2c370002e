/*
 * Delays a block in place, with optional filtering and inversion, so that one signal can be lined
 * up with another. Settings become coefficients in one of two correction sets, and both sets read
 * one ring of past input per channel. A switch designs the idle set and makes it active, and
 * processing then crossfades from the old set to the new one. Reset sets the rate that later
 * designs and fade lengths depend on.
 */
#include "shared/AlignmentCorrector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace kelvara {
namespace {

constexpr float kDefaultFrequency = 1000.0f;
constexpr float kDefaultQ = 0.7f;

// A host that reports no usable rate still gets a working corrector.
double UsableRate(double rate)
{
  return std::isfinite(rate) && rate > 0.0 ? rate : 48000.0;
}

// One sample of channel c through a set; `line` is that channel's ring and `pos` the position just written.
inline float RunSet(CorrectionSet& set, const float* line, int pos, int c, float x)
{
  if (!set.enabled)
    return x;
  // The mask wraps negative indices: position 3 with delay 5 gives -2, the second slot from the
  // ring's end.
  float y = line[(pos - set.integerDelay) & AlignmentCorrector::kRingMask];
  if (set.fractionEnabled)
  {
    const double a = set.fractionCoefficient;
    // The all-pass takes its previous input from the ring, so its own state holds just the last
    // output.
    const double previous = line[(pos - set.integerDelay - 1) & AlignmentCorrector::kRingMask];
    const double out = previous + a * y - a * set.fractionState[c];
    set.fractionState[c] = out;
    y = static_cast<float>(out);
  }
  for (int b = 0; b < set.bandCount; ++b)
  {
    AllPassSection& s = set.bands[b];
    const double in = y;
    const double v = s.b0 * in + s.z1[c];
    s.z1[c] = s.b1 * in - s.a1 * v + s.z2[c];
    s.z2[c] = s.b2 * in - s.a2 * v;
    y = static_cast<float>(v);
  }
  return set.invertPolarity ? -y : y;
}

void ClearState(CorrectionSet& set)
{
  set.fractionState[0] = set.fractionState[1] = 0.0;
  for (AllPassSection& s : set.bands)
  {
    s.z1[0] = s.z1[1] = 0.0;
    s.z2[0] = s.z2[1] = 0.0;
  }
}

} // namespace

// Replaces non-finite values, since a NaN band would slip through the min and max in DesignSet
// into the coefficients. Delay and band ranges are limited there, not here.
CorrectionSettings AlignmentCorrector::Sanitized(const CorrectionSettings& from)
{
  CorrectionSettings s = from;
  if (!std::isfinite(s.delaySamples))
    s.delaySamples = 0.0f;
  s.bandCount = std::clamp(s.bandCount, 0, kMaxBands);
  for (BandSetting& band : s.bands)
  {
    if (!std::isfinite(band.frequency))
      band.frequency = kDefaultFrequency;
    if (!std::isfinite(band.q))
      band.q = kDefaultQ;
  }
  return s;
}

// Exact comparison; bands beyond bandCount are ignored. NaN never equals itself, so SwitchTo
// cleans its input first.
bool AlignmentCorrector::SameCorrection(const CorrectionSettings& a, const CorrectionSettings& b)
{
  if (a.enabled != b.enabled || a.delaySamples != b.delaySamples || a.invertPolarity != b.invertPolarity ||
      a.spectralEnabled != b.spectralEnabled || a.bandCount != b.bandCount)
    return false;
  const int n = std::clamp(a.bandCount, 0, kMaxBands);
  for (int i = 0; i < n; ++i)
  {
    if (a.bands[i].frequency != b.bands[i].frequency || a.bands[i].q != b.bands[i].q)
      return false;
  }
  return true;
}

// Writes coefficients only and leaves the filter memories alone, so a reused set also needs
// ClearState.
void AlignmentCorrector::DesignSet(CorrectionSet& set, const CorrectionSettings& from, double sampleRate)
{
  const CorrectionSettings s = Sanitized(from);
  const double rate = UsableRate(sampleRate);
  set.enabled = s.enabled;
  set.invertPolarity = s.invertPolarity;

  const double d = std::clamp(static_cast<double>(s.delaySamples), 0.0, static_cast<double>(kMaxDelay));
  if (d >= 0.5)
  {
    // Split so that the all-pass covers 0.5 .. 1.5 samples, where its delay is flattest.
    const int i = static_cast<int>(std::floor(d - 0.5));
    // A delay of 24.25 gives i = 23, f = 1.25 and a coefficient of -0.25 / 2.25, about -0.111. A
    // delay of 24 gives f = 1, so the filter is skipped and the ring alone delays by 24.
    const double f = d - i;
    set.fractionCoefficient = (1.0 - f) / (1.0 + f);
    set.fractionEnabled = std::abs(f - 1.0) > 0.0001;
    set.integerDelay = set.fractionEnabled ? i : i + 1;
  }
  else
  {
    set.integerDelay = 0;
    set.fractionEnabled = d > 0.0001;
    set.fractionCoefficient = set.fractionEnabled ? (1.0 - d) / (1.0 + d) : 0.0;
  }

  set.bandCount = 0;
  if (!s.spectralEnabled)
    return;
  for (int i = 0; i < s.bandCount; ++i)
  {
    // Staying below half the rate keeps alpha above zero; at 48000 the ceiling is 23520 Hz.
    const double fc = std::min(std::max(static_cast<double>(s.bands[i].frequency), 10.0), 0.49 * rate);
    const float q = std::max(s.bands[i].q, 0.1f);
    const double w = 2.0 * std::numbers::pi * fc / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    AllPassSection& section = set.bands[set.bandCount++];
    // The numerator mirrors the denominator, so gain stays 1 and only phase changes. With fc at a
    // quarter of the rate and q 0.5, alpha is 1 and the section is practically a two-sample delay.
    section.b0 = section.a2 = (1.0 - alpha) / (1.0 + alpha);
    section.b1 = section.a1 = -2.0 * std::cos(w) / (1.0 + alpha);
    section.b2 = 1.0;
  }
}

void AlignmentCorrector::Reset(double newSampleRate)
{
  sampleRate = UsableRate(newSampleRate);
  for (auto& line : delayLines)
    std::fill(std::begin(line), std::end(line), 0.0f);
  writeIndex = 0;
  sets[0] = CorrectionSet{};
  sets[1] = CorrectionSet{};
  DesignSet(sets[0], settings, sampleRate);
  activeSet = 0;
  fadeRemaining = 0;
}

// Returns false for an unchanged correction, leaving a running fade alone. Otherwise the fade
// lasts 50 ms, 2400 samples at 48000.
bool AlignmentCorrector::SwitchTo(const CorrectionSettings& next)
{
  const CorrectionSettings clean = Sanitized(next);
  if (SameCorrection(clean, settings))
    return false;
  settings = clean;
  const int n = 1 - activeSet;
  DesignSet(sets[n], settings, sampleRate);
  ClearState(sets[n]);
  activeSet = n;
  // Rounded in double (halves away from zero) and bounded so that absurd rates cannot overflow the counter.
  fadeLength = fadeRemaining = static_cast<int32_t>(std::clamp(std::round(0.05 * sampleRate), 1.0, 1073741824.0));
  return true;
}

void AlignmentCorrector::Process(float* const* channels, int numChannels, int numFrames)
{
  if (numFrames <= 0)
    return;
  const int channelCount = channels != nullptr ? std::clamp(numChannels, 0, kMaxChannels) : 0;
  CorrectionSet& active = sets[activeSet];
  CorrectionSet& fading = sets[1 - activeSet];
  // Channels are independent, so each runs through the whole block in turn.
  for (int c = 0; c < channelCount; ++c)
  {
    float* buffer = channels[c];
    if (buffer == nullptr)
      continue;
    float* line = delayLines[c];
    int pos = writeIndex;
    int fade = fadeRemaining;
    for (int t = 0; t < numFrames; ++t)
    {
      const float x = buffer[t];
      // Stored before the sets run, because a delay of 0 reads this very slot and the buffer is
      // then overwritten.
      line[pos] = x;
      float y = RunSet(active, line, pos, c, x);
      if (fade > 0)
      {
        const float yo = RunSet(fading, line, pos, c, x);
        // Falls from 1 to 1 / fadeLength, so the first faded sample is still entirely the old
        // set's.
        const float g = static_cast<float>(fade) / static_cast<float>(fadeLength);
        y = (1.0f - g) * y + g * yo;
        --fade;
      }
      buffer[t] = y;
      pos = (pos + 1) & kRingMask;
    }
  }
  // Advanced once per block, after every channel has started from the same values. Masking
  // numFrames first keeps the sum from overflowing.
  fadeRemaining -= std::min(fadeRemaining, numFrames);
  writeIndex = (writeIndex + (numFrames & kRingMask)) & kRingMask;
}

} // namespace kelvara
