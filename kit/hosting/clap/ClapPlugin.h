/*
 * Declares the CLAP side of HostedPlugin: the overrides turn the host's generic steps into calls
 * on mPlugin, and the static functions take the plug-in's calls in the other direction. Extension
 * pointers that stay null mean the plug-in lacks the feature, and the methods then answer with a
 * default or an error. What the two directions share are the request flags, the event lists and
 * the watched descriptors.
 */
#pragma once
// A CLAP plug-in instance with the host extensions thread-check, latency, params, state, log, track-info, tail and
// timer-support. Lifecycle: init, activate, start_processing / process / stop_processing on the audio thread,
// deactivate, destroy.
#include <atomic>
#include <memory>

#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/process.h>

#include "kit/clap/ClapAbiExtras.h"

#include "ClapModule.h"
#include "HostedPlugin.h"

namespace kvhost::clap {

class ClapPlugin final : public HostedPlugin {
public:
  ClapPlugin(std::shared_ptr<ClapModule> module, const PluginInfo& info);
  ~ClapPlugin() override;

  // Counts the main port only, which is port 0; further ports get spare buffers and do not show up
  // here.
  int NumInputChannels() const override { return mInChannels.empty() ? 0 : mInChannels[0]; }
  int NumOutputChannels() const override { return mOutChannels.empty() ? 0 : mOutChannels[0]; }
  std::vector<ParamInfo> Params() override;
  std::string DoOpenEditor(unsigned long x11Window, double hostScale, int& width, int& height) override;
  void CloseEditor() override;
  bool RestartPending() const override { return mRestartRequested.load(); }
  bool HasEditor() override;

private:
  // One cached parameter. A change's index selects the slot, while the plug-in itself is addressed
  // by id and cookie.
  struct ParamSlot {
    clap_id id;
    void* cookie;
    double minValue, maxValue;
    bool stepped;
  };

  double ToNative(const ParamChange& change) override;
  void DoActivate(const ProcessSetup& setup) override;
  void DoDeactivate() override;
  bool StartProcessing() override;
  bool ProcessBlock(const Block& block) override;
  void StopProcessing() override;
  void DeliverNow(std::span<const NativeChange> changes) override;
  int QueryLatency() override;
  uint32_t QueryTail() override;
  std::vector<std::vector<uint8_t>> DoSaveState() override;
  void DoLoadState(const std::vector<std::vector<uint8_t>>& parts) override;
  // With processing true, restarts and flushes are put off and edits stay where they are.
  void HandleRequests(bool processing) override;
  void HandlePausedRequests() override;
  void DoSetTrackInfo() override;
  void MoveEditsToRecord();
  void PollFds();

  void ReadPorts();
  void DoSelectChannels(int inputs, int outputs) override;
  void ReadParams();
  void FillInputEvents(std::span<const NativeChange> changes);
  void CheckMainThread(const char* call);

  // Host callbacks; host_data is the instance.
  static ClapPlugin& From(const clap_host_t* host)
  {
    // Goes back through HostedPlugin*, the type host_data was set from, before the downcast.
    return static_cast<ClapPlugin&>(*static_cast<HostedPlugin*>(host->host_data));
  }
  static const void* GetExtension(const clap_host_t* host, const char* id);
  static void RequestRestart(const clap_host_t* host);
  static void RequestProcess(const clap_host_t* host);
  static void RequestCallback(const clap_host_t* host);

  // Keeps the module loaded for as long as this instance exists.
  std::shared_ptr<ClapModule> mModule;
  std::string mHostName;  // what mHost.name points to
  // The plug-in holds a pointer to this struct for its whole life, so the object must not move.
  clap_host_t mHost{};
  const clap_plugin_t* mPlugin = nullptr;
  const clap_plugin_params_t* mParamsExt = nullptr;
  const clap_plugin_state_t* mStateExt = nullptr;
  const clap_plugin_latency_t* mLatencyExt = nullptr;
  const iplug::clapabi::PluginTail* mTailExt = nullptr;
  // May be filled late, on a timer's first firing, if the plug-in registered the timer during
  // init.
  const clap_plugin_timer_support_t* mTimerExt = nullptr;
  const iplug::clapabi::PluginTrackInfo* mTrackInfoExt = nullptr;
  const clap_plugin_audio_ports_t* mPortsExt = nullptr;

  // Looked up on demand; not null whenever mGuiOpen is true, which CloseEditor relies on.
  const clap_plugin_gui_t* mGuiExt = nullptr;
  bool mGuiOpen = false;
  struct WatchedFd {
    int fd;
    uint32_t flags;
  };
  std::vector<WatchedFd> mFds;  // posix-fd-support, served on the main thread

  std::vector<int> mInChannels, mOutChannels;  // per audio port
  // Same order as the channel lists; DoActivate reads the 64-bit support from them.
  std::vector<uint32_t> mInPortFlags, mOutPortFlags;
  std::vector<ParamSlot> mParamSlots;
  bool mInActivate = false;

  // Atomic because the plug-in may raise them off the main thread; HandleRequests clears each with
  // exchange, so no request is served twice.
  std::atomic<bool> mRestartRequested{false}, mCallbackRequested{false}, mFlushRequested{false};

  // Processing, sized in DoActivate.
  std::vector<clap_event_param_value_t> mInEvents;   // capacity fixed
  std::vector<HostRecord::Edit> mOutEdits;           // gestures and values, moved to the record after the render
  clap_input_events_t mInList{};
  clap_output_events_t mOutList{};
  clap_event_transport_t mTransport{};
  std::vector<clap_audio_buffer_t> mInBuffers, mOutBuffers;
  std::vector<std::vector<double>> mSpare;  // extra ports; 32-bit processing reads them as floats
  // Pointers into mSpare, one per channel. mInBuffers and mOutBuffers point into this array, so
  // the three are rebuilt together in DoActivate.
  std::vector<double*> mSparePtrs;
};

}  // namespace kvhost::clap
