#pragma once
// Insert-mode levelling: the audio is delayed by a 26 ms look-ahead while the hit detector runs on the undelayed
// input; each hit that is not bleed gets a raised-cosine ramp that reaches its gain as the hit leaves the delay line
// and, unless Hold is 500 ms or more, a return ramp to unity. Output and Bypass changes ramp over 5 ms. Also keeps
// the live view's markers and peak histories.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "GroupSettings.h"
#include "HitDetector.h"

namespace brakkor {

class LiveEngine {
public:
  struct GainRamp {
    int64_t start = 0;
    int64_t length = 1;
    float target = 1.0f;
  };
  struct HitMarker {
    int64_t position = 0;  // where the hit leaves the delay line, in processed samples
    float levelDb = -180.0f;
    float gainDb = 0.0f;
    bool bleed = false;
  };
  static constexpr int kMaxRamps = 16;
  static constexpr int kMaxProfiles = 32;
  static constexpr int kHistoryLength = 16384;
  static constexpr int kHistoryWindow = 128;
  static constexpr int kMarkerCount = 256;
  static constexpr int kMaxDetectorChannels = 64;
  static constexpr float kSettingRampMs = 5.0f;  // Output and Bypass changes

  LiveEngine();

  void Reset(double sampleRate, int channels);
  // In place; processes min(channels, given channels) channels. Audio thread.
  void Process(float* const* buffers, int channels, int frames);

  // Written whole by the plug-in before each block; a changed detection record also sets DetectionChanged.
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  void SetDetectionChanged() { mDetectionChanged = true; }

  double SampleRate() const { return mSampleRate; }
  int Channels() const { return mChannels; }
  int64_t LookAhead() const { return mLookAhead; }
  float Gain() const { return mGain; }
  // For the live view: entries are written before their counter moves on.
  int64_t HistoryCount() const { return mHistoryCount.load(std::memory_order_acquire); }
  int64_t MarkerCount() const { return mMarkerCount.load(std::memory_order_acquire); }
  const float* InputHistory() const { return mInputHistory.data(); }
  const float* OutputHistory() const { return mOutputHistory.data(); }
  const HitMarker& Marker(int64_t i) const { return mMarkers[size_t(i % kMarkerCount)]; }

private:
  void RebuildDetector();
  void ScheduleHit(const Hit& hit);
  bool IsBleed(const Hit& hit);

  double mSampleRate = 48000.0;
  int mChannels = 1;
  int64_t mLookAhead = 1;
  int64_t mSampleCounter = 0;
  int64_t mWriteIndex = 0;
  int64_t mDetectorBase = 0;
  std::vector<std::vector<float>> mLines;
  std::vector<float> mSilence;  // stands in for channels the host did not give
  std::unique_ptr<HitDetector> mDetector;
  bool mDetectionChanged = true;
  std::array<GainRamp, kMaxRamps> mRamps{};
  int mRampCount = 0;
  GainRamp mCurrent;
  float mFromGain = 1.0f, mGain = 1.0f;
  bool mRamping = false;
  // Output gain and the share of the levelled signal (0 bypassed), each on its way to the settings' value; the
  // first block after a reset starts at the settings.
  bool mSettingsPrimed = false;
  float mOutGain = 1.0f, mOutGainTarget = 1.0f, mOutGainStep = 0.0f;
  float mWet = 1.0f;
  std::array<std::array<float, 3>, kMaxProfiles> mProfiles{};
  std::array<float, kMaxProfiles> mProfilePeaks{};
  int mProfileCount = 0;
  int64_t mProfileOverwrite = 0;
  // Allocated once for the engine's life so the live view may read them across resets.
  std::vector<float> mInputHistory, mOutputHistory;
  std::atomic<int64_t> mHistoryCount{0};
  std::atomic<int64_t> mMarkerCount{0};
  float mWindowInput = 0.0f, mWindowOutput = 0.0f;
  int mWindowSamples = 0;
  std::array<HitMarker, kMarkerCount> mMarkers{};
};

// How the view model and editor reach the insert-mode settings and the live engine without the plug-in class.
struct RealtimeLink {
  virtual ~RealtimeLink() = default;
  virtual GroupLevelSettings GetLevelSettings() const = 0;
  virtual GroupDetectionSettings GetDetectionSettings() const = 0;
  virtual void SetLevelSettings(const GroupLevelSettings& settings) = 0;
  virtual void SetDetectionSettings(const GroupDetectionSettings& settings) = 0;
  virtual const LiveEngine& GetLiveEngine() const = 0;
};

}  // namespace brakkor
