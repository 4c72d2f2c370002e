/*
 * Runs a plug-in instance between three callers: the host's wrapper, the audio processing and the
 * editor. Parameter values live in the IParam objects. A change from the host sets the value,
 * calls OnParamChange and leaves a flag that RunIdle later turns into an editor update, while an
 * edit in the editor goes to the host at once. MIDI and SysEx cross between the audio side and the
 * editor through fixed rings that drop the newest message when full. Audio enters through
 * ProcessBuffers, which hands ProcessBlock either the host's memory or internal buffers, so the
 * sample rate, block size and connections must be set before it runs.
 */
#include "kit/core/Plugin.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "IPlugQueue.h"

namespace iplug {

// The kit's processor rings: MIDI and SysEx the audio side processed, for the editor, and MIDI from the editor.
struct EditorRings {
  // One slot of a ring stays free, so this holds 32 messages between two idle ticks, and the SysEx
  // ring holds 4.
  IPlugQueue<IMidiMsg, 33> midiToEditor;
  IPlugQueue<SysExData, 5> sysExToEditor;
  IPlugQueue<IMidiMsg, 33> midiFromEditor;
};

namespace {

// The member pointer selects inputs or outputs. An empty list gives 0, so the result is never
// negative.
int MaxOf(const std::vector<ChannelConfig>& configs, int ChannelConfig::*side)
{
  int most = 0;
  for (const ChannelConfig& config : configs) most = std::max(most, config.*side);
  return most;
}

// Compares half-open ranges, so blocks that merely touch do not overlap: with 64 frames, b == a +
// 64 gives false. std::less is used because a plain < between pointers into unrelated arrays has
// no specified result.
template <typename T>
bool Overlaps(const T* a, const T* b, int nFrames)
{
  const std::less<const T*> before;
  return before(a, b + nFrames) && before(b, a + nFrames);
}

}  // namespace

// The channel list is parsed in the initialiser list because the maximum channel counts, and
// through them the connections and buffer sizes, are computed from it. Every channel starts
// connected, and the last call sizes the buffers from the members' initial rate and block size,
// before a host has announced its own.
Plugin::Plugin(const InstanceInfo& info, const Config& config)
    : mConfig(config), mChannelConfigs(ParseChannelIO(config.channelIO)), mEditorRings(std::make_unique<EditorRings>())
{
  (void)info;
  const int nParams = std::max(0, config.nParams);
  mParams.reserve(size_t(nParams));
  for (int i = 0; i < nParams; ++i) mParams.push_back(std::make_unique<IParam>());
  // make_unique value-initialises the array, so every flag starts as false.
  mHostChanged = std::make_unique<std::atomic<bool>[]>(size_t(nParams));
  mLatency.store(std::max(0, config.latency), std::memory_order_relaxed);
  mEditorWidth = config.editorWidth;
  mEditorHeight = config.editorHeight;
  mInChansConnected = MaxNInputChannels();
  mOutChansConnected = MaxNOutputChannels();
  SetSampleRateAndBlockSize(mSampleRate, mBlockSize);
}

// Defined here because unique_ptr can only delete EditorRings where that type is complete.
Plugin::~Plugin() = default;

// The default processing copies each input to the output of the same number and silences the
// outputs beyond: with one input and two outputs, output 0 is the copy and output 1 is silent.
void Plugin::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  for (int c = 0; c < NOutChansConnected(); ++c) {
    if (c < NInChansConnected())
      std::copy_n(inputs[c], nFrames, outputs[c]);
    else
      std::fill_n(outputs[c], nFrames, 0.0);
  }
}

void Plugin::OnRestoreState()
{
  for (int i = 0; i < NParams(); ++i) {
    // Called for every parameter, changed or not, and only after all values are in, so a hook can
    // read the other parameters too.
    OnParamChange(i, kPresetRecall);
    // The editor belongs to the main thread: off it, the next idle tick shows the value.
    if (mRestoringOffMainThread)
      mHostChanged[size_t(i)].store(true, std::memory_order_release);
    else if (mEditor)
      SendParameterValueFromDelegate(i, mParams[size_t(i)]->Value(), false);
  }
}

// ---- State ---------------------------------------------------------------------------------------------------------

bool Plugin::SerializeParams(IByteChunk& chunk) const
{
  // The block is bare doubles in index order, without a count or names, so adding, removing or
  // reordering parameters changes the format.
  for (const auto& param : mParams) {
    const double value = param->Value();
    if (chunk.Put(&value) < 0) return false;
  }
  return true;
}

int Plugin::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  const int count = NParams();
  int pos = startPos;
  // Read everything before touching a parameter, so a short block changes nothing.
  std::vector<double> values(static_cast<size_t>(count));
  for (double& value : values) {
    pos = chunk.Get(&value, pos);
    if (pos < 0) return -1;
  }
  // Set() clamps each value to the range and puts stepped parameters on a step; a NaN becomes the
  // default.
  for (int i = 0; i < count; ++i) mParams[size_t(i)]->Set(values[size_t(i)]);
  return pos;
}

bool Plugin::GetStateChunk(IByteChunk& chunk) const
{
  try {
    // Built in a local chunk, so a serialisation that fails half-way leaves nothing in the
    // caller's chunk.
    IByteChunk state;
    if (!SerializeState(state)) return false;
    return chunk.PutChunk(state) >= 0;
  } catch (...) {
    return false;
  }
}

bool Plugin::SetStateChunk(const IByteChunk& chunk, bool onMainThread)
{
  // Declared outside the try so the rollback can reach it. If filling it throws, no parameter has
  // been touched yet, and the rollback only runs over the values it holds.
  std::vector<double> before;
  bool accepted = false;
  try {
    before.reserve(mParams.size());
    for (const auto& param : mParams) before.push_back(param->Value());
    // Without custom state chunks, three parameters take 24 bytes: a 32-byte chunk ends at 24 and
    // is refused, and a short one gives -1 and is refused as well.
    const int end = UnserializeState(chunk, 0);
    // A chunk that is only the parameter block must be exactly that long: a longer one is not ours.
    accepted = mConfig.stateChunks ? end >= 0 : end == chunk.Size();
  } catch (...) {
    accepted = false;
  }
  if (!accepted) {
    // A refusal may come after some values were already set: put them all back.
    for (size_t i = 0; i < before.size(); ++i) mParams[i]->Set(before[i]);
    return false;
  }
  mRestoringOffMainThread = !onMainThread;
  try {
    OnRestoreState();
  } catch (...) {
    // The state is in; an editor or hook failing to follow it must not reach the wrapper.
  }
  // Outside the try, so the flag is cleared even when a hook threw; otherwise later restores would
  // be taken as off the main thread.
  mRestoringOffMainThread = false;
  return true;
}

// ---- Edit gestures -------------------------------------------------------------------------------------------------

void Plugin::BeginInformHostOfParamChange(int paramIdx)
{
  if (mHost && GetParam(paramIdx)) mHost->BeginEdit(paramIdx);
}

void Plugin::SetParameterValue(int paramIdx, double normalized)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  // Constrain also snaps continuous parameters, which Set() alone does not. For a range of 0 to 10
  // with step 0.5, 0.33 becomes 3.3, then 3.5, and the host is told 0.35 rather than the 0.33 that
  // came in.
  param->Set(param->Constrain(param->FromNormalized(normalized)));
  if (mHost) mHost->PerformEdit(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kUI);
}

void Plugin::EndInformHostOfParamChange(int paramIdx)
{
  if (mHost && GetParam(paramIdx)) mHost->EndEdit(paramIdx);
}

void Plugin::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  if (mEditor) {
    // A normalised value goes through the plain one and back, so the editor shows the position the
    // parameter can really hold: 0.7 on a switch becomes 1.
    const double n = normalized ? param->ToNormalized(param->FromNormalized(value)) : param->ToNormalized(value);
    mEditor->SendParameterValueFromDelegate(paramIdx, n);
  }
  OnParamChangeUI(paramIdx, kDelegate);
}

// Reports every current value to the host as a complete gesture of its own. No value changes, so
// OnParamChange is not called.
void Plugin::DirtyParametersFromUI()
{
  if (!mHost) return;
  for (int i = 0; i < NParams(); ++i) {
    mHost->BeginEdit(i);
    mHost->PerformEdit(i, mParams[size_t(i)]->GetNormalized());
    mHost->EndEdit(i);
  }
}

// ---- Processing context --------------------------------------------------------------------------------------------

int Plugin::MaxNInputChannels() const { return MaxOf(mChannelConfigs, &ChannelConfig::inputs); }

int Plugin::MaxNOutputChannels() const { return MaxOf(mChannelConfigs, &ChannelConfig::outputs); }

void Plugin::SetLatency(int samples)
{
  samples = std::max(0, samples);
  // exchange() returns the previous value, so the host hears of real changes only, and the new
  // latency is already stored if it asks for it from inside the callback.
  if (mLatency.exchange(samples, std::memory_order_relaxed) != samples && mHost) mHost->LatencyChanged();
}

void Plugin::SetTailSize(int samples)
{
  samples = std::max(0, samples);
  if (mTailSize.exchange(samples, std::memory_order_relaxed) != samples && mHost) mHost->TailChanged();
}

// ---- Editor --------------------------------------------------------------------------------------------------------

void Plugin::AttachEditor(IEditorLink* editor)
{
  if (editor == mEditor) return;
  DetachEditor();
  if (!editor) return;
  mEditor = editor;
  OnUIOpen();
}

void Plugin::DetachEditor()
{
  if (!mEditor) return;
  // The hook runs while mEditor is still set, so it can still send to the editor.
  OnUIClose();
  mEditor = nullptr;
}

bool Plugin::EditorResize(int width, int height)
{
  // A limit of 0 means no limit. The maximum is applied last and wins over a larger minimum: 400
  // to 300 gives 300. The size is stored only once the host has accepted it.
  if (mConfig.minWidth > 0) width = std::max(width, mConfig.minWidth);
  if (mConfig.maxWidth > 0) width = std::min(width, mConfig.maxWidth);
  if (mConfig.minHeight > 0) height = std::max(height, mConfig.minHeight);
  if (mConfig.maxHeight > 0) height = std::min(height, mConfig.maxHeight);
  if (width < 1 || height < 1 || !mHost || !mHost->ResizeEditor(width, height)) return false;
  mEditorWidth = width;
  mEditorHeight = height;
  return true;
}

void Plugin::SetEditorSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mConfig.minWidth = std::max(0, minWidth);
  mConfig.maxWidth = std::max(0, maxWidth);
  mConfig.minHeight = std::max(0, minHeight);
  mConfig.maxHeight = std::max(0, maxHeight);
}

void Plugin::SetEditorSize(int width, int height, float scale)
{
  if (width < 1 || height < 1 || !std::isfinite(scale) || !(scale > 0.0f)) return;
  mEditorWidth = width;
  mEditorHeight = height;
  mEditorScale = scale;
}

bool Plugin::SerializeEditorSize(IByteChunk& chunk) const
{
  // Copied into fixed-width variables, so the stored layout is two 32-bit integers and a float.
  const int32_t width = mEditorWidth, height = mEditorHeight;
  const float scale = mEditorScale;
  return chunk.Put(&width) >= 0 && chunk.Put(&height) >= 0 && chunk.Put(&scale) >= 0;
}

int Plugin::UnserializeEditorSize(const IByteChunk& chunk, int startPos)
{
  int32_t width = 0, height = 0;
  float scale = 0.0f;
  int pos = chunk.Get(&width, startPos);
  if (pos >= 0) pos = chunk.Get(&height, pos);
  if (pos >= 0) pos = chunk.Get(&scale, pos);
  // Checked here as well because SetEditorSize ignores bad values silently, while the caller needs
  // -1. Nothing is stored until all three fields are read and valid.
  if (pos < 0 || width < 1 || height < 1 || !std::isfinite(scale) || !(scale > 0.0f)) return -1;
  SetEditorSize(width, height, scale);
  return pos;
}

// ---- Wrapper side --------------------------------------------------------------------------------------------------

void Plugin::SetSampleRateAndBlockSize(double sampleRate, int maxBlockSize)
{
  if (std::isfinite(sampleRate) && sampleRate > 0.0) mSampleRate = sampleRate;
  // At least 1, because ProcessConverted advances by this amount and would never finish with 0.
  mBlockSize = std::clamp(maxBlockSize, 1, kMaxBlockSize);
  const size_t frames = size_t(mBlockSize);
  // Reallocates the buffers, so this must not run while a block is being processed. The pointer
  // arrays are only sized here; each ProcessBuffers call fills them.
  mInBuffers.assign(size_t(MaxNInputChannels()), std::vector<sample>(frames, 0.0));
  mOutBuffers.assign(size_t(MaxNOutputChannels()), std::vector<sample>(frames, 0.0));
  mInPtrs.resize(mInBuffers.size());
  mOutPtrs.resize(mOutBuffers.size());
}

void Plugin::SetChannelConnections(int inputs, int outputs)
{
  // The clamp keeps channel indices below the connected counts inside the internal buffers.
  mInChansConnected = std::clamp(inputs, 0, MaxNInputChannels());
  mOutChansConnected = std::clamp(outputs, 0, MaxNOutputChannels());
}

void Plugin::SetParameterFromHost(int paramIdx, double normalized)
{
  if (IParam* param = GetParam(paramIdx)) SetPlainParameterFromHost(paramIdx, param->FromNormalized(normalized));
}

void Plugin::SetPlainParameterFromHost(int paramIdx, double plain)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->Set(plain);
  OnParamChange(paramIdx, kHost);
  // Set after the value, and the release pairs with the exchange in RunIdle, so the idle tick that
  // sees the flag also sees the value.
  mHostChanged[size_t(paramIdx)].store(true, std::memory_order_release);
}

void Plugin::RunIdle()
{
  for (int i = 0; i < NParams(); ++i) {
    // The flag is cleared before the value is read, so a change arriving in between sets it again
    // and is shown on the next tick. It is cleared without an editor too, so old changes do not
    // pile up for the next one.
    if (mHostChanged[size_t(i)].exchange(false, std::memory_order_acq_rel) && mEditor)
      SendParameterValueFromDelegate(i, mParams[size_t(i)]->Value(), false);
  }
  IMidiMsg msg;
  while (mEditorRings->midiToEditor.Pop(msg)) OnMidiMsgUI(msg);
  SysExData sysEx;
  while (mEditorRings->sysExToEditor.Pop(sysEx)) OnSysexMsgUI(sysEx.View());
  OnIdle();
}

bool Plugin::SendMidiMsgFromUI(const IMidiMsg& msg) { return mEditorRings->midiFromEditor.Push(msg); }

void Plugin::ProcessMidiFromDevice(const IMidiMsg& msg)
{
  ProcessMidiMsg(msg);
  // A full ring loses only the editor's copy; the message has already been processed.
  mEditorRings->midiToEditor.Push(msg);
}

void Plugin::ProcessSysExFromDevice(const ISysEx& msg)
{
  ProcessSysEx(msg);
  if (msg.mSize >= 0 && msg.mSize <= SysExData::kMaxSize)
    mEditorRings->sysExToEditor.Push(SysExData(msg.mOffset, msg.mSize, msg.mData));
}

void Plugin::DrainMidiFromUI()
{
  IMidiMsg msg;
  while (mEditorRings->midiFromEditor.Pop(msg)) ProcessMidiMsg(msg);
}

void Plugin::RunProcessBlock(int nFrames, int frameOffset)
{
  // A piece of a longer host block starts later on the timeline.
  const ITimeInfo whole = mTimeInfo;
  if (frameOffset > 0 && mTimeInfo.mTransportIsRunning) {
    mTimeInfo.mSamplePos += frameOffset;
    // Frames to quarter notes: 512 frames at 48000 Hz and 120 BPM are 512 / 48000 * 120 / 60,
    // about 0.0213.
    mTimeInfo.mPPQPos += frameOffset / mSampleRate * mTimeInfo.mTempo / 60.0;
  }
  ProcessBlock(mInPtrs.data(), mOutPtrs.data(), nFrames);
  // Offsets count from the start of the host block, so without this reset they would add up from
  // piece to piece.
  mTimeInfo = whole;
}

template <typename T>
void Plugin::ClearUnconnectedOutputs(T** outputs, int nOutputs, int nFrames)
{
  if (!outputs) return;
  for (int c = mOutChansConnected; c < nOutputs; ++c)
    if (outputs[c]) std::fill_n(outputs[c], nFrames, T(0));
}

template <typename T>
void Plugin::ProcessConverted(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  if (!inputs) nInputs = 0;
  if (!outputs) nOutputs = 0;
  // Set on each call because the pass-through path leaves the host's pointers here.
  for (size_t c = 0; c < mInBuffers.size(); ++c) mInPtrs[c] = mInBuffers[c].data();
  for (size_t c = 0; c < mOutBuffers.size(); ++c) mOutPtrs[c] = mOutBuffers[c].data();

  // Longer host blocks are cut up: 1200 frames with a block size of 512 run as 512, 512 and 176.
  // Each piece copies all its inputs before any output is written, so a host may use the same
  // buffer for both.
  for (int start = 0; start < nFrames; start += mBlockSize) {
    const int n = std::min(mBlockSize, nFrames - start);
    for (int c = 0; c < int(mInBuffers.size()); ++c) {
      sample* dst = mInBuffers[size_t(c)].data();
      if (c < mInChansConnected && c < nInputs && inputs[c])
        std::copy_n(inputs[c] + start, n, dst);
      else
        std::fill_n(dst, n, 0.0);
    }
    for (auto& buffer : mOutBuffers) std::fill_n(buffer.data(), n, 0.0);

    RunProcessBlock(n, start);

    for (int c = 0; c < std::min(mOutChansConnected, nOutputs); ++c)
      if (outputs[c]) std::copy_n(mOutBuffers[size_t(c)].data(), n, outputs[c] + start);
  }
  ClearUnconnectedOutputs(outputs, nOutputs, nFrames);
}

bool Plugin::CanPassThrough(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames) const
{
  // The spare channels' buffers hold only mBlockSize frames, so a longer block has to be split.
  if (nFrames > mBlockSize) return false;
  if (mInChansConnected > 0 && (!inputs || nInputs < mInChansConnected)) return false;
  if (mOutChansConnected > 0 && (!outputs || nOutputs < mOutChansConnected)) return false;
  for (int c = 0; c < mInChansConnected; ++c)
    if (!inputs[c]) return false;
  for (int o = 0; o < mOutChansConnected; ++o) {
    if (!outputs[o]) return false;
    // Products may write an output before reading every input: shared memory must go through our buffers.
    for (int c = 0; c < mInChansConnected; ++c)
      if (Overlaps<double>(outputs[o], inputs[c], nFrames)) return false;
    for (int p = 0; p < o; ++p)
      if (Overlaps<double>(outputs[o], outputs[p], nFrames)) return false;
  }
  return true;
}

void Plugin::ProcessBuffers(float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames)
{
  if (nFrames > 0) ProcessConverted(inputs, nInputs, outputs, nOutputs, nFrames);
}

void Plugin::ProcessBuffers(double** inputs, int nInputs, double** outputs, int nOutputs, int nFrames)
{
  if (nFrames <= 0) return;
  if (!CanPassThrough(inputs, nInputs, outputs, nOutputs, nFrames)) {
    ProcessConverted(inputs, nInputs, outputs, nOutputs, nFrames);
    return;
  }
  // Connected channels use the host's memory; the spare ones beyond still get valid silent buffers.
  for (int c = 0; c < int(mInBuffers.size()); ++c) {
    if (c < mInChansConnected) {
      mInPtrs[size_t(c)] = inputs[c];
    } else {
      mInPtrs[size_t(c)] = mInBuffers[size_t(c)].data();
      std::fill_n(mInPtrs[size_t(c)], nFrames, 0.0);
    }
  }
  for (int c = 0; c < int(mOutBuffers.size()); ++c) {
    mOutPtrs[size_t(c)] = c < mOutChansConnected ? outputs[c] : mOutBuffers[size_t(c)].data();
    // Clearing the host's outputs before processing is possible only because CanPassThrough ruled
    // out memory shared with an input, which this would wipe.
    std::fill_n(mOutPtrs[size_t(c)], nFrames, 0.0);
  }
  RunProcessBlock(nFrames, 0);
  ClearUnconnectedOutputs(outputs, nOutputs, nFrames);
}

}  // namespace iplug
