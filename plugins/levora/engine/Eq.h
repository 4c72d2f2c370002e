#pragma once
// The UNMASK EQ of one instance: its state record, copied whole between editor, engine, registry and text state,
// and the audio-thread processor with its three modes (zero latency, 2x oversampled, linear phase), the bypass
// crossfade, band listening and the dynamic cut of each band keyed by its own or another track's band levels.
#include <atomic>
#include <complex>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "shared/Fft.h"

namespace levora::eq {

enum BandType : int32_t { kBell = 0, kHighPass = 1, kLowPass = 2, kLowShelf = 3, kHighShelf = 4 };
constexpr int kBandCount = 8;
constexpr int kModeLatency[3] = {0, 31, 3072};

struct Band {
  bool used = false;
  bool active = true;
  int32_t type = kBell;
  float frequencyHz = 1000.0f;
  float gainDb = 0.0f;
  float q = 0.71f;
  bool dynamic = false;
  int32_t sourceSlot = -1;
  float rangeDb = -3.0f;
  bool autoThreshold = true;
  float thresholdDb = -40.0f;
  bool autoAttack = true;
  float attackMs = 15.0f;
  bool autoRelease = true;
  float releaseMs = 150.0f;
  bool unmask = false;

  bool HasGain() const { return type == kBell || type == kLowShelf || type == kHighShelf; }
  // The deepest or highest level the band reaches: gain plus range for a dynamic band, 0 for the cuts.
  float PeakGainDb() const;
  // Band-panel fields: 5 gain, 7 range, 8..10 threshold, attack, release apply only where they mean something.
  bool IsFieldActive(int field) const;
  // Cuts have no dynamics; switching on a nearly flat range takes the frequency's default cut.
  void SetDynamic(bool on);
  bool operator==(const Band&) const = default;
};

struct State {
  int32_t mode = 0;
  float amount = 1.0f;
  int32_t listenBand = -1;
  Band bands[kBandCount];
  // The first used unmask band keyed by the slot; -1 when none.
  int BandForSource(int slot) const;
  // The first band not used; -1 when all eight are.
  int FirstFreeBand() const;
  bool operator==(const State&) const = default;
};
static_assert(std::is_trivially_copyable_v<State>);
static_assert(sizeof(Band) == 60 && sizeof(State) == 492);

// Every state entering an engine passes this: fields forced into their legal ranges.
State ClampState(const State& state);
bool BandCounts(const Band& b);  // used and active
float DefaultAttackMs(float frequencyHz);
float DefaultReleaseMs(float frequencyHz);
float DefaultRangeDb(float frequencyHz);
// Linear magnitude of a band's analogue prototype at f; 1 for a band that does not count.
double BandMagnitude(const Band& band, double frequencyHz, double extraGainDb);

// One band at one extra gain, set up once for a whole curve of frequencies (what BandMagnitude gives at each).
class BandResponse {
public:
  BandResponse(const Band& band, double extraGainDb);
  double Magnitude(double frequencyHz) const;
  // 20 log10 of the magnitude, -180 dB at the least.
  double Db(double frequencyHz) const;

private:
  double SquaredMagnitude(double frequencyHz) const;
  bool flat = true;
  int32_t type = kBell;
  double f0 = 1000.0, invQ = 1.0, A = 1.0, sA = 1.0;
};

class Processor {
public:
  Processor();
  void Prepare(double sampleRate);
  void Reset();
  // Publisher side (never the audio thread): spins on the hand-off lock.
  void Publish(const State& state);
  // Audio thread. ownLevels: the track's 28 live band levels or null; sourceLevels: per band the side-chain source's
  // 28 levels, null without fresh data.
  void Process(float* const* channels, int channelCount, int frames, const float* ownLevels,
               const float* const* sourceLevels);
  void SetBypass(bool on) { bypass = on; }

  // Display values of the last block, per band.
  float currentChangeDb[kBandCount] = {};
  float averageChangeDb[kBandCount] = {};
  float thresholdDb[kBandCount] = {};
  float releaseMs[kBandCount] = {};
  const State& Current() const { return current; }
  void ComputeDynamics(int frames, const float* ownLevels, const float* const* sourceLevels);
  float DynamicGainDb(int band) const { return dynamicGain[band]; }

private:
  static constexpr int kChunk = 32;
  static constexpr int kTaps = 63;
  static constexpr int kFftSize = 4096;
  static constexpr int kHalf = 2048;
  struct Detector {
    float reduction = 0, slow = -200, fast = -120, medium = -120, excursion = 3, average = 0;
  };

  void Update();
  void ProcessZeroLatency(float* const* ch, int n, int frames, double rate);
  void ProcessOversampled(float* const* ch, int n, int frames);
  void ProcessLinearPhase(float* const* ch, int n, int frames);
  void DesignLinearPhaseKernel();

  bool bypass = false;
  float dryMix = 0.0f;
  float listenState[2][2] = {};
  int32_t listenInEffect = -1;
  double sampleRate = 48000.0;
  State current;
  State handoff;
  std::atomic<int32_t> handoffLock{0};
  std::atomic<uint32_t> handoffVersion{0};
  uint32_t appliedVersion = 0;
  float filterState[2][kBandCount][2] = {};
  Detector detectors[kBandCount];
  float dynamicGain[kBandCount] = {};
  // oversampling
  float taps[kTaps] = {};
  float interpHistory[2][2 * kTaps] = {};
  float decimHistory[2][2 * kTaps] = {};
  int32_t interpIndex = 0;
  int32_t decimIndex = 0;
  // linear phase
  kelvara::Fft fft{kFftSize};
  std::vector<std::complex<float>> lpInput, lpOutput, lpTail, lpWork, lpKernel;
  std::vector<double> magnitude;
  int32_t lpPosition = 0;
  float kernelGains[kBandCount] = {};
  bool redesign = true;
  // dry delay
  std::vector<float> dryRing[2];
  int32_t dryPosition = 0;
};

}  // namespace levora::eq
