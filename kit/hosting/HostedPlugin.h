#pragma once
// One loaded plug-in instance, VST3 or CLAP, behind one interface. Every method is for the main thread (the thread
// that created the instance); Render runs the plug-in's processing on a separate audio thread meanwhile. A call that
// can fail gives a Result (or an error text, empty when done) and never throws.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AudioBuffer.h"
#include "Result.h"
#include "TimerQueue.h"

namespace kvhost {

enum class PluginFormat { Vst3, Clap };
const char* FormatName(PluginFormat format);  // "VST3", "CLAP"

// The name plug-ins loaded from now on are given as their host's (VST3 host application, CLAP host record), so a
// product that behaves per host can be tried as in that host. "kvhost" unless set; an empty name restores it.
void SetPosedHostName(const std::string& name);
std::string PosedHostName();
// Whether VST3 plug-ins loaded from now on find the Linux run loop on the host context. Without it only an open
// editor's frame offers one, as in a host that runs no idle while every editor is closed. Offered unless set.
void SetOfferedRunLoop(bool offered);
bool OfferedRunLoop();

struct PluginInfo {
  std::string name, vendor, version, id;
  PluginFormat format = PluginFormat::Vst3;
  std::string path;
  // What kind of plug-in it says it is, '|' between items: VST3 sub-categories, CLAP features.
  std::string categories;
};

struct ParamInfo {
  int index = 0;
  uint32_t id = 0;  // the format's parameter id
  std::string name, unit;
  double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0;  // plain values
  int stepCount = 0;                                           // 0: continuous
  double value = 0.0;                                          // plain
  std::string display;
};

struct ParamChange {
  int64_t frame = 0;  // sample position in the rendered signal where the change lands
  int index = 0;
  double value = 0.0;
  bool normalized = false;  // value in 0..1 instead of plain units
};

struct ProcessSetup {
  double sampleRate = 48000.0;
  int maxBlockSize = 512;
  bool doublePrecision = false;
};

// The timeline as the host tells it to the plug-in for one block.
struct TransportState {
  bool playing = true;
  int64_t position = 0;  // timeline position of the block's first frame, in samples
  double tempo = 120.0;
  int numerator = 4, denominator = 4;
  // The host's own musical position of the block's first frame, in quarter notes, passed on as it is (it follows
  // the host's tempo map and timeline offset). NaN: derived from `position` at `tempo`, with seconds and bars.
  double beats = std::numeric_limits<double>::quiet_NaN();
};

// What the plug-in told the host: edit gestures, restart requests, log lines and broken host rules.
struct HostRecord {
  struct Edit {
    enum class Kind { Begin, Perform, End } kind;
    uint32_t paramId;
    double value;  // normalised for VST3, plain for CLAP
  };
  std::vector<Edit> edits;
  int32_t restartFlags = 0;  // VST3 restartComponent flags, or-ed together
  int latencyChanges = 0;    // times the plug-in announced a new latency
  int dirtyMarks = 0;        // CLAP: times the plug-in marked its state as changed
  std::vector<std::string> messages;
};

class HostedPlugin {
public:
  virtual ~HostedPlugin();
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  const PluginInfo& Info() const { return mInfo; }
  virtual int NumInputChannels() const = 0;
  virtual int NumOutputChannels() const = 0;

  virtual std::vector<ParamInfo> Params() = 0;
  // A parameter by exact name (case ignored), else by index.
  Result<int> FindParam(const std::string& nameOrIndex);

  // Activation with rate, block size and precision; Render needs it, the rest activates briefly when needed.
  std::string Activate(const ProcessSetup& setup);
  void Deactivate();
  bool IsActive() const { return mActive; }
  const ProcessSetup& Setup() const { return mSetup; }
  // Main buses of these channel counts, chosen while inactive: VST3 bus arrangements (1 mono, 2 stereo, 6 5.1, 8 7.1,
  // 12 7.1.4), CLAP the plug-in's audio-ports-config configuration with those main channels. An error text when the
  // plug-in offers no such layout (the channels stay as they were) or is active.
  std::string SelectChannels(int inputs, int outputs);

  // Processes `input` block by block on an audio thread while this thread runs the plug-in's timers. Each change
  // reaches the plug-in at its frame. Needs Activate; the output has the plug-in's output channel count. Without a
  // transport the timeline plays from 0 at 120 BPM.
  Result<AudioBuffer> Render(const AudioBuffer& input, std::vector<ParamChange> changes,
                             const TransportState* transport = nullptr);
  // Delivers changes now, outside of a render (they all land at once).
  std::string ApplyChanges(const std::vector<ParamChange>& changes);

  Result<int> Latency();
  Result<uint32_t> Tail();  // UINT32_MAX: infinite

  // The state in kvhost's state file layout (StateFile.h), tagged with the plug-in's format and id.
  Result<std::vector<uint8_t>> SaveState();
  // Fails for a file of another plug-in, a damaged file, or a state the plug-in refuses.
  std::string LoadState(const std::vector<uint8_t>& state);
  // The format's own state blobs without the file around them (VST3: component and controller; CLAP: one), for a
  // host that stores them in a layout of its own.
  Result<std::vector<std::vector<uint8_t>>> SaveStateParts();
  std::string LoadStateParts(const std::vector<std::vector<uint8_t>>& parts);
  // A restart the plug-in asked for and the host has yet to carry out. It runs when the calls that serve requests
  // (LoadState, ApplyChanges, RunDueTimers, ...) see that it may, else it waits for ServeAfterStream: never while a
  // stream is open (BeginStream to EndStream, also when a state is restored meanwhile), and, once the owner defers
  // restarts (its audio thread may enter the plug-in at any time), only at ServeAfterStream.
  virtual bool RestartPending() const { return false; }
  void DeferRestarts(bool defer) { mRestartsDeferred = defer; }
  // How often the plug-in has announced a new latency.
  int LatencyChanges() const
  {
    std::lock_guard lock(mRecordLock);
    return mRecord.latencyChanges;
  }

  // The track the instance sits on, told through CLAP track-info or the VST3 channel context. Colour: 0xRRGGBB.
  std::string SetTrackName(const std::string& name) { return SetTrackInfo(name, mTrackColour); }
  std::string SetTrackInfo(const std::string& name, std::optional<uint32_t> colour);
  const std::string& TrackName() const { return mTrackName; }
  const std::optional<uint32_t>& TrackColour() const { return mTrackColour; }

  // Both also act on the requests the plug-in queued for the main thread (a restart may fail).
  std::string RunDueTimers();
  std::string FireAllTimers();  // every registered timer once
  size_t NumTimers() const { return mTimers.Size(); }

  HostRecord Record() const;

  bool IsMainThread() const { return std::this_thread::get_id() == mMainThread; }
  bool IsAudioThread() const { return std::this_thread::get_id() == mAudioThread.load(); }

  // ---- Driving the instance block by block from an owner's audio thread (a session, a plug-in hosting others).
  // A change in the format's own units; frames relative to the block start, sorted.
  struct NativeChange {
    int64_t frame;
    int index;
    double value;
  };
  struct Block {
    float** in32;  // the main buses, in the precision of the activation
    float** out32;
    double** in64;
    double** out64;
    int frames;
    int64_t position;  // of the block's first frame since processing started (steady time)
    std::span<const NativeChange> changes;
    const TransportState* transport = nullptr;  // nullptr: playing from `position` at 120 BPM
  };
  // Main thread: checks the changes and turns them into the format's units, sorted by frame (absolute frames).
  Result<std::vector<NativeChange>> PrepareChanges(std::vector<ParamChange> changes);
  // Main thread, before BeginStream: edits the plug-in made through the host, for the first block at frame 0.
  std::vector<ParamChange> TakePendingEdits() { return TakeEditsForProcessor(); }
  // Audio thread, never throwing or allocating: claims the calling thread as the audio thread and starts
  // processing (false: the plug-in refused); one block (false: the plug-in reported a failure or threw); the end.
  bool BeginStream();
  bool StreamBlock(const Block& block);
  void EndStream();
  // Main thread, between blocks while the owner's audio thread waits: timers due by now (rendered or wall time),
  // callbacks and descriptors, and what the processor reported. Restarts wait until processing has ended.
  std::string ServeBetweenBlocks();
  // Main thread, once processing has ended: everything ServeBetweenBlocks left, restarts included.
  std::string ServeAfterStream();
  // Main thread while the owner's audio thread goes on streaming (a plug-in hosting others): timers due, descriptors
  // and the plug-in's main-thread callbacks, nothing the audio side writes. Restarts wait for ServeAfterStream.
  std::string ServeAlongsideStream();
  TimerQueue& Timers() { return mTimers; }

  // ---- The editor, embedded into an X11 window the caller owns (EditorWindow.h opens one). Main thread.
  // Opens it and gives its size in pixels; an error text when it cannot, empty when open. A hostScale above 0 is
  // offered as the host's scale (CLAP set_scale before the window, VST3 setContentScaleFactor once attached); else
  // the editor takes the desktop's.
  std::string OpenEditor(unsigned long x11Window, int& width, int& height, double hostScale = 0.0)
  {
    return DoOpenEditor(x11Window, hostScale, width, height);
  }
  virtual void CloseEditor() = 0;  // nothing when none is open
  // Whether an editor could be embedded into an X11 window; asks the plug-in without leaving a view open.
  virtual bool HasEditor() = 0;
  // The last size the open editor asked for and got, {0, 0} when none since the last call.
  std::pair<int, int> TakeEditorResize() { return std::exchange(mEditorResize, {0, 0}); }

protected:
  explicit HostedPlugin(PluginInfo info);

  virtual std::string DoOpenEditor(unsigned long x11Window, double hostScale, int& width, int& height) = 0;
  virtual double ToNative(const ParamChange& change) = 0;
  virtual void DoActivate(const ProcessSetup& setup) = 0;
  virtual void DoDeactivate() = 0;
  virtual void DoSelectChannels(int inputs, int outputs) = 0;  // inactive; throws HostError when refused
  virtual bool StartProcessing() = 0;  // audio thread; false when refused
  virtual bool ProcessBlock(const Block& block) = 0;  // audio thread; false when the plug-in reports a failure
  virtual void StopProcessing() = 0;
  virtual void DeliverNow(std::span<const NativeChange> changes) = 0;  // main thread, not processing
  virtual int QueryLatency() = 0;                                        // active
  virtual uint32_t QueryTail() = 0;                                      // active
  virtual std::vector<std::vector<uint8_t>> DoSaveState() = 0;  // the format's state blobs
  virtual void DoLoadState(const std::vector<std::vector<uint8_t>>& parts) = 0;
  // Edits the plug-in made through the host since the last render, to send to its processing side at frame 0.
  virtual std::vector<ParamChange> TakeEditsForProcessor() { return {}; }
  virtual void DoSetTrackInfo() = 0;  // TrackName() and TrackColour() changed
  // Main thread: act on what the plug-in asked for (restart, callbacks). `processing`: a render is running.
  virtual void HandleRequests(bool processing) = 0;
  // Main thread while processing is started but the audio thread waits: callbacks and what the processor reported.
  virtual void HandlePausedRequests() { HandleRequests(true); }

  // Runs `job` on a fresh audio thread while this thread serves timers and requests; rethrows its HostError.
  void RunOnAudioThread(const std::function<void()>& job);
  // The throwing forms of Activate, PrepareChanges and Render, for the layer's own code.
  void ActivateOrThrow(const ProcessSetup& setup);
  std::vector<NativeChange> PrepareOrThrow(std::vector<ParamChange> changes);
  AudioBuffer RenderOrThrow(const AudioBuffer& input, std::vector<ParamChange> changes,
                            const TransportState* transport);
  // Runs `job` while active, activating with the last setup for its length when needed.
  void WhileActive(const std::function<void()>& job);
  // Reports a call the format's rules forbid (wrong thread or state), once per text.
  void NoteViolation(const std::string& text);
  // Whether HandleRequests may deactivate and activate the plug-in now (RestartPending).
  bool RestartMayRun() const { return !mStreamOpen.load() && (!mRestartsDeferred || mServingAfterStream); }

  TimerQueue mTimers;
  std::pair<int, int> mEditorResize{0, 0};
  mutable std::mutex mRecordLock;
  HostRecord mRecord;  // guarded by mRecordLock

private:
  PluginInfo mInfo;
  std::string mTrackName;
  std::optional<uint32_t> mTrackColour;
  std::thread::id mMainThread;
  std::atomic<std::thread::id> mAudioThread{};
  std::atomic<bool> mStreamOpen{false};
  bool mRestartsDeferred = false;
  bool mServingAfterStream = false;
  ProcessSetup mSetup;
  bool mActive = false;
};

}  // namespace kvhost
