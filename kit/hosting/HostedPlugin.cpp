/*
 * Runs one plug-in instance, keeping the checks, order, threads and timers around calls such as
 * DoActivate, ToNative and ProcessBlock. Failures travel inside as exceptions, and GuardText turns
 * them into texts at the outer calls. Offline work goes from Activate to Render, which feeds
 * blocks on a thread of its own while the caller's thread serves timers and requests. Live work
 * goes from BeginStream through StreamBlock to EndStream on the caller's audio thread, with the
 * Serve calls beside it. Both share mSetup, mActive and mAudioThread, the id of the thread now
 * doing audio.
 */
#include "HostedPlugin.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "HostError.h"
#include "StateFile.h"
#include "TextUtil.h"
#include "platform/ThreadName.h"

namespace kvhost {

namespace {
// Guards the name, which one thread may set while another reads it; readers get a copy, so the
// lock need not outlast the call. The flag below is a single atomic and needs no lock.
std::mutex gPosedNameMutex;
std::string gPosedName = "kvhost";
std::atomic<bool> gOfferedRunLoop{true};
}  // namespace

void SetPosedHostName(const std::string& name)
{
  std::lock_guard lock(gPosedNameMutex);
  gPosedName = name.empty() ? "kvhost" : name;
}

std::string PosedHostName()
{
  std::lock_guard lock(gPosedNameMutex);
  return gPosedName;
}

void SetOfferedRunLoop(bool offered) { gOfferedRunLoop = offered; }

bool OfferedRunLoop() { return gOfferedRunLoop; }

const char* FormatName(PluginFormat format) { return format == PluginFormat::Vst3 ? "VST3" : "CLAP"; }

// The thread that constructs the instance is recorded as its main thread.
HostedPlugin::HostedPlugin(PluginInfo info) : mInfo(std::move(info)), mMainThread(std::this_thread::get_id()) {}

HostedPlugin::~HostedPlugin() = default;

Result<int> HostedPlugin::FindParam(const std::string& nameOrIndex)
{
  std::vector<ParamInfo> params;
  if (std::string error = GuardText([&] { params = Params(); }); !error.empty()) return {-1, error};
  const std::string wanted = ToLower(nameOrIndex);
  // Names go before indices, in any letter case: a parameter named "3" is found here even if it is
  // not the one at index 3. Of equal names the first wins.
  for (const ParamInfo& p : params)
    if (ToLower(p.name) == wanted) return {p.index, {}};
  long long index = -1;
  if (ParseInteger(nameOrIndex, index) && index >= 0 && index < static_cast<long long>(params.size())) return {int(index), {}};
  return {-1, "no parameter '" + nameOrIndex + "' in " + mInfo.name + " (kvhost params lists them)"};
}

std::string HostedPlugin::Activate(const ProcessSetup& setup)
{
  return GuardText([&] { ActivateOrThrow(setup); });
}

void HostedPlugin::ActivateOrThrow(const ProcessSetup& setup)
{
  // Written as "not within" so that NaN, which fails both comparisons, is refused too.
  if (!(setup.sampleRate >= 1000.0 && setup.sampleRate <= 1536000.0))
    throw HostError("sample rate " + std::to_string(setup.sampleRate) + " out of range (1000..1536000)");
  if (setup.maxBlockSize < 1 || setup.maxBlockSize > 65536)
    throw HostError("block size " + std::to_string(setup.maxBlockSize) + " out of range (1..65536)");
  if (mActive) Deactivate();
  DoActivate(setup);
  // Stored only once DoActivate has returned. If it throws, the instance stays inactive and keeps
  // its earlier setup.
  mSetup = setup;
  mActive = true;
}

void HostedPlugin::Deactivate()
{
  if (!mActive) return;
  DoDeactivate();
  mActive = false;
}

void HostedPlugin::WhileActive(const std::function<void()>& job)
{
  if (mActive) {
    job();
    return;
  }
  // An inactive instance is activated with the last setup just for the job and deactivated again,
  // also when the job throws. An instance that was active is left so.
  ActivateOrThrow(mSetup);
  try {
    job();
  } catch (...) {
    Deactivate();
    throw;
  }
  Deactivate();
}

Result<std::vector<HostedPlugin::NativeChange>> HostedPlugin::PrepareChanges(std::vector<ParamChange> changes)
{
  Result<std::vector<NativeChange>> result;
  result.error = GuardText([&] { result.value = PrepareOrThrow(std::move(changes)); });
  return result;
}

std::vector<HostedPlugin::NativeChange> HostedPlugin::PrepareOrThrow(std::vector<ParamChange> changes)
{
  const int numParams = changes.empty() ? 0 : int(Params().size());
  // Stable, so changes at the same frame keep the order they were given in. Render relies on the
  // sorting to hand out each block's changes as one run.
  std::stable_sort(changes.begin(), changes.end(), [](const ParamChange& a, const ParamChange& b) { return a.frame < b.frame; });
  std::vector<NativeChange> native;
  for (const ParamChange& c : changes) {
    if (c.index < 0 || c.index >= numParams) throw HostError("no parameter with index " + std::to_string(c.index));
    // The negated range refuses NaN as well. Values not marked as normalised go to ToNative
    // without a range check.
    if (c.normalized && !(c.value >= 0.0 && c.value <= 1.0))
      throw HostError("normalised value " + std::to_string(c.value) + " outside 0..1");
    native.push_back({c.frame, c.index, ToNative(c)});
  }
  return native;
}

Result<AudioBuffer> HostedPlugin::Render(const AudioBuffer& input, std::vector<ParamChange> changes,
                                         const TransportState* transport)
{
  Result<AudioBuffer> result;
  result.error = GuardText([&] { result.value = RenderOrThrow(input, std::move(changes), transport); });
  return result;
}

AudioBuffer HostedPlugin::RenderOrThrow(const AudioBuffer& input, std::vector<ParamChange> changes,
                                        const TransportState* transport)
{
  if (!mActive) throw HostError("render needs an activated plug-in");
  const int64_t frames = input.NumFrames();
  if (frames < 1) throw HostError("nothing to process: the signal is empty");
  // Checked before the pending edits are taken, so a call refused here leaves them where they are.
  for (const ParamChange& c : changes)
    if (c.frame < 0 || c.frame >= frames)
      throw HostError("parameter change at frame " + std::to_string(c.frame) + " lies outside the signal (0.." +
                      std::to_string(frames - 1) + ")");
  for (ParamChange& edit : TakeEditsForProcessor()) changes.insert(changes.begin(), edit);
  std::vector<NativeChange> native = PrepareOrThrow(std::move(changes));
  const int blockSize = mSetup.maxBlockSize;
  // Sorted by absolute frame, so each block's changes are one run; the plug-in sees frames within the block.
  std::vector<int64_t> blockStart;
  for (NativeChange& c : native) {
    // With blocks of 512, a change at frame 1300 belongs to the block starting at 1024 and becomes
    // frame 276 within it. blockStart runs parallel to native, entry for entry.
    blockStart.push_back(c.frame - c.frame % blockSize);
    c.frame -= blockStart.back();
  }

  const int nIn = NumInputChannels();
  const int nOut = NumOutputChannels();
  const bool wide = mSetup.doublePrecision;
  // Only the sample width in use gets buffers; the lists for the other stay empty, and so do their
  // pointers.
  std::vector<std::vector<float>> in32(size_t(wide ? 0 : nIn), std::vector<float>(size_t(blockSize)));
  std::vector<std::vector<float>> out32(size_t(wide ? 0 : nOut), std::vector<float>(size_t(blockSize)));
  std::vector<std::vector<double>> in64(size_t(wide ? nIn : 0), std::vector<double>(size_t(blockSize)));
  std::vector<std::vector<double>> out64(size_t(wide ? nOut : 0), std::vector<double>(size_t(blockSize)));
  std::vector<float*> in32Ptrs, out32Ptrs;
  std::vector<double*> in64Ptrs, out64Ptrs;
  // The pointers hold because none of these vectors is resized afterwards.
  for (auto& v : in32) in32Ptrs.push_back(v.data());
  for (auto& v : out32) out32Ptrs.push_back(v.data());
  for (auto& v : in64) in64Ptrs.push_back(v.data());
  for (auto& v : out64) out64Ptrs.push_back(v.data());

  AudioBuffer output(nOut, frames, mSetup.sampleRate);
  // A mono input feeds every plug-in input; otherwise channels map one to one and missing ones are silent.
  const auto source = [&](int c) -> const float* {
    if (input.NumChannels() == 1) return input.channels[0].data();
    return c < input.NumChannels() ? input.channels[size_t(c)].data() : nullptr;
  };

  RunOnAudioThread([&] {
    // Thrown outside the inner try, so StopProcessing is not called for a start that was refused.
    if (!StartProcessing()) throw HostError(Info().name + " refused to start processing");
    try {
      size_t next = 0;
      for (int64_t pos = 0; pos < frames; pos += blockSize) {
        // The last block may be shorter: 1300 frames in blocks of 512 run as 512, 512 and 276.
        const int n = int(std::min<int64_t>(blockSize, frames - pos));
        for (int c = 0; c < nIn; ++c) {
          const float* src = source(c);
          for (int i = 0; i < n; ++i) {
            const float v = src ? src[pos + i] : 0.0f;
            if (wide)
              in64Ptrs[size_t(c)][i] = v;
            else
              in32Ptrs[size_t(c)][i] = v;
          }
        }
        // Walks past the changes that belong to this block. As they are sorted, next never goes
        // back, and a block without changes gets an empty span.
        size_t end = next;
        while (end < native.size() && blockStart[end] == pos) ++end;
        if (!ProcessBlock({in32Ptrs.data(), out32Ptrs.data(), in64Ptrs.data(), out64Ptrs.data(), n, pos,
                      std::span<const NativeChange>(native.data() + next, end - next), transport}))
          throw HostError(Info().name + ": process failed");
        next = end;
        for (int c = 0; c < nOut; ++c)
          for (int i = 0; i < n; ++i)
            output.channels[size_t(c)][size_t(pos + i)] = wide ? float(out64Ptrs[size_t(c)][i]) : out32Ptrs[size_t(c)][i];
      }
    } catch (...) {
      // Processing stops on the audio thread, where it started, before the error leaves for the
      // caller.
      StopProcessing();
      throw;
    }
    StopProcessing();
  });
  HandleRequests(false);
  mTimers.RunAll();
  // Once more, for whatever the timers have just asked for.
  HandleRequests(false);
  return output;
}

std::string HostedPlugin::ApplyChanges(const std::vector<ParamChange>& changes)
{
  if (changes.empty()) return {};
  return GuardText([&] {
    std::vector<NativeChange> native = PrepareOrThrow(changes);
    // The frames have done their work by now: the changes were sorted by them, so the latest still
    // comes last although all are delivered at frame 0.
    for (NativeChange& c : native) c.frame = 0;
    DeliverNow(native);
  });
}

Result<int> HostedPlugin::Latency()
{
  Result<int> result;
  // The query runs with the plug-in active, if need be only for its duration. Tail works the same
  // way.
  result.error = GuardText([&] { WhileActive([&] { result.value = QueryLatency(); }); });
  return result;
}

Result<uint32_t> HostedPlugin::Tail()
{
  Result<uint32_t> result;
  result.error = GuardText([&] { WhileActive([&] { result.value = QueryTail(); }); });
  return result;
}

std::string HostedPlugin::SelectChannels(int inputs, int outputs)
{
  return GuardText([&] {
    if (mActive) throw HostError(mInfo.name + ": channels are chosen while the plug-in is inactive");
    DoSelectChannels(inputs, outputs);
  });
}

Result<std::vector<uint8_t>> HostedPlugin::SaveState()
{
  Result<std::vector<uint8_t>> result;
  // Format and id are stored with the parts, so LoadState can refuse a state made by another
  // plug-in before touching this one.
  result.error = GuardText([&] { result.value = EncodeStateFile({mInfo.format, mInfo.id, DoSaveState()}); });
  return result;
}

std::string HostedPlugin::LoadState(const std::vector<uint8_t>& state)
{
  return GuardText([&] {
    // OrThrow turns a decoding error into an exception, which the surrounding GuardText hands back
    // as text.
    const StateFile file = OrThrow(TryDecodeStateFile(state));
    if (file.format != mInfo.format || file.pluginId != mInfo.id)
      throw HostError(std::string("the state belongs to ") + FormatName(file.format) + " plug-in " + file.pluginId +
                      ", not to " + mInfo.name + " (" + FormatName(mInfo.format) + " " + mInfo.id + ")");
    DoLoadState(file.parts);
    HandleRequests(false);
  });
}

Result<std::vector<std::vector<uint8_t>>> HostedPlugin::SaveStateParts()
{
  Result<std::vector<std::vector<uint8_t>>> result;
  result.error = GuardText([&] { result.value = DoSaveState(); });
  return result;
}

std::string HostedPlugin::LoadStateParts(const std::vector<std::vector<uint8_t>>& parts)
{
  // Bare parts name no plug-in, so there is nothing to compare here; the caller must match them to
  // the right one.
  return GuardText([&] {
    DoLoadState(parts);
    HandleRequests(false);
  });
}

std::string HostedPlugin::SetTrackInfo(const std::string& name, std::optional<uint32_t> colour)
{
  // Set first, because DoSetTrackInfo takes no arguments. The new values stay even if it fails.
  mTrackName = name;
  mTrackColour = colour;
  return GuardText([&] { DoSetTrackInfo(); });
}

bool HostedPlugin::BeginStream()
{
  // Set before StartProcessing so that the thread already counts as the audio thread during that
  // call. If the start fails or throws, the id is cleared again and the stream does not open.
  mAudioThread = std::this_thread::get_id();
  bool started = false;
  try {
    started = StartProcessing();
  } catch (...) {
  }
  if (started)
    mStreamOpen = true;
  else
    mAudioThread = std::thread::id();
  return started;
}

bool HostedPlugin::StreamBlock(const Block& block)
{
  // Whatever is thrown ends here as false, so no exception reaches the caller's audio callback.
  try {
    return ProcessBlock(block);
  } catch (...) {
    return false;
  }
}

void HostedPlugin::EndStream()
{
  // The thread id is cleared only afterwards, so StopProcessing still runs under it; call this on
  // the thread that began the stream.
  StopProcessing();
  mAudioThread = std::thread::id();
  mStreamOpen = false;
}

std::string HostedPlugin::ServeBetweenBlocks()
{
  return GuardText([&] {
    mTimers.RunDue();
    HandlePausedRequests();
  });
}

std::string HostedPlugin::ServeAfterStream()
{
  // Marks the time in which HandleRequests runs for a stream just ended. GuardText catches what is
  // thrown, so the flag is cleared on failure too.
  mServingAfterStream = true;
  std::string error = GuardText([&] { HandleRequests(false); });
  mServingAfterStream = false;
  return error;
}

std::string HostedPlugin::ServeAlongsideStream()
{
  return GuardText([&] {
    mTimers.RunDue();
    // True tells HandleRequests that audio may be running meanwhile, as it does in
    // RunOnAudioThread; the calls made with audio at rest pass false.
    HandleRequests(true);
  });
}

std::string HostedPlugin::RunDueTimers()
{
  return GuardText([&] {
    mTimers.RunDue();
    HandleRequests(false);
  });
}

std::string HostedPlugin::FireAllTimers()
{
  return GuardText([&] {
    mTimers.RunAll();
    HandleRequests(false);
  });
}

HostRecord HostedPlugin::Record() const
{
  // The copy is made under the lock because NoteViolation may be adding a message at the same
  // time.
  std::lock_guard lock(mRecordLock);
  return mRecord;
}

void HostedPlugin::NoteViolation(const std::string& text)
{
  const std::string line = "host rule broken: " + text;
  std::lock_guard lock(mRecordLock);
  // Each text is kept once, so a rule broken in every block does not fill the record.
  if (std::find(mRecord.messages.begin(), mRecord.messages.end(), line) == mRecord.messages.end())
    mRecord.messages.push_back(line);
}

void HostedPlugin::RunOnAudioThread(const std::function<void()>& job)
{
  // The thread uses these locals by reference, so it must be joined before the function returns.
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::string error;
  std::thread audio([&] {
    kv::platform::NameThisThread("KVHostAudio");
    mAudioThread = std::this_thread::get_id();
    try {
      job();
    } catch (const std::exception& e) {
      // An exception cannot cross threads by itself, so its text is kept and thrown again on the
      // caller's thread after the join.
      error = e.what();
    }
    mAudioThread = std::thread::id();
    std::lock_guard guard(lock);
    done = true;
    finished.notify_one();
  });
  {
    std::unique_lock guard(lock);
    while (!done) {
      // Wakes at once when the job is done, else after 5 ms to serve timers and requests, so a job
      // that waits for the main thread can go on. The lock is released meanwhile, or the audio
      // thread could not report that it is done.
      if (finished.wait_for(guard, std::chrono::milliseconds(5), [&] { return done; })) break;
      guard.unlock();
      mTimers.RunDue();
      HandleRequests(true);
      guard.lock();
    }
  }
  audio.join();
  if (!error.empty()) throw HostError(error);
}

}  // namespace kvhost
