#pragma once
// The loudness-matching plug-in: a Send instance at the start of a chain and a Receive instance at its end meet in
// the link block; the receiver brings the chain's output loudness to the sender's input loudness. The host stores
// the kit's parameter block alone.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "AutoPairing.h"
#include "ChainLatency.h"
#include "DisplayState.h"
#include "LinkClient.h"
#include "kit/core/Plugin.h"
#include "kit/core/RatePace.h"

namespace iplug::igraphics {
class IGraphics;
}

class KVFerrowin final : public iplug::Plugin {
public:
  enum EParams { kMode, kLinkChannel, kMeasure, kResponse, kRange, kMatch, kChain, kNumParams };

  explicit KVFerrowin(const iplug::InstanceInfo& info);
  ~KVFerrowin() override;

  static iplug::Config MakeConfig();

  void OnReset() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override;

  // Idle work, also for tests: the track-name token, pairing of a receiver on Auto, and the display snapshot.
  void UpdateNameToken();
  // The name of the host's track the instance sits on; empty when the host gives none.
  std::string HostTrackName() const;
  void UpdateAutoPairing(int64_t now);
  ferrowin::DisplayState MakeDisplayState(int64_t now) const;
  // Shows the control groups of the current page in the editor (the open one when none is given).
  void UpdatePages(iplug::igraphics::IGraphics* graphics = nullptr);
  void ToggleSettings();

  bool IsReceive() const { return int(GetParam(kMode)->Value()) == 1; }
  int LinkChannelParam() const { return std::clamp(int(GetParam(kLinkChannel)->Value()), 0, ferrowin::kNumChannels); }
  int MeasureParam() const;

  int64_t InstanceId() const { return instanceId; }
  uint64_t GetNameToken() const { return nameToken.load(std::memory_order_relaxed); }
  const ferrowin::AutoPairing& Pairing() const { return pairing; }
  const ferrowin::LinkClient& Engine() const { return engine; }
  bool SettingsOpen() const { return settingsOpen; }

private:
  void DeclareParams();

  const int64_t instanceId;
  const ferrowin::LinkHold linkHold;
  ferrowin::LinkBlock* const block;
  ferrowin::LinkClient engine;
  ferrowin::AutoPairing pairing;
  ferrowin::ChainLatency latency;
  int32_t latencyChannel = -1;
  double lastLatencyTime = -10.0;
  std::atomic<uint64_t> nameToken{0};
  double lastNameTime = -10.0, lastPairingTime = -10.0;

  // Published by ProcessBlock for the user-interface thread.
  std::atomic<double> sentMomentaryLufs{ferrowin::kNoLoudness}, sentShortTermLufs{ferrowin::kNoLoudness},
      sentIntegratedLufs{ferrowin::kNoLoudness};
  std::atomic<int32_t> publishedChannel{-1};
  std::atomic<bool> publishedBusy{false};
  std::atomic<double> chainLufs{ferrowin::kNoLoudness}, outputLufs{ferrowin::kNoLoudness};
  std::atomic<double> gainDb{0.0};
  std::atomic<bool> atRangeLimit{false}, audioLinked{false};
  std::atomic<int64_t> lastEngineUpdateMs{0};

  iplug::RatePace displayPace{1.0 / 30.0};
  bool settingsOpen = false;
};
