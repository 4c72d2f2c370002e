#include "ClapInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/ThreadName.h"

namespace iplug {

namespace {

uint32_t NonNegative(int samples) { return samples > 0 ? uint32_t(samples) : 0u; }

}  // namespace

ClapInstance::ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                           std::unique_ptr<Plugin> plugin)
    : mHost(host), mPlugin(std::move(plugin))
{
  mClapPlugin.desc = descriptor;
  mClapPlugin.plugin_data = this;
  mClapPlugin.init = [](const clap_plugin_t* p) -> bool {
    ClapInstance* self = From(p);
    return self && self->Guard("init", false, [self] { return self->Init(); });
  };
  mClapPlugin.destroy = [](const clap_plugin_t* p) { delete From(p); };
  mClapPlugin.activate = [](const clap_plugin_t* p, double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
    ClapInstance* self = From(p);
    return self && self->Guard("activate", false, [&] { return self->Activate(sampleRate, minFrames, maxFrames); });
  };
  mClapPlugin.deactivate = [](const clap_plugin_t* p) {
    if (ClapInstance* self = From(p)) self->GuardVoid("deactivate", [self] { self->Deactivate(); });
  };
  mClapPlugin.start_processing = [](const clap_plugin_t* p) -> bool {
    ClapInstance* self = From(p);
    return self && self->mActive.load();
  };
  mClapPlugin.stop_processing = [](const clap_plugin_t*) {};
  // The kit's reset hook may allocate, so it runs only from activate, never here on the audio thread.
  mClapPlugin.reset = [](const clap_plugin_t*) {};
  mClapPlugin.process = [](const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status {
    ClapInstance* self = From(p);
    if (!self || !process) return CLAP_PROCESS_ERROR;
    return self->Guard("process", clap_process_status(CLAP_PROCESS_ERROR), [&] { return self->Process(*process); });
  };
  mClapPlugin.get_extension = [](const clap_plugin_t* p, const char* id) -> const void* {
    ClapInstance* self = From(p);
    return self ? self->GetExtension(id) : nullptr;
  };
  mClapPlugin.on_main_thread = [](const clap_plugin_t* p) {
    if (ClapInstance* self = From(p)) self->GuardVoid("on_main_thread", [self] { self->OnMainThread(); });
  };

  mPortConfig = int(DefaultChannelConfig(mPlugin->GetChannelConfigs()));
  mPlugin->SetHostBridge(this);
}

ClapInstance::~ClapInstance()
{
  try {
    mOwnIdle.Stop();  // no callback request after destroy
    if (mActive.load()) Deactivate();
    mGui.reset();  // the editor closes while the plug-in it shows still exists
    if (mTimerId != CLAP_INVALID_ID && mHostTimer && mHostTimer->unregister_timer)
      mHostTimer->unregister_timer(mHost, mTimerId);
    mPlugin->SetHostBridge(nullptr);
    mPlugin.reset();
  } catch (...) {
    Log(clapabi::kLogError, "destroy", "failed with an exception");
  }
}

ClapInstance* ClapInstance::From(const clap_plugin_t* plugin)
{
  return plugin ? static_cast<ClapInstance*>(plugin->plugin_data) : nullptr;
}

template <typename T>
const T* ClapInstance::HostExtension(const char* id) const
{
  return mHost->get_extension ? static_cast<const T*>(mHost->get_extension(mHost, id)) : nullptr;
}

bool ClapInstance::Init()
{
  mMainThread = std::this_thread::get_id();
  mHostThreadCheck = HostExtension<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
  mHostLog = HostExtension<clapabi::HostLog>(clapabi::kExtLog);
  if (!CheckMainThread("init")) return false;
  mHostParams = HostExtension<clap_host_params_t>(CLAP_EXT_PARAMS);
  mHostLatency = HostExtension<clap_host_latency_t>(CLAP_EXT_LATENCY);
  mHostTail = HostExtension<clapabi::HostTail>(clapabi::kExtTail);
  mHostTimer = HostExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  mHostTrackInfo = HostExtension<clapabi::HostTrackInfo>(clapabi::kExtTrackInfo);
  if (!mHostTrackInfo) mHostTrackInfo = HostExtension<clapabi::HostTrackInfo>(clapabi::kExtTrackInfoDraft);

  clap_id timerId = CLAP_INVALID_ID;
  if (mHostTimer && mHostTimer->register_timer && mHostTimer->register_timer(mHost, kIdlePeriodMs, &timerId))
    mTimerId = timerId;
  static_assert(IdleThread::kPeriod.count() == kIdlePeriodMs, "the kit's own idle keeps the host timer's pace");
  if (mTimerId == CLAP_INVALID_ID) mOwnIdle.Start(kv::platform::ThreadName(mPlugin->GetConfig().pluginName, "Idle"));

  const uint32_t latency = NonNegative(mPlugin->GetLatency());
  mWantedLatency.store(latency);
  mReportedLatency.store(latency);
  mTail.store(std::min(NonNegative(mPlugin->GetTailSize()), clapabi::kTailInfinite));
  ReadTrackInfo();
  if (mPlugin->HasUI()) mGui = std::make_unique<ClapGui>(mHost, *mPlugin);
  return true;
}

bool ClapInstance::Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
  (void)minFrames;
  if (!CheckMainThread("activate") || mActive.load() || !std::isfinite(sampleRate) || sampleRate <= 0.0) return false;

  const ChannelConfig ports = CurrentPorts();
  mActiveSampleRate = sampleRate;
  mPlugin->SetSampleRateAndBlockSize(sampleRate, int(std::min<uint32_t>(maxFrames, Plugin::kMaxBlockSize)));
  mPlugin->SetChannelConnections(ports.inputs, ports.outputs);
  mIn32.assign(size_t(std::max(ports.inputs, 0)), nullptr);
  mIn64.assign(size_t(std::max(ports.inputs, 0)), nullptr);
  mOut32.assign(size_t(std::max(ports.outputs, 0)), nullptr);
  mOut64.assign(size_t(std::max(ports.outputs, 0)), nullptr);
  mPlugin->OnReset();
  mPlugin->OnActivate(true);

  // Within activate is the one moment the host lets the latency move.
  AnnounceLatency();
  mTransportBase = ITimeInfo{};
  mFramesSinceIdle = 0;
  mActive.store(true, std::memory_order_release);
  return true;
}

void ClapInstance::Deactivate()
{
  if (!CheckMainThread("deactivate") || !mActive.load()) return;
  mActive.store(false, std::memory_order_release);
  mPlugin->OnActivate(false);
}

void ClapInstance::OnMainThread()
{
  // A refused call still answers the request: the next one asks again instead of waiting for this one for ever.
  const bool requested = mIdleRequested.exchange(false);
  if (!CheckMainThread("on_main_thread")) return;
  if (requested) mPlugin->RunIdle();
}

void ClapInstance::RequestIdle()
{
  if (!mHost->request_callback) return;
  // One request at a time, but none is waited for longer than kIdleRequestRetry: a host may drop one.
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
  const int64_t retry = std::chrono::nanoseconds(kIdleRequestRetry).count();
  if (mIdleRequested.exchange(true) && now - mIdleRequestedAt.load() < retry) return;
  mIdleRequestedAt.store(now);
  mHost->request_callback(mHost);
}

void ClapInstance::OnTimer(clap_id timerId)
{
  if (timerId == CLAP_INVALID_ID || !CheckMainThread("on_timer")) return;
  const bool idleTimer = timerId == mTimerId;
  if (!idleTimer && !(mGui && mGui->OnTimer(timerId))) return;
  if (!mGui || !mGui->Ticking()) {
    if (idleTimer) mPlugin->RunIdle();
    return;
  }
  // A busy host loop fires a timer at most once per turn, and a 33 ms one only at a turn that begins after it is due:
  // idle, which ticks the products' editors, came 11 times a second in a host running ten editors.
  if (mIdlePace.RunIfDue(SteadySeconds())) mPlugin->RunIdle();
}

bool ClapInstance::ResizeEditor(int width, int height) { return mGui && mGui->RequestResize(width, height); }

// ---- Threads and log ------------------------------------------------------------------------------------------------

bool ClapInstance::OnMainThreadNow() const
{
  if (mHostThreadCheck && mHostThreadCheck->is_main_thread) return mHostThreadCheck->is_main_thread(mHost);
  return std::this_thread::get_id() == mMainThread;
}

bool ClapInstance::CheckMainThread(const char* where) const
{
  if (!mHostThreadCheck || !mHostThreadCheck->is_main_thread || mHostThreadCheck->is_main_thread(mHost)) return true;
  Log(clapabi::kLogHostMisbehaving, where, "called off the main thread; ignored");
  return false;
}

void ClapInstance::Log(int32_t severity, const char* where, const char* what) const noexcept
{
  if (!mHostLog || !mHostLog->log) return;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %s", where, what);
  mHostLog->log(mHost, severity, line);
}

// ---- Latency and tail -----------------------------------------------------------------------------------------------

void ClapInstance::LatencyChanged()
{
  mWantedLatency.store(NonNegative(mPlugin->GetLatency()));
  // The host hears of a new latency only inside activate: while active that takes a restart (request_restart is
  // thread-safe); while inactive, Activate included, Activate announces it.
  if (mActive.load()) RequestRestart();
}

uint32_t ClapInstance::Latency() const
{
  // While inactive the host may already read what the next activate will announce.
  return mActive.load() ? mReportedLatency.load() : mWantedLatency.load();
}

void ClapInstance::RequestRestart()
{
  if (mHost->request_restart) mHost->request_restart(mHost);
}

void ClapInstance::AnnounceLatency()
{
  const uint32_t wanted = mWantedLatency.load();
  if (mReportedLatency.exchange(wanted) == wanted) return;
  if (mHostLatency && mHostLatency->changed) mHostLatency->changed(mHost);
}

void ClapInstance::TailChanged()
{
  mTail.store(std::min(NonNegative(mPlugin->GetTailSize()), clapabi::kTailInfinite));
  mTailChanged.store(true);  // the host hears it from the next process(), where its tail callback belongs
}

// ---- Track info -----------------------------------------------------------------------------------------------------

void ClapInstance::TrackInfoChanged()
{
  if (CheckMainThread("track_info.changed")) ReadTrackInfo();
}

void ClapInstance::ReadTrackInfo()
{
  TrackInfo info;
  clapabi::TrackInfo raw{};
  if (mHostTrackInfo && mHostTrackInfo->get && mHostTrackInfo->get(mHost, &raw)) {
    raw.name[sizeof raw.name - 1] = '\0';
    if (raw.flags & clapabi::kTrackInfoHasName) info.name = raw.name;
    if (raw.flags & clapabi::kTrackInfoHasColor) {
      info.hasColor = true;
      info.r = raw.color.red;
      info.g = raw.color.green;
      info.b = raw.color.blue;
      info.a = raw.color.alpha;
    }
  }
  mPlugin->SetTrackInfo(info);
}

}  // namespace iplug
