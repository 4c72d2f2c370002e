/*
 * Detects drum onsets sample by sample, measures each hit, and tells bleed from hits by band
 * levels. A band-limited peak drives a fast and a slow envelope; when the fast one stands far
 * enough above the slow one, Process opens a hit and gathers its sums over a window, and FinishHit
 * turns them into dB and moves the position back to the onset. State carries over between Process
 * calls, so a hit may span blocks. ClassifyBleed is a separate pass over a finished list.
 */
#include "HitDetector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace brakkor {

int64_t MsToSamples(double ms, double fs)
{
  const double v = ms * 0.001 * fs;
  // Negated so that NaN also gives 0.
  if (!(v > 0.0)) return 0;
  return int64_t(std::min(v, 3600.0 * std::max(fs, 1.0)));
}

float LevelDb(double v)
{
  const float f = float(v);
  return f > 1e-9f ? 20.0f * std::log10(f) : -180.0f;
}

namespace {
struct FocusBand {
  double highPass, lowPass;  // lowPass 0: none
};
constexpr FocusBand kFocusBands[] = {{40, 0}, {30, 160}, {160, 4000}, {60, 1500}, {6000, 18000}};

// One-pole smoothing coefficient for a time constant: 8 ms at 48 kHz is 384 samples, giving
// exp(-1/384), about 0.9974. A time of zero gives 0, which makes the envelope follow at once.
float Coef(double ms, double fs)
{
  const double samples = ms * 0.001 * fs;
  return samples > 0.0 && std::isfinite(samples) ? float(std::exp(-1.0 / samples)) : 0.0f;
}
}  // namespace

// Second-order Butterworth coefficients, normalised by a0. The cutoff is held to 0.45 of the
// sample rate, below Nyquist, so 6000 Hz at an 8 kHz rate becomes 3600.
HitDetector::Biquad HitDetector::HighPass(double f, double fs)
{
  const double w = 2.0 * std::numbers::pi * std::min(f, 0.45 * fs) / fs;
  const double alpha = std::sin(w) / 1.4142, a0 = 1.0 + alpha, c = std::cos(w);
  Biquad b;
  b.b0 = b.b2 = float((1 + c) / (2 * a0));
  b.b1 = float(-(1 + c) / a0);
  b.a1 = float(-2 * c / a0);
  b.a2 = float((1 - alpha) / a0);
  return b;
}

HitDetector::Biquad HitDetector::LowPass(double f, double fs)
{
  const double w = 2.0 * std::numbers::pi * std::min(f, 0.45 * fs) / fs;
  const double alpha = std::sin(w) / 1.4142, a0 = 1.0 + alpha, c = std::cos(w);
  Biquad b;
  b.b0 = b.b2 = float((1 - c) / (2 * a0));
  b.b1 = float((1 - c) / a0);
  b.a1 = float(-2 * c / a0);
  b.a2 = float((1 - alpha) / a0);
  return b;
}

HitDetector::HitDetector(int channels, double fs, const GroupDetectionSettings& s) : mChannels(std::max(1, channels))
{
  if (!(fs > 0.0) || !std::isfinite(fs)) fs = 48000.0;
  mFastRelease = Coef(s.envelopeRelease, fs);
  mSlowRiseCoef = Coef(s.slowRise, fs);
  mSlowFallCoef = Coef(s.slowFall, fs);
  mFloorLinear = float(std::pow(10.0, s.floor / 20.0));
  mRiseRatio = float(std::pow(10.0, s.sensitivity / 20.0));
  mRetriggerSamples = MsToSamples(s.retrigger, fs);
  mPeakWindowSamples = std::max<int64_t>(1, MsToSamples(s.peakWindow, fs));
  // Not shorter than the peak window, or a hit would close before its peak was fully taken.
  mMeasureWindowSamples = std::max(mPeakWindowSamples, MsToSamples(s.measureWindow, fs));
  mRingLength = std::max<int64_t>(8, int64_t(fs * 0.01));
  mOnsetGap = std::max<int64_t>(4, int64_t(fs * 0.002));
  // Lets a hit trigger on the very first sample.
  mLastTrigger = -(mRetriggerSamples + 1);

  const FocusBand band = s.focus >= 0 && s.focus <= 4 ? kFocusBands[s.focus] : kFocusBands[0];
  mHighPass.assign(size_t(mChannels), HighPass(band.highPass, fs));
  // A cutoff too near Nyquist turns the low-pass off: 18000 Hz is used at 44.1 kHz but not at 32
  // kHz.
  mUseLowPass = band.lowPass > 0.0 && band.lowPass < 0.45 * fs;
  mLowPass.assign(size_t(mChannels), LowPass(band.lowPass > 0.0 ? band.lowPass : 1000.0, fs));
  mBandLow = LowPass(150, fs);
  mBandMidHigh = HighPass(150, fs);
  mBandMidLow = LowPass(2500, fs);
  mBandHigh = HighPass(6000, fs);
  mRing.assign(size_t(mRingLength), 0.0f);
  mScratch.assign(size_t(mRingLength), 0.0f);
}

// Above +100 dB over full scale a sample cannot be audio.
constexpr float kLargestInput = 1e5f;

void HitDetector::Process(const float* const* channels, int64_t frames)
{
  for (int64_t i = 0; i < frames; ++i) {
    // A frame with a non-finite or absurd sample is skipped, as if it had not been there: in a filter or envelope
    // NaN stays for good (and a NaN peak never triggers again), and a huge value takes seconds to decay out of the
    // slow envelope. Time still runs, so later positions stay on the timeline.
    bool usable = true;
    for (int c = 0; c < mChannels; ++c) usable = usable && std::fabs(channels[c][i]) <= kLargestInput;
    if (!usable) {
      // The slot must still be written, or the onset search would find a sample from one ring
      // length ago.
      mRing[size_t(mNow % mRingLength)] = 0.0f;
      ++mNow;
      continue;
    }
    float bandPeak = 0.0f, rawPeak = 0.0f, sum = 0.0f;
    for (int c = 0; c < mChannels; ++c) {
      const float x = channels[c][i];
      float y = mHighPass[size_t(c)].Run(x);
      if (mUseLowPass) y = mLowPass[size_t(c)].Run(y);
      bandPeak = std::max(bandPeak, std::fabs(y));
      rawPeak = std::max(rawPeak, std::fabs(x));
      sum += x;
    }
    mRing[size_t(mNow % mRingLength)] = rawPeak;
    const float mean = sum / float(mChannels);
    const float low = mBandLow.Run(mean);
    const float mid = mBandMidLow.Run(mBandMidHigh.Run(mean));
    const float high = mBandHigh.Run(mean);

    float a = bandPeak;
    // Instant attack, exponential release.
    if (!(a > mFast)) a = mFast * mFastRelease;
    mFast = a;
    const float c = a > mSlow ? mSlowRiseCoef : mSlowFallCoef;
    mSlow = (1.0f - c) * a + c * mSlow;

    // At 6 dB the fast envelope must reach about twice the slow one: from a slow level of 0.01, a
    // jump to 0.5 triggers and one to 0.015 does not.
    if (a > mFloorLinear && a > mSlow * mRiseRatio && mNow - mLastTrigger >= mRetriggerSamples) {
      // Closes a hit still being measured when a new one comes early; it must run before mHit,
      // mScratch and mPreviousTrigger are replaced.
      FinishHit();
      mHit = Hit{};
      mHit.position = mNow;
      mOpen = true;
      mCount = 0;
      mRunningPeak = 0.0f;
      mSumPeak = mSumLow = mSumMid = mSumHigh = 0.0;
      // Unrolls the ring oldest first, so the trigger sample lands at mRingLength - 1.
      for (int64_t j = 0; j < mRingLength; ++j) mScratch[size_t(j)] = mRing[size_t((mNow + 1 + j) % mRingLength)];
      mPreviousTrigger = mLastTrigger;
      mLastTrigger = mNow;
      // Lifts the slow envelope to the hit's level, so that only a further rise, not the same one,
      // can trigger after the retrigger time.
      mSlow = mFast;
    }

    if (mOpen) {
      if (mCount < mPeakWindowSamples) {
        mRunningPeak = std::max(mRunningPeak, rawPeak);
        mSumPeak += double(rawPeak) * rawPeak;
      }
      ++mCount;
      mSumLow += double(low) * low;
      mSumMid += double(mid) * mid;
      mSumHigh += double(high) * high;
      if (mCount >= mMeasureWindowSamples) FinishHit();
    }
    ++mNow;
  }
}

void HitDetector::FinishHit()
{
  if (!mOpen || mCount == 0) return;
  const float p = mRunningPeak;
  const double count = double(mCount);
  mHit.peakDb = LevelDb(p);
  mHit.rmsDb = LevelDb(std::sqrt(mSumPeak / double(std::min(mPeakWindowSamples, mCount))));
  mHit.lowDb = LevelDb(std::sqrt(mSumLow / count));
  mHit.midDb = LevelDb(std::sqrt(mSumMid / count));
  mHit.highDb = LevelDb(std::sqrt(mSumHigh / count));

  // Walks back from the trigger to the earliest sample above 18 % of the peak, crossing quiet
  // stretches of up to mOnsetGap samples, such as those around zero crossings. An onset at index
  // 430 of 480 moves the position 49 samples earlier.
  int64_t onset = mRingLength - 1, gap = 0;
  for (int64_t j = mRingLength - 1; j >= 0; --j) {
    if (mScratch[size_t(j)] > 0.18f * p) {
      onset = j;
      gap = 0;
    } else if (++gap > mOnsetGap) {
      break;
    }
  }
  // Keeps positions strictly ascending, since no hit can land on or before the previous trigger;
  // MoveOverridesToHits searches on that order.
  const int64_t earliest = mPreviousTrigger + std::max<int64_t>(1, mRetriggerSamples / 2);
  mHit.position = std::max(mHit.position - (mRingLength - 1 - onset), earliest);
  mHits.push_back(mHit);
  mOpen = false;
  mCount = 0;
}

void ClassifyBleed(std::vector<Hit>& hits, float threshold)
{
  const size_t n = hits.size();
  if (n <= 3) {
    for (Hit& h : hits) {
      h.bleedDistance = 0.0f;
      h.bleedDetected = false;
    }
    return;
  }
  std::vector<const Hit*> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = &hits[i];
  // The loudest quarter, but at least 3, forms the reference: 40 hits give 10.
  const size_t k = std::max<size_t>(n / 4, 3);
  std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(k), order.end(),
                    [](const Hit* a, const Hit* b) { return a->peakDb > b->peakDb; });
  float reference[3];
  std::vector<float> values(k);
  for (int band = 0; band < 3; ++band) {
    for (size_t i = 0; i < k; ++i) {
      const Hit& h = *order[i];
      // Taken relative to the peak, so a quiet and a loud hit of the same sound compare equal.
      values[i] = (band == 0 ? h.lowDb : band == 1 ? h.midDb : h.highDb) - h.peakDb;
    }
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k / 2), values.end());
    reference[band] = values[k / 2];
  }
  for (Hit& h : hits) {
    const float dLow = (h.lowDb - h.peakDb) - reference[0];
    const float dMid = (h.midDb - h.peakDb) - reference[1];
    const float dHigh = (h.highDb - h.peakDb) - reference[2];
    // Differences of 8, 3 and 12 dB give sqrt(217), about 14.7, which is bleed at a threshold of
    // 9.
    h.bleedDistance = std::sqrt(dMid * dMid + dLow * dLow + dHigh * dHigh);
    h.bleedDetected = h.bleedDistance > threshold;
  }
}

}  // namespace brakkor
