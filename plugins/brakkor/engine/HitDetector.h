#pragma once
// Finds drum hits in one or more channels and measures each: onset, peak and RMS level, and the levels of three
// bands of the channel mean. The live engine feeds it block by block; the group analysis runs it over whole tracks.
#include <cstdint>
#include <vector>

#include "GroupSettings.h"

namespace brakkor {

struct Hit {
  int64_t position = 0;
  float peakDb = -180.0f;
  float rmsDb = -180.0f;
  float lowDb = -180.0f;
  float midDb = -180.0f;
  float highDb = -180.0f;
  float bleedDistance = 0.0f;
  bool bleedDetected = false;
  // Merged from the user's override of this position.
  float manualLevel = 0.0f;
  bool active = true;
  int32_t bleedOverride = -1;      // -1 automatic, 0 forced hit, 1 forced bleed
  float levellingOverride = -2.0f; // below -1: the group's levelling applies

  bool CountsAsBleed() const { return bleedOverride == 1 || (bleedOverride < 0 && bleedDetected); }
};

// Milliseconds to samples, truncated; NaN, negative and oversized values are kept within 0 .. one hour at fs.
int64_t MsToSamples(double ms, double fs);
// 20·log10(v) in single precision, -180 at or below 1e-9.
float LevelDb(double v);

class HitDetector {
public:
  HitDetector(int channels, double sampleRate, const GroupDetectionSettings& settings);

  // Runs over `frames` frames of every channel; finished hits are appended to Hits(). A frame holding a sample that is
  // not finite or lies beyond +100 dBFS is skipped: it changes no filter, envelope or open hit.
  void Process(const float* const* channels, int64_t frames);
  // Closes the open hit, if any, and appends it.
  void FinishHit();

  std::vector<Hit>& Hits() { return mHits; }
  int Channels() const { return mChannels; }

private:
  struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
    float Run(float x)
    {
      const float y = b0 * x + s1;
      s1 = b1 * x - a1 * y + s2;
      s2 = b2 * x - a2 * y;
      return y;
    }
  };
  static Biquad HighPass(double f, double fs);
  static Biquad LowPass(double f, double fs);

  int mChannels;
  float mFastRelease, mSlowRiseCoef, mSlowFallCoef, mFloorLinear, mRiseRatio;
  int64_t mRetriggerSamples, mPeakWindowSamples, mMeasureWindowSamples, mRingLength, mOnsetGap;
  std::vector<Biquad> mHighPass, mLowPass;
  bool mUseLowPass = false;
  Biquad mBandLow, mBandMidHigh, mBandMidLow, mBandHigh;
  std::vector<float> mRing, mScratch;
  float mFast = 0.0f, mSlow = 0.0f;
  int64_t mNow = 0;
  int64_t mLastTrigger, mPreviousTrigger = 0;

  bool mOpen = false;
  Hit mHit;
  int64_t mCount = 0;
  float mRunningPeak = 0.0f;
  double mSumPeak = 0, mSumLow = 0, mSumMid = 0, mSumHigh = 0;
  std::vector<Hit> mHits;
};

// Marks bleed by each hit's band-profile distance from the median profile of the loudest hits.
void ClassifyBleed(std::vector<Hit>& hits, float threshold);

}  // namespace brakkor
