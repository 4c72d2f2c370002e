#pragma once
// The format-neutral plug-in base. A product derives from it once; the VST3 and CLAP wrappers drive the same class.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Config.h"
#include "IByteChunk.h"
#include "IMidiMsg.h"
#include "IParam.h"

namespace iplug {

namespace igraphics {
class IGraphics;
}

using sample = double;

enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kRecompile, kUnknown };

struct ITimeInfo {
  double mTempo = 120.0;
  double mSamplePos = 0.0;  // in samples since the timeline's start
  double mPPQPos = 0.0;
  int mNumerator = 4;
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mTransportLoopEnabled = false;
};

struct TrackInfo {
  std::string name;
  bool hasColor = false;
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// What a plug-in asks of its host; each wrapper implements it. Threads as tagged (see the list above Plugin).
class IHostBridge {
public:
  virtual ~IHostBridge() = default;
  // [main-thread | idle-thread] One edit gesture. The VST3 wrapper holds a value set on the kit's own idle thread
  // and sends it as one whole gesture from the next main-thread call; the CLAP wrapper drops (and logs) any edit made
  // off the main thread.
  virtual void BeginEdit(int paramIdx) = 0;
  virtual void PerformEdit(int paramIdx, double normalized) = 0;
  virtual void EndEdit(int paramIdx) = 0;
  // [any-thread] The reported latency changed; the wrapper tells the host by the format's rules: VST3 at once on the
  // main thread outside process and setActive, else at the next idle tick or main-thread call; CLAP by a restart
  // request while active, at the next activate while inactive.
  virtual void LatencyChanged() = 0;
  // [any-thread] The tail changed (CLAP tells the host from the next process).
  virtual void TailChanged() {}
  // [main-thread | idle-thread] The editor asks for a new size; false when the host refuses. The VST3 view refuses a
  // size asked off the host's thread and asks for it at its next tick.
  virtual bool ResizeEditor(int width, int height) { (void)width; (void)height; return false; }
  // [any-thread] "VST3" or "CLAP": the format this instance runs in.
  virtual const char* FormatName() const { return ""; }
  // [main-thread | idle-thread] The product switched the host's bypass (Config::hostBypass): told as one edit
  // gesture where the format has it.
  virtual void HostBypassEdit(bool on) { (void)on; }
  // [any-thread] True only for the standalone program's wrapper, where there is no host around the plug-in.
  virtual bool IsAppWrapper() const { return false; }
  // [any-thread] The CLAP wrapper's `const clap_host*`; nullptr elsewhere.
  virtual const void* GetClapHost() const { return nullptr; }
  // [main-thread] The host's name as it gives it (VST3 host application, CLAP host record); empty when it gives none.
  virtual std::string HostName() const { return {}; }
  // [audio-thread] MIDI the plug-in sends; false when the host has no MIDI output for it.
  virtual bool SendMidiMsg(const IMidiMsg& msg) { (void)msg; return false; }
  virtual bool SendSysEx(const ISysEx& msg) { (void)msg; return false; }
};

// The open editor as the plug-in sees it; the graphics layer implements it.
class IEditorLink {
public:
  virtual ~IEditorLink() = default;
  // [main-thread | idle-thread] A value changed outside the editor (host, preset, idle code): show it. The idle
  // thread is the kit's own only while the editor is out of sight.
  virtual void SendParameterValueFromDelegate(int paramIdx, double normalized) = 0;
  // False while its window is known to be out of sight (unmapped, in a window the host hid, covered): work that only
  // feeds what it shows can rest. Any thread.
  virtual bool MayBeSeen() const { return true; }
};

struct InstanceInfo {};

struct EditorRings;

// Threads, as the hooks and accessors below are tagged ([audio-thread] etc.; "|" joins the threads a call may come
// on, [any-thread] is safe on every thread):
// - audio-thread: the host's processing thread (VST3 process, CLAP process, the standalone program's device
//   callback), one block at a time. It never waits, locks or allocates.
// - main-thread: the host's main (user-interface) thread, where it activates the instance and shows its editor.
// - idle-thread: where RunIdle runs. The main thread, or in a VST3 host that offers no timer while no editor of the
//   instance is seen, the kit's own idle thread ("KV<Product>Idle"), which ticks the module's instances one after the
//   other holding the instance lock. Never two at once, never during a host call on the main thread.
// - restoring-thread: where the host loads a state, also while the audio thread processes. CLAP: the main thread.
//   VST3: whichever thread the host calls setState on (its main thread, or a worker that loads the project),
//   holding the instance lock.
// - saving-thread: where the host saves a state. CLAP: the main thread. VST3: whichever thread the host calls
//   getState on, holding the instance lock, also while the audio thread processes.
// The instance lock (IdleThread.h) is the VST3 wrapper's, one for all instances of the module: held around every
// host call on the main thread but process, around each tick of the kit's idle thread and around every state call.
// A CLAP instance needs none: its host calls other than processing, its idle and its states all come on the main
// thread.
//
// Lifetime: the constructor runs on the thread the host creates the instance on (VST3 instances one at a time,
// whichever the thread), before any wrapper is attached: no host, so edits reach no one and GetHostName() is empty.
// Each module also makes one probe instance that only describes the plug-in (its Config) and is destroyed without
// any other call. Then rate and block size are set, OnReset and OnActivate(true) come before the first ProcessBlock
// and OnActivate(false) after the last one. The destructor runs once the editor is closed and processing has
// stopped, on the main thread (CLAP destroy; VST3 the last release, normally there); no idle tick runs during or
// after it.
class Plugin {
public:
  // Creates config.nParams parameters; the product's constructor then calls GetParam(i)->Init...().
  Plugin(const InstanceInfo& info, const Config& config);
  virtual ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // ---- Hooks for the product -------------------------------------------------------------------------------------
  // [main-thread] On activation (VST3 setActive(true), CLAP activate, the standalone program's new rate): rate,
  // block size and channel connections are set. Never while ProcessBlock runs.
  virtual void OnReset() {}
  // [main-thread] True before the first block (in the plug-in formats right after OnReset); false once the host has
  // stopped processing.
  virtual void OnActivate(bool active) { (void)active; }
  // [audio-thread] Double buffers for the connected channels; NInChansConnected()/NOutChansConnected() tell how many.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // [audio-thread | main-thread | idle-thread | restoring-thread] A parameter has its new value. Where it runs
  // depends on the source:
  // - kHost: the audio thread, before the block the change belongs to (VST3 process, CLAP process, or CLAP
  //   params.flush while active); CLAP params.flush while inactive: the main thread.
  // - kUI: the thread of SetParameterValue: the main thread (an editor gesture) or the idle thread (idle code).
  // - kPresetRecall: the restoring thread, once per parameter from OnRestoreState.
  // - kReset: the standalone program's main thread, once per parameter before its stream starts.
  // Calls from different threads may overlap (a VST3 restore on a worker while the audio thread takes automation):
  // keep it to what the audio thread may do, such as storing the new value in atomics.
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  virtual void OnParamChange(int paramIdx, EParamSource source) { (void)source; OnParamChange(paramIdx); }
  // [idle-thread | main-thread] The value is being shown (SendParameterValueFromDelegate): the idle thread after a
  // host change, the main thread after a restore there or a VST3 host's setParamNormalized (on the thread of that
  // call, normally the main one).
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown) { (void)paramIdx; (void)source; }
  // [idle-thread] About every 33 ms from RunIdle, with or without an editor.
  virtual void OnIdle() {}
  // [idle-thread] Work the idle calls still have to finish (a restored state to apply, files being read on a
  // worker); tools that picture a settled state keep calling RunIdle until it is false.
  virtual bool IdleWorkPending() const { return false; }
  // [main-thread] The editor opened in the host's window (VST3 attached, CLAP set_parent), its controls laid out;
  // GetEditor() is it until OnUIClose, which comes when it closes (VST3 removed or the view released, CLAP destroy
  // or another parent), before its controls go.
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}
  // Products with their own chunk override these; the default is the kit's parameter block.
  // [saving-thread] CLAP state.save; VST3 getState, holding the instance lock (so never during idle or a
  // main-thread host call).
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  // [restoring-thread] Holding the instance lock. Returns the position after the state, or -1 when the chunk is
  // refused (the state stays as it was).
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
  // [restoring-thread] After UnserializeState took the chunk: OnParamChange(kPresetRecall) for every parameter, and an
  // open editor is shown every value, at once on the main thread, else by the next RunIdle.
  virtual void OnRestoreState();
  // [audio-thread] MIDI reaching the audio side (from a device or the editor), in the block it belongs to, in the
  // standalone program: the plug-in formats deliver no MIDI here.
  virtual void ProcessMidiMsg(const IMidiMsg& msg) { (void)msg; }
  virtual void ProcessSysEx(const ISysEx& msg) { (void)msg; }
  // [idle-thread] MIDI the audio side processed, shown to the editor by RunIdle.
  virtual void OnMidiMsgUI(const IMidiMsg& msg) { (void)msg; }
  virtual void OnSysexMsgUI(const ISysEx& msg) { (void)msg; }
  // [main-thread] A program's About and manual commands ask first; false lets the program show its own.
  virtual bool OnHostRequestingAboutBox() { return false; }
  virtual bool OnHostRequestingProductHelp() { return false; }

  // ---- Parameters ------------------------------------------------------------------------------------------------
  // [any-thread] The list is fixed once the constructor has run.
  int NParams() const { return int(mParams.size()); }
  IParam* GetParam(int idx) { return idx >= 0 && idx < NParams() ? mParams[size_t(idx)].get() : nullptr; }
  const IParam* GetParam(int idx) const { return idx >= 0 && idx < NParams() ? mParams[size_t(idx)].get() : nullptr; }
  // [saving-thread] and [restoring-thread] The kit's parameter block: NParams() doubles (plain values, little-endian),
  // nothing else. Reading refuses a block that is cut short and leaves every value as it was. SetStateChunk also
  // refuses trailing bytes unless the product writes its own chunk (Config::stateChunks).
  bool SerializeParams(IByteChunk& chunk) const;
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  // [saving-thread] and [restoring-thread] Whole-state helpers the wrappers call: refuse bad chunks, no exception
  // escapes. GetStateChunk appends the state to chunk only when it was written whole; SetStateChunk puts every
  // parameter back when the product refuses. A host may restore state from a thread other than its main thread: then
  // onMainThread is false and an open editor is shown the restored values by the next RunIdle instead of at once.
  bool GetStateChunk(IByteChunk& chunk) const;
  bool SetStateChunk(const IByteChunk& chunk, bool onMainThread = true);

  // ---- Edit gestures from the editor or idle code [main-thread | idle-thread] --------------------------------------
  void BeginInformHostOfParamChange(int paramIdx);
  // Sets the parameter (snapped to its step: IParam::Constrain), tells the host and calls OnParamChange(kUI).
  void SetParameterValue(int paramIdx, double normalized);
  void EndInformHostOfParamChange(int paramIdx);
  // Tells an open editor about a value and calls OnParamChangeUI(kDelegate) (does not touch the host).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  // Sends every current value to the host as a finished edit, so it re-reads them and marks the project changed.
  void DirtyParametersFromUI();

  // ---- MIDI -----------------------------------------------------------------------------------------------------
  // [audio-thread] To the host's MIDI output; false when there is none.
  bool SendMidiMsg(const IMidiMsg& msg) { return mHost && mHost->SendMidiMsg(msg); }
  bool SendSysEx(const ISysEx& msg) { return mHost && mHost->SendSysEx(msg); }
  // [main-thread] From the editor: processed on the audio side in the next block; false when the ring is full.
  bool SendMidiMsgFromUI(const IMidiMsg& msg);

  // ---- Processing context ----------------------------------------------------------------------------------------
  const Config& GetConfig() const { return mConfig; }  // [any-thread]
  // [main-thread | audio-thread] Set on the main thread while no block is processed (SetSampleRateAndBlockSize,
  // SetChannelConnections).
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int NInChansConnected() const { return mInChansConnected; }
  int NOutChansConnected() const { return mOutChansConnected; }
  const std::vector<ChannelConfig>& GetChannelConfigs() const { return mChannelConfigs; }
  int MaxNInputChannels() const;
  int MaxNOutputChannels() const;

  // [any-thread] Both wrappers take the news from any thread (IHostBridge::LatencyChanged, TailChanged); the host is
  // told only when the value changes.
  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  void SetLatency(int samples);
  int GetTailSize() const { return mTailSize.load(std::memory_order_relaxed); }
  void SetTailSize(int samples);

  // [audio-thread] The host's transport for the block being processed: the wrappers set it in process before each
  // block (or piece of one), so only ProcessBlock and what it calls read it whole.
  const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }
  bool GetTransportIsRunning() const { return mTimeInfo.mTransportIsRunning; }
  double GetSamplePos() const { return mTimeInfo.mSamplePos; }
  double GetTempo() const { return mTimeInfo.mTempo; }

  const TrackInfo& GetTrackInfo() const { return mTrackInfo; }  // [main-thread]
  // [any-thread] The host's bypass switch (Config::hostBypass). The wrapper stores it from any thread; the product
  // reads it.
  bool GetHostBypass() const { return mHostBypass.load(std::memory_order_relaxed); }
  void SetHostBypassFromHost(bool on) { mHostBypass.store(on, std::memory_order_relaxed); }
  // [main-thread | idle-thread] The product moves the host's switch, told to the host as one edit.
  void SetHostBypassFromPlugin(bool on)
  {
    mHostBypass.store(on, std::memory_order_relaxed);
    if (mHost) mHost->HostBypassEdit(on);
  }
  const std::string& GetTrackName() const { return mTrackInfo.name; }  // [main-thread]
  // [main-thread] The host's name; empty before a wrapper is attached or when the host gives none.
  std::string GetHostName() const { return mHost ? mHost->HostName() : std::string(); }

  // ---- Editor [main-thread] unless tagged ------------------------------------------------------------------------
  bool HasUI() const { return mConfig.hasUI; }  // [any-thread]
  IEditorLink* GetEditor() const { return mEditor; }  // [main-thread | idle-thread]
  void AttachEditor(IEditorLink* editor);  // calls OnUIOpen
  void DetachEditor();                      // calls OnUIClose
  // [main-thread | idle-thread] Asks the host for a new size, kept within the size limits; the size is remembered
  // when the host agrees.
  bool EditorResize(int width, int height);
  // Set by a product's constructor to declare its editor; kit/graphics calls them when the editor opens: the first
  // returns a new graphics object (igraphics::MakeGraphics) when the host asks for an editor (CLAP gui.create on the
  // main thread, VST3 createView on the host's thread holding the instance lock), the second fills it with controls
  // on the main thread as it opens in the host's window (and at a resize, for editors that lay out anew then).
  std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
  std::function<void(igraphics::IGraphics*)> mLayoutFunc;
  // The editor's size limits (0 = none); products whose views differ in size change them at run time, and with them
  // whether the host may resize the editor (the configuration's hostResize).
  void SetEditorSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight);
  void SetEditorHostResize(bool hostMayResize) { mConfig.hostResize = hostMayResize; }
  // The editor's current size and draw scale (the last known ones while it is closed); the graphics layer reports
  // them on opening and resizing, and reads them back to open at the stored size.
  void SetEditorSize(int width, int height, float scale);
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  float GetEditorScale() const { return mEditorScale; }
  // [saving-thread] and [restoring-thread] 32-bit width, 32-bit height, 32-bit float scale. Reading refuses a short
  // block, a size below 1 or a scale that is not finite and positive, and then keeps the size it had.
  bool SerializeEditorSize(IByteChunk& chunk) const;
  int UnserializeEditorSize(const IByteChunk& chunk, int startPos);
  // The native window the open editor draws in (an X11 window id here), 0 while none: a product places windows of
  // its own over it. The window layer sets it.
  unsigned long GetEditorWindowId() const { return mEditorWindowId; }
  void SetEditorWindowId(unsigned long id) { mEditorWindowId = id; }

  // ---- Wrapper side ----------------------------------------------------------------------------------------------
  // [any-thread] Set once by the wrapper's constructor, on the thread that creates the instance, before any other
  // call.
  void SetHostBridge(IHostBridge* bridge) { mHost = bridge; }
  IHostBridge* GetHostBridge() const { return mHost; }
  // [main-thread] Sets rate and maximum block size and sizes the conversion buffers, not while processing. It does
  // not call OnReset: the wrapper does, once rate, block size and channel connections are all set. A rate that is
  // not finite and positive keeps the previous one; the block size is kept within 1 .. kMaxBlockSize.
  void SetSampleRateAndBlockSize(double sampleRate, int maxBlockSize);
  static constexpr int kMaxBlockSize = 65536;
  // [main-thread] Clamped to 0 .. MaxNInputChannels() / MaxNOutputChannels(); both start at the maximum.
  void SetChannelConnections(int inputs, int outputs);
  void SetTimeInfo(const ITimeInfo& info) { mTimeInfo = info; }      // [audio-thread]
  void SetTrackInfo(const TrackInfo& info) { mTrackInfo = info; }   // [main-thread]
  // [audio-thread | main-thread] A host change (CLAP params.flush while inactive comes on the main thread) of one
  // parameter, normalised or plain (the value kept as IParam::Set keeps it, OnParamChange(kHost) called). The next
  // RunIdle shows the new value in an open editor.
  void SetParameterFromHost(int paramIdx, double normalized);
  void SetPlainParameterFromHost(int paramIdx, double plain);
  // [idle-thread] About every 33 ms, editor or not: on the host's main thread, or on the kit's own idle thread (a VST3
  // host with no timer), never while an editor that may be seen exists or the host calls in; a size asked of an editor
  // out of sight there is refused and goes to the host from its own thread. Shows host changes to an open editor, calls
  // OnIdle.
  void RunIdle();
  // [audio-thread] Runs ProcessBlock with the host's buffers converted to double; blocks longer than the prepared
  // block size are processed in pieces (with the transport position moved on for each piece).
  // Missing input channels read as silence; output channels past those connected are cleared.
  void ProcessBuffers(float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames);
  void ProcessBuffers(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames);
  // [audio-thread] Before the block's processing: hands MIDI from a device to ProcessMidiMsg / ProcessSysEx and
  // forwards it for the editor (dropped when that ring is full); DrainMidiFromUI processes the editor's messages.
  void ProcessMidiFromDevice(const IMidiMsg& msg);
  void ProcessSysExFromDevice(const ISysEx& msg);
  void DrainMidiFromUI();

private:
  template <typename T>
  void ProcessConverted(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);
  bool CanPassThrough(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames) const;
  void RunProcessBlock(int nFrames, int frameOffset);
  template <typename T>
  void ClearUnconnectedOutputs(T** outputs, int nOutputs, int nFrames);

  Config mConfig;
  std::vector<ChannelConfig> mChannelConfigs;
  std::vector<std::unique_ptr<IParam>> mParams;
  IHostBridge* mHost = nullptr;
  IEditorLink* mEditor = nullptr;

  double mSampleRate = 44100.0;
  int mBlockSize = 1024;
  int mInChansConnected = 0;
  int mOutChansConnected = 0;
  // Set from reset and idle code, read by the wrapper on its own thread.
  std::atomic<int> mLatency{0};
  std::atomic<int> mTailSize{0};
  std::atomic<bool> mHostBypass{false};
  ITimeInfo mTimeInfo;
  TrackInfo mTrackInfo;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  float mEditorScale = 1.0f;
  unsigned long mEditorWindowId = 0;
  // One flag per parameter: changed by the host on the audio thread, not yet shown in the editor.
  std::unique_ptr<std::atomic<bool>[]> mHostChanged;
  // Set by SetStateChunk around OnRestoreState when the restore runs off the main thread.
  bool mRestoringOffMainThread = false;

  // MIDI between the audio side and the editor; allocated with the plug-in.
  std::unique_ptr<EditorRings> mEditorRings;

  // Conversion buffers, sized by SetSampleRateAndBlockSize so the audio thread never allocates.
  std::vector<std::vector<sample>> mInBuffers, mOutBuffers;
  std::vector<sample*> mInPtrs, mOutPtrs;
};

using IPlugVST3 = Plugin;
using IPlugCLAP = Plugin;

// Each deliverable's product library defines this: a new instance of its plug-in class.
Plugin* MakePlug(const InstanceInfo& info);

}  // namespace iplug
