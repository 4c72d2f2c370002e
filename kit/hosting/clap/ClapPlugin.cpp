/*
 * Drives one CLAP instance for the host and answers the calls the instance makes back. The
 * constructor creates and initialises the plug-in, then reads its extensions, ports and
 * parameters; DoActivate sizes the buffers that ProcessBlock hands over. Parameter changes go in
 * through mInEvents, and the plug-in's own edits come back through mOutEdits until
 * MoveEditsToRecord puts them into the shared record. Restart, callback and flush requests only
 * set atomic flags, which HandleRequests acts on later. Every host callback finds its instance
 * through host_data.
 */
#include "ClapPlugin.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "HostError.h"

namespace kvhost::clap {
namespace {

namespace abi = iplug::clapabi;

// Room reserved for each event list in the constructor. Neither list grows past its capacity:
// FillInputEvents stops there and try_push answers false.
constexpr size_t kMaxEvents = 4096;

// host_data is a void pointer made from a HostedPlugin*, so it must be cast back to that type and
// not straight to ClapPlugin*.
const clap_host_thread_check_t kThreadCheck = {
    [](const clap_host_t* h) { return static_cast<HostedPlugin*>(h->host_data)->IsMainThread(); },
    [](const clap_host_t* h) { return static_cast<HostedPlugin*>(h->host_data)->IsAudioThread(); },
};

// Read cursor over the saved bytes while DoLoadState runs. pos counts the bytes handed out and
// stays within the size of the vector, so size minus pos cannot wrap.
struct ByteReader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

}  // namespace

// The order matters: mHost is complete before create_plugin, because the plug-in may call the host
// from then on, and extensions are asked for only after init has succeeded, as CLAP demands.
ClapPlugin::ClapPlugin(std::shared_ptr<ClapModule> module, const PluginInfo& info)
    : HostedPlugin(info), mModule(std::move(module))
{
  mHost.clap_version = CLAP_VERSION;
  // The upcast comes before the conversion to void*; From and kThreadCheck undo exactly these two
  // steps.
  mHost.host_data = static_cast<HostedPlugin*>(this);
  mHostName = PosedHostName();
  mHost.name = mHostName.c_str();
  mHost.vendor = "Kelvara Audio";
  mHost.url = "";
  mHost.version = "1.0.0";
  mHost.get_extension = &GetExtension;
  mHost.request_restart = &RequestRestart;
  mHost.request_process = &RequestProcess;
  mHost.request_callback = &RequestCallback;

  mPlugin = mModule->Factory()->create_plugin(mModule->Factory(), &mHost, info.id.c_str());
  if (!mPlugin) throw HostError(info.name + ": the factory could not create the plug-in");
  if (!mPlugin->init(mPlugin)) {
    // The destructor does not run for an object whose constructor throws, so the instance is
    // destroyed here by hand.
    mPlugin->destroy(mPlugin);
    mPlugin = nullptr;
    throw HostError(info.name + ": init failed");
  }
  const auto ext = [this](const char* id) { return mPlugin->get_extension(mPlugin, id); };
  mParamsExt = static_cast<const clap_plugin_params_t*>(ext(CLAP_EXT_PARAMS));
  mStateExt = static_cast<const clap_plugin_state_t*>(ext(CLAP_EXT_STATE));
  mLatencyExt = static_cast<const clap_plugin_latency_t*>(ext(CLAP_EXT_LATENCY));
  mTailExt = static_cast<const abi::PluginTail*>(ext(abi::kExtTail));
  mTimerExt = static_cast<const clap_plugin_timer_support_t*>(ext(CLAP_EXT_TIMER_SUPPORT));
  mTrackInfoExt = static_cast<const abi::PluginTrackInfo*>(ext(abi::kExtTrackInfo));
  // The draft id is tried only when the plug-in does not know the final one; both are used through
  // the same struct.
  if (!mTrackInfoExt) mTrackInfoExt = static_cast<const abi::PluginTrackInfo*>(ext(abi::kExtTrackInfoDraft));
  mPortsExt = static_cast<const clap_plugin_audio_ports_t*>(ext(CLAP_EXT_AUDIO_PORTS));
  ReadPorts();
  ReadParams();

  // Both lists are C callbacks with this instance as ctx. The plug-in reads straight from
  // mInEvents, so a header pointer it gets holds only until FillInputEvents rebuilds the list.
  mInList.ctx = this;
  mInList.size = [](const clap_input_events_t* list) {
    return uint32_t(static_cast<ClapPlugin*>(list->ctx)->mInEvents.size());
  };
  mInList.get = [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
    auto& events = static_cast<ClapPlugin*>(list->ctx)->mInEvents;
    return index < events.size() ? &events[index].header : nullptr;
  };
  mOutList.ctx = this;
  mOutList.try_push = [](const clap_output_events_t* list, const clap_event_header_t* event) {
    auto& edits = static_cast<ClapPlugin*>(list->ctx)->mOutEdits;
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;  // not ours to record
    // A full list refuses the event, since growing it would allocate memory on the audio thread.
    if (edits.size() == edits.capacity()) return false;
    // The size is checked before the cast, so that a header with too little behind it is not read
    // as a full value event.
    if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof(clap_event_param_value_t)) {
      const auto* e = reinterpret_cast<const clap_event_param_value_t*>(event);
      edits.push_back({HostRecord::Edit::Kind::Perform, e->param_id, e->value});
    } else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
               event->size >= sizeof(clap_event_param_gesture_t)) {
      const auto* e = reinterpret_cast<const clap_event_param_gesture_t*>(event);
      const auto kind = event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? HostRecord::Edit::Kind::Begin
                                                                      : HostRecord::Edit::Kind::End;
      // A gesture carries no value; the 0.0 only fills the field.
      edits.push_back({kind, e->param_id, 0.0});
    }
    return true;
  };
  mInEvents.reserve(kMaxEvents);
  mOutEdits.reserve(kMaxEvents);
}

// The editor goes first, then the active state, then the instance, the order CLAP asks for. Doing
// this here and not in the base destructor matters, because the overrides are out of reach there.
// mModule is released after this body, so the plug-in's code is still held during destroy.
ClapPlugin::~ClapPlugin()
{
  CloseEditor();
  Deactivate();
  if (mPlugin) mPlugin->destroy(mPlugin);
}

// An open editor answers true without asking the plug-in. Otherwise the extension is looked up on
// first need, and the plug-in must support X11 embedded, which is what the false (not floating)
// asks.
bool ClapPlugin::HasEditor()
{
  if (mGuiOpen) return true;
  if (!mGuiExt) mGuiExt = static_cast<const clap_plugin_gui_t*>(mPlugin->get_extension(mPlugin, CLAP_EXT_GUI));
  return mGuiExt && mGuiExt->is_api_supported(mPlugin, CLAP_WINDOW_API_X11, false);
}

// Returns an empty string on success and otherwise the message to show. width and height are
// written only on success. An editor that is already open is closed first, so at most one exists
// per instance.
std::string ClapPlugin::DoOpenEditor(unsigned long x11Window, double hostScale, int& width, int& height)
{
  CloseEditor();
  if (!mGuiExt) mGuiExt = static_cast<const clap_plugin_gui_t*>(mPlugin->get_extension(mPlugin, CLAP_EXT_GUI));
  if (!mGuiExt) return Info().name + " has no editor";
  if (!mGuiExt->is_api_supported(mPlugin, CLAP_WINDOW_API_X11, false))
    return Info().name + ": the editor cannot embed into an X11 window";
  if (!mGuiExt->create(mPlugin, CLAP_WINDOW_API_X11, false)) return Info().name + ": the editor could not be created";
  // Set directly after create, so that the CloseEditor calls on the failure paths below really
  // destroy the editor.
  mGuiOpen = true;
  // A plug-in that keeps its own scale answers false and is shown as it is.
  if (hostScale > 0.0) mGuiExt->set_scale(mPlugin, hostScale);
  uint32_t w = 0, h = 0;
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = x11Window;
  if (!mGuiExt->set_parent(mPlugin, &window)) {
    CloseEditor();
    return Info().name + ": the editor refused the window";
  }
  // The limits are tested on the unsigned values, so the casts to int below cannot overflow: 1 to
  // 16384 passes, 0 or 16385 does not.
  if (!mGuiExt->get_size(mPlugin, &w, &h) || w < 1 || h < 1 || w > 16384 || h > 16384) {
    CloseEditor();
    return Info().name + ": the editor reports no usable size";
  }
  mGuiExt->show(mPlugin);
  width = int(w);
  height = int(h);
  return {};
}

// Does nothing when no editor is open, so the destructor and DoOpenEditor can call it
// unconditionally. Clearing mEditorResize keeps a size asked for by this editor from reaching the
// next one.
void ClapPlugin::CloseEditor()
{
  if (!mGuiOpen) return;
  mGuiExt->hide(mPlugin);
  mGuiExt->destroy(mPlugin);
  mGuiOpen = false;
  mEditorResize = {0, 0};
}

// Tells the plug-in which of its registered descriptors are ready. The timeout of 0 makes poll
// return at once, so the main thread does not wait here. The results sit in a local vector, so
// on_fd may register or remove descriptors without upsetting the loop.
void ClapPlugin::PollFds()
{
  if (mFds.empty()) return;
  std::vector<pollfd> fds;
  for (const WatchedFd& w : mFds)
    fds.push_back({w.fd, short(((w.flags & abi::kFdRead) ? POLLIN : 0) | ((w.flags & abi::kFdWrite) ? POLLOUT : 0)), 0});
  if (poll(fds.data(), fds.size(), 0) <= 0) return;
  const auto* ext = static_cast<const abi::PluginPosixFdSupport*>(mPlugin->get_extension(mPlugin, abi::kExtPosixFdSupport));
  if (!ext || !ext->on_fd) return;
  for (const pollfd& p : fds) {
    uint32_t flags = 0;
    if (p.revents & POLLIN) flags |= abi::kFdRead;
    if (p.revents & POLLOUT) flags |= abi::kFdWrite;
    // poll reports these three even though they were not asked for. Data followed by a hang-up,
    // POLLIN | POLLHUP, arrives as kFdRead | kFdError in one call.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= abi::kFdError;
    if (flags) ext->on_fd(mPlugin, p.fd, flags);
  }
}

// Takes the first configuration whose main ports have exactly the wanted channel counts; a missing
// main port counts as 0. For 1 in and 2 out, a 2/2 entry is passed over and a 1/2 entry is
// selected. Without a match, or without the extension, the current layout is accepted if it
// already fits, and HostError is thrown if not.
void ClapPlugin::DoSelectChannels(int inputs, int outputs)
{
  const auto* configs =
      static_cast<const abi::PluginAudioPortsConfig*>(mPlugin->get_extension(mPlugin, abi::kExtAudioPortsConfig));
  const uint32_t count = configs ? configs->count(mPlugin) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    abi::AudioPortsConfig config{};
    if (!configs->get(mPlugin, i, &config)) continue;
    const int ins = config.has_main_input ? int(config.main_input_channel_count) : 0;
    const int outs = config.has_main_output ? int(config.main_output_channel_count) : 0;
    if (ins != inputs || outs != outputs) continue;
    if (!configs->select(mPlugin, config.id))
      throw HostError(Info().name + " refused its configuration " +
                      std::string(config.name, strnlen(config.name, sizeof config.name)));
    // The selection may change every port, so the cached counts and flags are read again before
    // anyone sizes buffers from them.
    ReadPorts();
    return;
  }
  if (NumInputChannels() != inputs || NumOutputChannels() != outputs)
    throw HostError(Info().name + " offers no " + std::to_string(inputs) + " in, " + std::to_string(outputs) +
                    " out layout");
}

// Rebuilds the port lists from nothing. A plug-in without the audio-ports extension ends up with
// no ports, hence 0 channels both ways.
void ClapPlugin::ReadPorts()
{
  mInChannels.clear();
  mOutChannels.clear();
  mInPortFlags.clear();
  mOutPortFlags.clear();
  if (!mPortsExt) return;
  for (bool input : {true, false}) {
    const uint32_t count = mPortsExt->count(mPlugin, input);
    for (uint32_t i = 0; i < count; ++i) {
      clap_audio_port_info_t info{};
      // A port that cannot be described keeps its place with 0 channels, so that position i in the
      // lists still means port i when process gets the buffers. Counts above 64 are cut to 64.
      if (!mPortsExt->get(mPlugin, i, input, &info)) info.channel_count = 0;
      (input ? mInChannels : mOutChannels).push_back(int(std::min<uint32_t>(info.channel_count, 64)));
      (input ? mInPortFlags : mOutPortFlags).push_back(info.flags);
    }
  }
}

// Caches what ToNative and FillInputEvents need, so neither has to ask the plug-in during a
// render. The cookies come from the plug-in and may change with its parameter list, which is why a
// full rescan calls this again.
void ClapPlugin::ReadParams()
{
  mParamSlots.clear();
  const uint32_t count = mParamsExt ? mParamsExt->count(mPlugin) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    if (!mParamsExt->get_info(mPlugin, i, &info)) continue;
    mParamSlots.push_back({info.id, info.cookie, info.min_value, info.max_value, (info.flags & CLAP_PARAM_IS_STEPPED) != 0});
  }
}

std::vector<ParamInfo> ClapPlugin::Params()
{
  std::vector<ParamInfo> params;
  for (size_t i = 0; i < mParamSlots.size(); ++i) {
    clap_param_info_t info{};
    if (!mParamsExt->get_info(mPlugin, uint32_t(i), &info)) continue;
    ParamInfo p;
    p.index = int(i);
    p.id = info.id;
    // strnlen stops at the end of the array, so a name that fills it without a terminator is still
    // read correctly.
    p.name.assign(info.name, strnlen(info.name, sizeof(info.name)));
    p.minValue = info.min_value;
    p.maxValue = info.max_value;
    p.defaultValue = info.default_value;
    // Counts steps, not values: a stepped range of 0 to 4 has five values and gives 4, and a
    // continuous parameter gives 0.
    p.stepCount = (info.flags & CLAP_PARAM_IS_STEPPED) ? int(std::lround(info.max_value - info.min_value)) : 0;
    double value = info.default_value;
    if (mParamsExt->get_value(mPlugin, info.id, &value)) p.value = value;
    char display[256] = {};
    if (mParamsExt->value_to_text(mPlugin, info.id, p.value, display, sizeof(display)))
      p.display.assign(display, strnlen(display, sizeof(display)));
    params.push_back(p);
  }
  return params;
}

double ClapPlugin::ToNative(const ParamChange& change)
{
  const ParamSlot& slot = mParamSlots[size_t(change.index)];
  double plain = change.normalized ? slot.minValue + change.value * (slot.maxValue - slot.minValue) : change.value;
  if (slot.stepped) plain = std::round(plain);
  return std::clamp(plain, slot.minValue, slot.maxValue);
}

// Only announces the change; the plug-in fetches the new data itself through the track-info get
// callback.
void ClapPlugin::DoSetTrackInfo()
{
  if (mTrackInfoExt) mTrackInfoExt->changed(mPlugin);
}

void ClapPlugin::DoActivate(const ProcessSetup& setup)
{
  // CLAP allows 64-bit buffers only on ports that carry the flag, so a single port without it
  // rules out double precision. The test comes before any buffer is touched.
  if (setup.doublePrecision) {
    for (const auto* flags : {&mInPortFlags, &mOutPortFlags})
      for (uint32_t f : *flags)
        if (!(f & CLAP_AUDIO_PORT_SUPPORTS_64BITS)) throw HostError(Info().name + " cannot process 64-bit samples");
  }
  // Extra ports get spare silent buffers.
  const size_t mainIn = mInChannels.empty() ? 0 : size_t(mInChannels[0]);
  const size_t mainOut = mOutChannels.empty() ? 0 : size_t(mOutChannels[0]);
  size_t spareCount = 0;
  for (int c : mInChannels) spareCount += size_t(c);
  for (int c : mOutChannels) spareCount += size_t(c);
  // Leaves only the channels beyond the two main ports. Inputs of 2 and 2 with one output of 2
  // make 6 channels, less 4 main ones: 2 spare buffers.
  spareCount -= mainIn + mainOut;
  mSpare.assign(spareCount, std::vector<double>(size_t(setup.maxBlockSize), 0.0));
  mSparePtrs.clear();
  // The table must be complete before makeBuffers runs, because the CLAP buffers keep addresses
  // inside it and a later push_back could move it.
  for (auto& s : mSpare) mSparePtrs.push_back(s.data());
  // Shared by both makeBuffers calls, so that the extra outputs continue after the extra inputs
  // and no two ports get the same buffer.
  size_t next = 0;
  const auto makeBuffers = [&](std::vector<clap_audio_buffer_t>& buffers, const std::vector<int>& channels) {
    buffers.assign(channels.size(), clap_audio_buffer_t{});
    for (size_t i = 0; i < channels.size(); ++i) {
      buffers[i].channel_count = uint32_t(channels[i]);
      // Port 0 keeps null data pointers here; ProcessBlock sets them for each block from the
      // caller's buffers.
      if (i == 0) continue;
      if (setup.doublePrecision)
        buffers[i].data64 = mSparePtrs.data() + next;
      else
        buffers[i].data32 = reinterpret_cast<float**>(mSparePtrs.data() + next);
      next += size_t(channels[i]);
    }
  };
  makeBuffers(mInBuffers, mInChannels);
  makeBuffers(mOutBuffers, mOutChannels);

  // True only for the length of the activate call, which is how the latency callback tells an
  // allowed change from a violation.
  mInActivate = true;
  const bool ok = mPlugin->activate(mPlugin, setup.sampleRate, 1, uint32_t(setup.maxBlockSize));
  mInActivate = false;
  if (!ok) throw HostError(Info().name + " failed to activate");
}

void ClapPlugin::DoDeactivate() { mPlugin->deactivate(mPlugin); }

bool ClapPlugin::StartProcessing() { return mPlugin->start_processing(mPlugin); }

void ClapPlugin::StopProcessing() { mPlugin->stop_processing(mPlugin); }

// Rebuilds mInEvents in the order given. CLAP expects events sorted by time, so the caller must
// pass the changes with frames that do not fall.
void ClapPlugin::FillInputEvents(std::span<const NativeChange> changes)
{
  mInEvents.clear();
  for (const NativeChange& c : changes) {
    // Checked before push_back, so the vector does not reallocate; changes past the capacity are
    // left out.
    if (mInEvents.size() == mInEvents.capacity()) break;
    const ParamSlot& slot = mParamSlots[size_t(c.index)];
    clap_event_param_value_t e{};
    e.header = {sizeof(e), uint32_t(c.frame), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = slot.id;
    e.cookie = slot.cookie;
    // In CLAP -1 is the wildcard, so note, port, channel and key together address the parameter as
    // a whole and not one voice.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = c.value;
    mInEvents.push_back(e);
  }
}

// Runs one block: events first, then buffer pointers, spare buffers and transport, then the
// plug-in's process. Everything handed over lives in members or on this stack frame and is valid
// only during the call.
bool ClapPlugin::ProcessBlock(const Block& block)
{
  FillInputEvents(block.changes);
  const bool wide = Setup().doublePrecision;
  // Exactly one of the two pointers is set, matching the precision the plug-in was activated with.
  if (!mInBuffers.empty()) {
    mInBuffers[0].data32 = wide ? nullptr : block.in32;
    mInBuffers[0].data64 = wide ? block.in64 : nullptr;
  }
  if (!mOutBuffers.empty()) {
    mOutBuffers[0].data32 = wide ? nullptr : block.out32;
    mOutBuffers[0].data64 = wide ? block.out64 : nullptr;
  }
  // The plug-in may have written to the extra ports in the last block, so they are silenced again
  // each time.
  for (auto& spare : mSpare) std::fill(spare.begin(), spare.end(), 0.0);

  // Without a transport from the caller the plug-in sees one that plays, placed at the block's own
  // position.
  const TransportState transport = block.transport ? *block.transport : TransportState{true, block.position};
  mTransport = {};
  mTransport.header = {sizeof(mTransport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  mTransport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                     (transport.playing ? uint32_t(CLAP_TRANSPORT_IS_PLAYING) : 0u);
  if (std::isfinite(transport.beats)) {
    // Only what the host told: its seconds and bars are not known here. Ties round to even.
    mTransport.song_pos_beats = clap_beattime(std::llrint(transport.beats * double(CLAP_BEATTIME_FACTOR)));
  } else {
    // Derives the musical position from the sample position. At 48000 Hz, 120 bpm and 4/4,
    // position 144000 is 3 seconds and 6 beats; a bar has 4 beats, so bar_number is 1 and
    // bar_start is beat 4. In 6/8 a bar has 4 * 6 / 8 = 3 beats.
    const double seconds = double(transport.position) / Setup().sampleRate;
    const double beats = seconds * transport.tempo / 60.0;
    const double barBeats = 4.0 * double(transport.numerator) / double(transport.denominator);
    mTransport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    mTransport.song_pos_beats = clap_beattime(std::llround(beats * double(CLAP_BEATTIME_FACTOR)));
    mTransport.song_pos_seconds = clap_sectime(std::llround(seconds * double(CLAP_SECTIME_FACTOR)));
    // floor, not a cast, so that a position before zero falls into the earlier bar: beat -1 in 4/4
    // lies in bar -1, which starts at beat -4.
    mTransport.bar_number = int32_t(std::floor(beats / barBeats));
    mTransport.bar_start =
        clap_beattime(std::llround(double(mTransport.bar_number) * barBeats * double(CLAP_BEATTIME_FACTOR)));
  }
  mTransport.tempo = transport.tempo;
  mTransport.tsig_num = uint16_t(transport.numerator);
  mTransport.tsig_denom = uint16_t(transport.denominator);

  clap_process_t process{};
  process.steady_time = block.position;
  process.frames_count = uint32_t(block.frames);
  process.transport = &mTransport;
  process.audio_inputs = mInBuffers.empty() ? nullptr : mInBuffers.data();
  process.audio_outputs = mOutBuffers.empty() ? nullptr : mOutBuffers.data();
  process.audio_inputs_count = uint32_t(mInBuffers.size());
  process.audio_outputs_count = uint32_t(mOutBuffers.size());
  process.in_events = &mInList;
  process.out_events = &mOutList;
  // Only the error status counts as failure; sleep, tail and continue are all success.
  return mPlugin->process(mPlugin, &process) != CLAP_PROCESS_ERROR;
}

// Delivers changes outside process, through the same event lists. Edits the plug-in makes in reply
// land in mOutEdits and reach the record through the HandleRequests call at the end. Without the
// params extension nothing is sent.
void ClapPlugin::DeliverNow(std::span<const NativeChange> changes)
{
  if (!mParamsExt) return;
  // flush runs on the audio thread while active, on the main thread otherwise.
  const auto flush = [&] {
    FillInputEvents(changes);
    mParamsExt->flush(mPlugin, &mInList, &mOutList);
  };
  if (IsActive())
    RunOnAudioThread(flush);
  else
    flush();
  HandleRequests(false);
}

int ClapPlugin::QueryLatency() { return mLatencyExt ? int(mLatencyExt->get(mPlugin)) : 0; }

// Any value from kTailInfinite up becomes UINT32_MAX, the one value callers have to test for an
// endless tail.
uint32_t ClapPlugin::QueryTail()
{
  if (!mTailExt) return 0;
  const uint32_t tail = mTailExt->get(mPlugin);
  return tail >= abi::kTailInfinite ? UINT32_MAX : tail;
}

std::vector<std::vector<uint8_t>> ClapPlugin::DoSaveState()
{
  // No state extension gives one empty part, not an empty list, so the number of parts is the same
  // either way.
  if (!mStateExt) return {{}};
  std::vector<uint8_t> bytes;
  clap_ostream_t out{&bytes, [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                       auto& v = *static_cast<std::vector<uint8_t>*>(s->ctx);
                       constexpr uint64_t kMax = uint64_t(256) << 20;
                       // Caps the whole state at 256 MiB. Subtracting from the limit avoids the
                       // overflow that adding size could cause: with 255 MiB stored, a write of 2
                       // MiB exceeds the 1 MiB left and is refused.
                       if (!buffer || size > kMax - std::min<uint64_t>(v.size(), kMax)) return -1;
                       const auto* p = static_cast<const uint8_t*>(buffer);
                       v.insert(v.end(), p, p + size);
                       return int64_t(size);
                     }};
  if (!mStateExt->save(mPlugin, &out)) throw HostError(Info().name + " could not save its state");
  return {bytes};
}

void ClapPlugin::DoLoadState(const std::vector<std::vector<uint8_t>>& parts)
{
  if (parts.size() != 1) throw HostError("damaged state file (a CLAP state has one part)");
  if (!mStateExt) throw HostError(Info().name + " keeps no state");
  ByteReader reader{&parts[0], 0};
  clap_istream_t in{&reader, [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                      auto& r = *static_cast<ByteReader*>(s->ctx);
                      if (!buffer) return -1;
                      // Hands out at most what is left. With 10 bytes saved, three reads of 8
                      // return 8, 2 and 0, and 0 is how CLAP marks the end of the stream.
                      const uint64_t n = std::min<uint64_t>(size, r.bytes->size() - r.pos);
                      if (n > 0) std::memcpy(buffer, r.bytes->data() + r.pos, size_t(n));
                      r.pos += size_t(n);
                      return int64_t(n);
                    }};
  if (!mStateExt->load(mPlugin, &in)) throw HostError(Info().name + " refused the state");
}

// HandleRequests(true) returns before it moves the edits, so that is done here; restart and flush
// requests stay flagged.
void ClapPlugin::HandlePausedRequests()
{
  HandleRequests(true);
  MoveEditsToRecord();
}

// The lock covers mRecord only. mOutEdits has none, so this must not overlap a process or flush
// call that fills it. clear keeps the capacity, which try_push relies on.
void ClapPlugin::MoveEditsToRecord()
{
  std::lock_guard lock(mRecordLock);
  mRecord.edits.insert(mRecord.edits.end(), mOutEdits.begin(), mOutEdits.end());
  mOutEdits.clear();
}

// Serves what the plug-in asked for since the last call. Descriptors and the main-thread callback
// are handled in any case; moving edits, restarting and flushing wait for a call with processing
// false.
void ClapPlugin::HandleRequests(bool processing)
{
  PollFds();
  // The flag is cleared before the call, so a request made inside on_main_thread is kept for the
  // next round.
  if (mCallbackRequested.exchange(false)) mPlugin->on_main_thread(mPlugin);
  if (processing) return;
  MoveEditsToRecord();
  // The order of the tests matters: while RestartMayRun says no, the flag is not consumed and
  // RestartPending stays true. For an inactive plug-in the request is consumed without effect.
  if (RestartMayRun() && mRestartRequested.exchange(false) && IsActive()) {
    Deactivate();
    ActivateOrThrow(Setup());
  }
  // A flush without changes still lets the plug-in send its own values. DeliverNow calls back into
  // this method, but the flag is already cleared, so it goes round again only on a new request.
  if (mFlushRequested.exchange(false)) DeliverNow({});
}

// Records the violation and returns; the calling host callback still does its work.
void ClapPlugin::CheckMainThread(const char* call)
{
  if (!IsMainThread()) NoteViolation(std::string(call) + " called off the main thread");
}

// ---- Host callbacks ------------------------------------------------------------------------------------------------

void ClapPlugin::RequestRestart(const clap_host_t* host) { From(host).mRestartRequested = true; }

void ClapPlugin::RequestProcess(const clap_host_t*) {}  // kvhost processes only when it renders

// CLAP lets this come from any thread, so it only sets a flag; on_main_thread itself is called
// from HandleRequests.
void ClapPlugin::RequestCallback(const clap_host_t* host) { From(host).mCallbackRequested = true; }

// The tables are static and shared by all instances, so their functions capture nothing and get
// the instance from the host pointer. An unknown or null id yields nullptr, which tells the
// plug-in that the host lacks the extension.
const void* ClapPlugin::GetExtension(const clap_host_t*, const char* id)
{
  static const clap_host_latency_t latency = {[](const clap_host_t* h) {
    ClapPlugin& self = From(h);
    self.CheckMainThread("clap_host_latency.changed");
    // The host takes a new latency only while it activates the plug-in; an active one must request a restart.
    if (!self.mInActivate) self.NoteViolation("clap_host_latency.changed called outside activate");
    std::lock_guard lock(self.mRecordLock);
    ++self.mRecord.latencyChanges;
  }};
  static const clap_host_params_t params = {
      [](const clap_host_t* h, clap_param_rescan_flags flags) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_params.rescan");
        // Only a full rescan can change ids, ranges or cookies. Names and values need nothing
        // here, because Params asks the plug-in for them each time.
        if (flags & CLAP_PARAM_RESCAN_ALL) self.ReadParams();
      },
      [](const clap_host_t* h, clap_id, clap_param_clear_flags) { From(h).CheckMainThread("clap_host_params.clear"); },
      [](const clap_host_t* h) { From(h).mFlushRequested = true; },
  };
  static const clap_host_timer_support_t timers = {
      [](const clap_host_t* h, uint32_t periodMs, clap_id* timerId) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_timer_support.register_timer");
        if (!timerId) return false;
        // Plug-ins often register from init, before the host may ask for their extensions: look it up on firing.
        auto idHolder = std::make_shared<clap_id>(0);
        *idHolder = self.mTimers.Add(periodMs, [&self, idHolder] {
          if (!self.mTimerExt)
            self.mTimerExt = static_cast<const clap_plugin_timer_support_t*>(
                self.mPlugin->get_extension(self.mPlugin, CLAP_EXT_TIMER_SUPPORT));
          // The id exists only once Add has returned, after this callback was built, so both share
          // a holder that is filled in afterwards.
          if (self.mTimerExt) self.mTimerExt->on_timer(self.mPlugin, *idHolder);
        });
        *timerId = *idHolder;
        return true;
      },
      [](const clap_host_t* h, clap_id timerId) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_timer_support.unregister_timer");
        return self.mTimers.Remove(timerId);
      },
  };
  static const abi::HostLog log = {[](const clap_host_t* h, int32_t severity, const char* msg) {
    static const char* const names[] = {"debug", "info", "warning", "error", "fatal", "host misbehaving",
                                        "plug-in misbehaving"};
    // A severity outside the table, such as -1, is logged under the plain name "log".
    const char* name = severity >= 0 && severity <= abi::kLogPluginMisbehaving ? names[severity] : "log";
    ClapPlugin& self = From(h);
    // A plug-in may log from any thread, so the record is locked; the main-thread check is left
    // out for the same reason.
    std::lock_guard lock(self.mRecordLock);
    self.mRecord.messages.push_back(std::string("plug-in ") + name + ": " + (msg ? msg : ""));
  }};
  static const abi::HostTrackInfo trackInfo = {[](const clap_host_t* h, abi::TrackInfo* info) {
    ClapPlugin& self = From(h);
    self.CheckMainThread("clap_host_track_info.get");
    if (!info || self.TrackName().empty()) return false;
    *info = {};
    info->flags = abi::kTrackInfoHasName | abi::kTrackInfoHasAudioChannel;
    // The struct was zeroed above and the last byte is not written, so a name cut to fit still
    // ends with a terminator.
    std::strncpy(info->name, self.TrackName().c_str(), sizeof(info->name) - 1);
    if (const auto rgb = self.TrackColour()) {
      info->flags |= abi::kTrackInfoHasColor;
      // Alpha comes first and is opaque; the rest unpacks red, green and blue from high to low:
      // 0x336699 gives 0x33, 0x66, 0x99.
      info->color = {255, uint8_t(*rgb >> 16), uint8_t(*rgb >> 8), uint8_t(*rgb)};
    }
    info->audio_channel_count = self.NumOutputChannels();
    info->audio_port_type = self.NumOutputChannels() == 2 ? CLAP_PORT_STEREO
                            : self.NumOutputChannels() == 1 ? CLAP_PORT_MONO
                                                            : nullptr;
    return true;
  }};
  static const clap_host_state_t state = {[](const clap_host_t* h) {
    ClapPlugin& self = From(h);
    self.CheckMainThread("clap_host_state.mark_dirty");
    std::lock_guard lock(self.mRecordLock);
    ++self.mRecord.dirtyMarks;
  }};
  static const abi::HostPosixFdSupport fds = {
      [](const clap_host_t* h, int fd, uint32_t flags) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_posix_fd_support.register_fd");
        // Keeps one entry per descriptor, so modify_fd can stop at the first match. Changing the
        // flags of a registered one goes through modify_fd.
        if (fd < 0 || std::any_of(self.mFds.begin(), self.mFds.end(), [fd](const WatchedFd& w) { return w.fd == fd; }))
          return false;
        self.mFds.push_back({fd, flags});
        return true;
      },
      [](const clap_host_t* h, int fd, uint32_t flags) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_posix_fd_support.modify_fd");
        for (WatchedFd& w : self.mFds)
          if (w.fd == fd) {
            w.flags = flags;
            return true;
          }
        return false;
      },
      [](const clap_host_t* h, int fd) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_posix_fd_support.unregister_fd");
        return std::erase_if(self.mFds, [fd](const WatchedFd& w) { return w.fd == fd; }) > 0;
      },
  };
  static const abi::HostTail tail = {[](const clap_host_t*) {}};  // kvhost reads the tail when asked
  // The open editor's own size requests are granted; the window follows them (EditorWindow::Serve).
  static const clap_host_gui_t gui = {
      [](const clap_host_t*) {},
      [](const clap_host_t* h, uint32_t width, uint32_t height) {
        ClapPlugin& self = From(h);
        self.CheckMainThread("clap_host_gui.request_resize");
        if (!self.mGuiOpen || width == 0 || height == 0) return false;
        // Only notes the wish, and a later request replaces an earlier one. Zero sizes and
        // requests without an open editor were refused above.
        self.mEditorResize = {int(width), int(height)};
        return true;
      },
      [](const clap_host_t*) { return false; },
      [](const clap_host_t*) { return false; },
      [](const clap_host_t*, bool) {},
  };

  if (!id) return nullptr;
  // Compares the text of the ids; comparing pointers would fail, as the plug-in has its own copies
  // of the strings.
  const std::string_view wanted(id);
  if (wanted == CLAP_EXT_THREAD_CHECK) return &kThreadCheck;
  if (wanted == CLAP_EXT_LATENCY) return &latency;
  if (wanted == CLAP_EXT_PARAMS) return &params;
  if (wanted == CLAP_EXT_STATE) return &state;
  if (wanted == CLAP_EXT_TIMER_SUPPORT) return &timers;
  if (wanted == abi::kExtLog) return &log;
  if (wanted == abi::kExtTrackInfo || wanted == abi::kExtTrackInfoDraft) return &trackInfo;
  if (wanted == abi::kExtTail) return &tail;
  if (wanted == abi::kExtPosixFdSupport) return &fds;
  if (wanted == CLAP_EXT_GUI) return &gui;
  return nullptr;
}

}  // namespace kvhost::clap
