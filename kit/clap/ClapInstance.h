#pragma once
// One CLAP plug-in instance: the clap_plugin the host holds, the product's Plugin behind it, and the host's
// extensions it talks back through. The C callbacks of every extension land in the member functions below.
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "ClapAbiExtras.h"
#include "ClapGui.h"
#include "EditEventQueue.h"
#include "kit/core/IdleThread.h"
#include "kit/core/Plugin.h"
#include "kit/core/RatePace.h"

namespace iplug {

class ClapInstance final : public IHostBridge {
public:
  ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, std::unique_ptr<Plugin> plugin);
  ~ClapInstance() override;
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap_plugin_t* ClapPlugin() const { return &mClapPlugin; }
  static ClapInstance* From(const clap_plugin_t* plugin);

  // ---- clap_plugin -------------------------------------------------------------------------------------------
  bool Init();
  bool Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void Deactivate();
  clap_process_status Process(const clap_process_t& process);
  const void* GetExtension(const char* id) const;
  void OnMainThread();

  // ---- extensions ----------------------------------------------------------------------------------------------
  uint32_t ParamCount() const;
  bool ParamInfo(uint32_t index, clap_param_info_t& info) const;
  bool ParamValue(clap_id id, double& value) const;
  bool ParamValueToText(clap_id id, double value, char* display, uint32_t size) const;
  bool ParamTextToValue(clap_id id, const char* display, double& value) const;
  void ParamFlush(const clap_input_events_t* in, const clap_output_events_t* out);

  bool SaveState(const clap_ostream_t& stream);
  bool LoadState(const clap_istream_t& stream);

  uint32_t Latency() const;
  uint32_t Tail() const { return mTail.load(); }

  uint32_t AudioPortCount(bool isInput) const;
  bool AudioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
  uint32_t PortConfigCount() const;
  bool PortConfigInfo(uint32_t index, clapabi::AudioPortsConfig& config) const;
  bool SelectPortConfig(clap_id id);

  void OnTimer(clap_id timerId);
  void TrackInfoChanged();
  // The editor's side of the host, when the product has an editor (after init).
  ClapGui* Gui() const { return mGui.get(); }

  // ---- IHostBridge -----------------------------------------------------------------------------------------------
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  void LatencyChanged() override;
  const char* FormatName() const override { return "CLAP"; }
  void TailChanged() override;
  bool ResizeEditor(int width, int height) override;
  const void* GetClapHost() const override { return mHost; }
  std::string HostName() const override { return mHost && mHost->name ? mHost->name : ""; }

  // Runs f, turning any exception into fallback and a line in the host's log: nothing may escape to the host.
  template <typename R, typename F>
  R Guard(const char* where, R fallback, F&& f) noexcept
  {
    try {
      return f();
    } catch (...) {
      Log(clapabi::kLogError, where, "failed with an exception");
      return fallback;
    }
  }
  template <typename F>
  void GuardVoid(const char* where, F&& f) noexcept
  {
    try {
      f();
    } catch (...) {
      Log(clapabi::kLogError, where, "failed with an exception");
    }
  }

private:
  // False (and a line in the log) when the host's thread check says this is not its main thread.
  bool CheckMainThread(const char* where) const;
  static constexpr uint32_t kIdlePeriodMs = 33;  // about 30 idle ticks a second

  template <typename T>
  const T* HostExtension(const char* id) const;
  bool OnMainThreadNow() const;
  void Log(int32_t severity, const char* where, const char* what) const noexcept;

  // Parameters and events.
  void ApplyParamEvent(const clap_event_header_t& header);
  void DrainEdits(const clap_output_events_t* out);
  void PushEdit(const EditEvent& event);

  // Processing.
  template <typename T>
  void RunPiece(const clap_audio_buffer_t* in, clap_audio_buffer_t* out, uint32_t start, uint32_t end);
  void SetTransport(const clap_event_transport_t* transport, uint32_t atFrame);
  void UpdateTimeInfo(uint32_t frame);
  void RequestIdleWithoutTimer(uint32_t frames);
  // Asks the host for an on_main_thread call, which runs the idle work, unless one was asked for less than
  // kIdleRequestRetry ago and has not come yet. Any thread.
  void RequestIdle();
  static constexpr std::chrono::milliseconds kIdleRequestRetry{250};

  // Latency and track.
  void AnnounceLatency();
  void RequestRestart();
  void ReadTrackInfo();

  ChannelConfig CurrentPorts() const;

  clap_plugin_t mClapPlugin{};
  const clap_host_t* mHost = nullptr;
  std::unique_ptr<Plugin> mPlugin;
  std::thread::id mMainThread;

  // Host extensions, looked up in Init.
  const clap_host_thread_check_t* mHostThreadCheck = nullptr;
  const clapabi::HostLog* mHostLog = nullptr;
  const clap_host_params_t* mHostParams = nullptr;
  const clap_host_latency_t* mHostLatency = nullptr;
  const clapabi::HostTail* mHostTail = nullptr;
  const clap_host_timer_support_t* mHostTimer = nullptr;
  const clapabi::HostTrackInfo* mHostTrackInfo = nullptr;

  std::atomic<bool> mActive{false};

  // Latency as the host knows it, and the plug-in's current wish, which the next activate announces.
  std::atomic<uint32_t> mReportedLatency{0};
  std::atomic<uint32_t> mWantedLatency{0};
  std::atomic<uint32_t> mTail{0};
  std::atomic<bool> mTailChanged{false};

  // Main-thread edits on their way to the host.
  EditEventQueue<1024> mEdits;

  int mPortConfig = 0;  // index into the product's channel configurations

  // Audio side, sized in Activate.
  std::vector<float*> mIn32, mOut32;
  std::vector<double*> mIn64, mOut64;
  ITimeInfo mTransportBase;  // as the host gave it at mTransportFrame of this block
  uint32_t mTransportFrame = 0;
  double mActiveSampleRate = 44100.0;

  // Idle: the host's timer, or when it has none, main-thread callbacks requested every 1/30 s of processed audio
  // and every 33 ms of the kit's own thread, so idle also runs while nothing is processed. Either way idle runs on
  // the host's main thread. A request the host dropped, or answered on another thread, is made again. While the
  // editor's frame timer runs, idle rides on both timers at its own pace.
  clap_id mTimerId = CLAP_INVALID_ID;
  RatePace mIdlePace{kIdlePeriodMs / 1000.0};
  uint32_t mFramesSinceIdle = 0;
  std::atomic<bool> mIdleRequested{false};
  std::atomic<int64_t> mIdleRequestedAt{0};  // steady-clock nanoseconds of the last request
  IdleThread mOwnIdle{[this] { RequestIdle(); }};

  std::unique_ptr<ClapGui> mGui;
};

}  // namespace iplug
