#pragma once
// The comparison engine: four chains of eight hosted plug-ins, each delayed to the slowest chain, matched in
// loudness to the dry input, and heard one at a time or mixed. The audio thread holds the engine lock (tried, never
// waited for) for a whole host block; the UI thread takes it only to exchange plug-in pointers and to prepare.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosting/HostedPlugin.h"
#include "shared/LoudnessMeter.h"

namespace pc {

constexpr int kNumChains = 4;
constexpr int kSlotsPerChain = 8;

struct PluginSlot {
  std::shared_ptr<HostedPlugin> plugin;
  PluginRef ref;
  std::atomic<bool> bypass{false};
  std::string error;           // why an occupied slot's plug-in is not running
  std::vector<uint8_t> state;  // kept for a slot whose plug-in is not running
};

struct SlotInfo {
  PluginRef ref;
  bool loaded = false;
  bool bypass = false;
  std::string error;
};

struct ChainEntry {
  int32_t chain = 0;
  int32_t slot = 0;
  PluginRef ref;
  bool bypass = false;
  std::vector<uint8_t> state;
};

// The parameters as one block sees them.
struct EngineSettings {
  int32_t mode = 0;  // 0 chain compare, 1 rack
  int32_t chain = 0;
  double trimDb[kNumChains] = {0, 0, 0, 0};
  bool match[kNumChains] = {false, false, false, false};
  double dryWet[kNumChains] = {1, 1, 1, 1};
  bool rack[kNumChains] = {true, false, false, false};
  bool chainBypass[kNumChains] = {false, false, false, false};
  int32_t measure = 0;  // 0 momentary, 1 short-term, 2 integrated
  double responseSeconds = 0.05;
  double rangeDb = 24.0;
};

class ChainEngine {
public:
  explicit ChainEngine(Loader loader);
  ~ChainEngine();
  ChainEngine(const ChainEngine&) = delete;
  ChainEngine& operator=(const ChainEngine&) = delete;

  // Called on the UI thread just before a slot's plug-in is exchanged (its editor window closes there).
  std::function<void(int chain, int slot)> onSlotChanging;

  // ---- Processing ----------------------------------------------------------------------------------------------
  // UI or host thread; waits for the lock. Re-activates every hosted plug-in.
  void Prepare(double sampleRate, int maxBlockSize, int channels);
  // Audio thread; in and out may be the same buffers. Passes the block unchanged while unprepared or locked.
  void ProcessBlock(double** in, double** out, int channels, int frames, const EngineSettings& settings,
                    const TransportInfo& transport);

  // ---- Slots (UI thread) ---------------------------------------------------------------------------------------
  std::shared_ptr<HostedPlugin> ExchangePlugin(int chain, int slot, std::shared_ptr<HostedPlugin> plugin);
  // The error text, empty when the plug-in runs.
  std::string LoadPlugin(int chain, int slot, const PluginRef& ref, const std::vector<uint8_t>* state, bool bypass);
  void ClearSlot(int chain, int slot);
  void ClearAll();
  void CopyChain(int from, int to);
  void SwapSlots(int chainA, int slotA, int chainB, int slotB);
  int32_t SetSlotBypass(int chain, int slot, bool bypass);
  SlotInfo GetSlotInfo(int chain, int slot) const;
  std::shared_ptr<HostedPlugin> GetSlotPlugin(int chain, int slot) const;
  std::vector<ChainEntry> CollectEntries();
  void LoadEntries(const std::vector<ChainEntry>& entries);
  // The compensation latency in samples after recomputing every chain's delay.
  int32_t UpdateLatencies();
  // Per idle tick: the plug-ins' main-thread work; true when the compensation changed.
  bool Idle();
  void RequestMeterReset() { meterResetRequest.store(true); }

  // ---- Read-outs (any thread) ----------------------------------------------------------------------------------
  double SampleRate() const { return sampleRate; }
  int32_t MaxBlockSize() const { return maxBlockSize; }
  int32_t Channels() const { return channels; }
  int32_t Latency() const { return latency; }
  int32_t ChainDelay(int chain) const { return chainDelay[chain].load(); }
  int32_t DryDelay() const { return dryDelay.load(); }
  float InputLoudness() const { return inputLoudness.load(std::memory_order_relaxed); }
  float ChainLoudness(int chain) const { return chainLoudness[chain].load(std::memory_order_relaxed); }
  float MatchGainDb(int chain) const { return matchGainDb[chain].load(std::memory_order_relaxed); }

  // Mean square of a meter under a measure (0 momentary, 1 short-term, 2 integrated).
  static double MeanSquare(const kelvara::LoudnessMeter& meter, int measure);

private:
  void Render(int channels, int len, const EngineSettings& settings, const TransportInfo& transport);
  // Feeds up to five meters, each its own channels; their filters run side by side.
  static void FeedMeters(kelvara::LoudnessMeter* const* meters, const float* const (*channels)[2], int count,
                         int numChannels, int len);
  void UpdateMatch(const EngineSettings& settings, int measure, int len);
  void WriteReadouts(int measure);
  void RestartIntegration();
  int32_t ComputeLatencies();
  int32_t DelayCap() const;
  static bool ValidSlot(int chain, int slot);
  PluginSlot& Slot(int chain, int slot) { return slots[chain][slot]; }

  Loader loader;
  PluginSlot slots[kNumChains][kSlotsPerChain];
  std::mutex lock;
  double sampleRate = 0.0;
  int32_t maxBlockSize = 0;
  int32_t channels = 2;
  std::vector<float> chainBuffers[kNumChains][2];
  std::vector<float> inputBuffers[2];
  std::vector<float> chainRings[kNumChains][2];
  int32_t chainRingPos[kNumChains] = {0, 0, 0, 0};
  std::atomic<int32_t> chainDelay[kNumChains] = {0, 0, 0, 0};
  int32_t ringSize = 0;
  int32_t latency = 0;
  std::atomic<bool> latencyDirty{false};
  std::vector<float> dryRings[2];
  int32_t dryRingPos = 0;
  std::atomic<int32_t> dryDelay{0};
  float selectGain[kNumChains] = {1, 0, 0, 0};
  float wetGain[kNumChains] = {1, 1, 1, 1};
  float dryGain[kNumChains] = {0, 0, 0, 0};
  float selectStep = 0.001f;
  float gainCoef = 0.001f;
  kelvara::LoudnessMeter inputMeter;
  kelvara::LoudnessMeter chainMeters[kNumChains];
  kelvara::LoudnessMeter outputMeters[kNumChains];
  double matchDb[kNumChains] = {0, 0, 0, 0};
  bool wasPlaying = false;
  std::atomic<bool> meterResetRequest{false};
  std::atomic<float> inputLoudness{-100.f};
  std::atomic<float> chainLoudness[kNumChains] = {-100.f, -100.f, -100.f, -100.f};
  std::atomic<float> matchGainDb[kNumChains] = {0.f, 0.f, 0.f, 0.f};
};

}  // namespace pc
