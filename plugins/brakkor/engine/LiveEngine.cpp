/*
 * Levels drum hits in a running stream by delaying the audio while a detector looks ahead. Each
 * Process call first runs the detector on the undelayed input, lets ScheduleHit turn finished hits
 * into markers and gain ramps on the delayed timeline, then writes the delayed samples back in
 * place with the gain applied. mSampleCounter is the clock that ramps and markers share, and
 * mDetectorBase maps detector positions onto it. Reset must come first; until then Process does
 * nothing.
 */
#include "LiveEngine.h"

#include "HitGain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brakkor {

LiveEngine::LiveEngine() : mInputHistory(kHistoryLength, 0.0f), mOutputHistory(kHistoryLength, 0.0f) {}

void LiveEngine::Reset(double sampleRate, int channels)
{
  mSampleRate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : 48000.0;
  mChannels = std::clamp(channels, 1, kMaxDetectorChannels);
  // With the default 25 ms measuring window, a 26 ms delay leaves about 1 ms between a hit's close
  // and its output when onset and trigger coincide.
  mLookAhead = std::max<int64_t>(1, int64_t(mSampleRate * 0.026));
  mLines.assign(size_t(mChannels), std::vector<float>(size_t(mLookAhead + 1), 0.0f));
  mSilence.assign(4096, 0.0f);
  mWriteIndex = 0;
  std::fill(mInputHistory.begin(), mInputHistory.end(), 0.0f);
  std::fill(mOutputHistory.begin(), mOutputHistory.end(), 0.0f);
  mHistoryCount.store(0, std::memory_order_release);
  mMarkerCount.store(0, std::memory_order_release);
  mWindowInput = mWindowOutput = 0.0f;
  mWindowSamples = 0;
  mProfileCount = 0;
  mProfileOverwrite = 0;
  mSampleCounter = 0;
  mGain = mFromGain = 1.0f;
  mRamping = false;
  // Makes the next block take Output and Bypass as they stand, with no ramp from old values.
  mSettingsPrimed = false;
  mRampCount = 0;
  mDetectorBase = 0;
  RebuildDetector();
}

void LiveEngine::RebuildDetector()
{
  auto detector = std::make_unique<HitDetector>(mChannels, mSampleRate, detection);
  // Process clears this list after each block, which keeps the capacity, so up to 64 hits per
  // block append without allocating.
  detector->Hits().reserve(64);
  mDetector = std::move(detector);
  // A new detector counts from 0, so its positions need the present clock as their base.
  mDetectorBase = mSampleCounter;
  mDetectionChanged = false;
}

void LiveEngine::Process(float* const* buffers, int channels, int frames)
{
  if (frames < 1 || mLines.empty()) return;
  if (mDetectionChanged) RebuildDetector();
  const int k = std::min(mChannels, channels);

  // The detector reads mChannels inputs; channels the host did not give read as silence.
  if (k == mChannels) {
    // Must run before the output loop, which overwrites buffers in place.
    mDetector->Process(buffers, frames);
  } else {
    std::array<const float*, kMaxDetectorChannels> ptrs{};
    for (int done = 0; done < frames;) {
      // A chunk is no longer than mSilence, which stands in for each missing channel.
      const int n = std::min(frames - done, int(mSilence.size()));
      for (int c = 0; c < mChannels && c < kMaxDetectorChannels; ++c)
        ptrs[size_t(c)] = c < k ? buffers[c] + done : mSilence.data();
      mDetector->Process(ptrs.data(), n);
      done += n;
    }
  }
  // Scheduled before any sample of this block goes out, so a ramp can start within it.
  for (const Hit& h : mDetector->Hits()) ScheduleHit(h);
  mDetector->Hits().clear();

  // Output and Bypass move over a short linear ramp: a step in one sample would click.
  const float outGain = std::pow(10.0f, 0.05f * level.output);
  const float wet = level.bypass ? 0.0f : 1.0f;
  const float rampStep = 1.0f / float(std::max<int64_t>(1, MsToSamples(kSettingRampMs, mSampleRate)));
  if (!mSettingsPrimed) {
    mOutGain = mOutGainTarget = outGain;
    mWet = wet;
    mSettingsPrimed = true;
  }
  // The step is taken from the present gain, so a change in mid-ramp bends the ramp instead of
  // jumping and still takes kSettingRampMs.
  if (outGain != mOutGainTarget) {
    mOutGainTarget = outGain;
    mOutGainStep = (outGain - mOutGain) * rampStep;
  }
  const int64_t lineLength = mLookAhead + 1;
  for (int i = 0; i < frames; ++i) {
    if (mRampCount > 0 && mRamps[0].start <= mSampleCounter) {
      mCurrent = mRamps[0];
      // Starting from the gain in force keeps an interrupted ramp free of a jump.
      mFromGain = mGain;
      mRamping = true;
      std::move(mRamps.begin() + 1, mRamps.begin() + mRampCount, mRamps.begin());
      --mRampCount;
    }
    if (mRamping) {
      const int64_t d = mSampleCounter - mCurrent.start;
      // Using d + 1 puts the target on the ramp's last sample: with a length of 48, d = 23 is
      // halfway and d = 47 is the target.
      if (d < mCurrent.length - 1) {
        const float x = float(d + 1) / float(mCurrent.length);
        mGain = mFromGain + (mCurrent.target - mFromGain) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * x));
      } else {
        mGain = mCurrent.target;
        mRamping = false;
      }
    }
    if (mOutGain != mOutGainTarget)
      mOutGain = std::fabs(mOutGainTarget - mOutGain) <= std::fabs(mOutGainStep) ? mOutGainTarget
                                                                                : mOutGain + mOutGainStep;
    if (mWet != wet) mWet = wet > mWet ? std::min(wet, mWet + rampStep) : std::max(wet, mWet - rampStep);
    // Bypass passes the delayed input without the hit gain and without the output gain.
    const float factor = mWet * mGain * mOutGain + (1.0f - mWet);
    // The slot after the write position is the oldest: with a line length of 4, writing slot 0 and
    // reading slot 1 gives a delay of 3, which is mLookAhead.
    const int64_t readIndex = (mWriteIndex + 1) % lineLength;
    float inPeak = 0.0f, outPeak = 0.0f;
    for (int j = 0; j < k; ++j) {
      std::vector<float>& line = mLines[size_t(j)];
      line[size_t(mWriteIndex)] = buffers[j][i];
      const float y = line[size_t(readIndex)];
      const float out = y * factor;
      buffers[j][i] = out;
      inPeak = std::max(inPeak, std::fabs(y));
      outPeak = std::max(outPeak, std::fabs(out));
    }
    mWriteIndex = readIndex;
    mWindowInput = std::max(mWindowInput, inPeak);
    mWindowOutput = std::max(mWindowOutput, outPeak);
    if (++mWindowSamples == kHistoryWindow) {
      const int64_t count = mHistoryCount.load(std::memory_order_relaxed);
      mInputHistory[size_t(count % kHistoryLength)] = mWindowInput;
      mOutputHistory[size_t(count % kHistoryLength)] = mWindowOutput;
      // Released after both slots are written, so a reader that acquires the new count sees their
      // values.
      mHistoryCount.store(count + 1, std::memory_order_release);
      mWindowInput = mWindowOutput = 0.0f;
      mWindowSamples = 0;
    }
    ++mSampleCounter;
  }
}

void LiveEngine::ScheduleHit(const Hit& h)
{
  const int64_t p = h.position + mDetectorBase;
  const bool bleed = IsBleed(h);
  const float L = level.measure == 1 ? h.rmsDb : h.peakDb;
  float gainDb = 0.0f;
  // Bleed schedules no ramp, so its marker shows the gain in force now; the floor avoids the
  // logarithm of 0.
  if (bleed)
    gainDb = mGain <= 1e-9f ? -180.0f : 20.0f * std::log10(mGain);
  else if (h.active)
    gainDb = HitGainDb(level, L, h.levellingOverride, h.manualLevel);
  const int64_t outPos = p + mLookAhead;
  const int64_t m = mMarkerCount.load(std::memory_order_relaxed);
  mMarkers[size_t(m % kMarkerCount)] = {outPos, L, gainDb, bleed};
  mMarkerCount.store(m + 1, std::memory_order_release);
  if (bleed) return;

  const int64_t fadeSamples = std::max<int64_t>(1, MsToSamples(level.fade, mSampleRate));
  // Not before the present sample, so a late hit gets a shorter ramp. Queued ramps that start here
  // or later, such as an earlier hit's recovery, are dropped next, so the new hit takes over.
  const int64_t rampStart = std::max(mSampleCounter, outPos - fadeSamples);
  while (mRampCount > 0 && mRamps[size_t(mRampCount - 1)].start >= rampStart) --mRampCount;
  if (mRampCount < kMaxRamps)
    mRamps[size_t(mRampCount++)] = {rampStart, std::max<int64_t>(1, outPos - rampStart),
                                    std::pow(10.0f, 0.05f * gainDb)};
  // A hold of 500 ms or more queues no recovery, so the gain stays until the next hit's ramp.
  if (level.hold < 500.0f && mRampCount < kMaxRamps)
    mRamps[size_t(mRampCount++)] = {outPos + MsToSamples(std::max(level.hold, 0.0f), mSampleRate),
                                    std::max<int64_t>(1, MsToSamples(std::max(level.recovery, 1.0f), mSampleRate)),
                                    1.0f};
}

// Judges a hit by its band levels relative to its peak, against the hits accepted so far, and
// stores it if it passes. The first four after a Reset pass unjudged. Bleed is not stored, so it
// cannot shift the reference.
bool LiveEngine::IsBleed(const Hit& h)
{
  const std::array<float, 3> profile = {h.lowDb - h.peakDb, h.midDb - h.peakDb, h.highDb - h.peakDb};
  if (mProfileCount >= 4) {
    std::array<int, kMaxProfiles> order{};
    for (int i = 0; i < mProfileCount; ++i) order[size_t(i)] = i;
    std::sort(order.begin(), order.begin() + mProfileCount,
              [this](int a, int b) { return mProfilePeaks[size_t(a)] > mProfilePeaks[size_t(b)]; });
    // The louder half, but at least 3: 4 stored profiles give 3, and 10 give 5.
    const int m = std::max(3, mProfileCount / 2);
    float distance2 = 0.0f;
    for (size_t c = 0; c < 3; ++c) {
      std::array<float, kMaxProfiles> values{};
      for (int i = 0; i < m; ++i) values[size_t(i)] = mProfiles[size_t(order[size_t(i)])][c];
      // A median for each band, so one odd profile has little pull.
      std::nth_element(values.begin(), values.begin() + m / 2, values.begin() + m);
      const float d = profile[c] - values[size_t(m / 2)];
      distance2 += d * d;
    }
    if (std::sqrt(distance2) > detection.bleedThreshold) return true;
  }
  // Fills the free slots first, then replaces the oldest profile.
  const size_t slot = mProfileCount < kMaxProfiles ? size_t(mProfileCount++) : size_t(mProfileOverwrite++ % kMaxProfiles);
  mProfiles[slot] = profile;
  mProfilePeaks[slot] = h.peakDb;
  return false;
}

}  // namespace brakkor
