// Block processing: the host's block is cut at every parameter or transport event so each change lands on its
// sample; nothing here allocates, locks or waits.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "ClapInstance.h"
#include "kit/core/DenormalMode.h"

namespace iplug {

namespace {

// The sample type picks the array at compile time; the result is null when the host filled only
// the other one, which UsableChannels checks for.
template <typename T>
T** Channels(const clap_audio_buffer_t& buffer)
{
  if constexpr (std::is_same_v<T, float>) {
    return buffer.data32;
  } else {
    return buffer.data64;
  }
}

// How many leading channels of a host buffer can be used, at most capacity.
template <typename T>
int UsableChannels(const clap_audio_buffer_t* buffer, size_t capacity)
{
  if (!buffer || !Channels<T>(*buffer)) return 0;
  T** data = Channels<T>(*buffer);
  const size_t n = std::min<size_t>(buffer->channel_count, capacity);
  // Counting stops at the first null channel: with pointers a, b, null, d and a capacity of 4 the
  // result is 2, and d goes unused.
  size_t usable = 0;
  while (usable < n && data[usable]) ++usable;
  return int(usable);
}

}  // namespace

// Each event is applied only after the audio before it has been rendered. With 512 frames and
// events at 100 and 300, the pieces are 0-100, 100-300 and 300-512, each with its own time info.
clap_process_status ClapInstance::Process(const clap_process_t& process)
{
  const ScopedFlushDenormals flushDenormals;
  // Acquire pairs with the release store in Activate, so the sample rate and pointer arrays set up
  // there are visible here.
  if (!mActive.load(std::memory_order_acquire)) return CLAP_PROCESS_ERROR;
  const uint32_t frames = process.frames_count;
  const clap_audio_buffer_t* in = process.audio_inputs_count > 0 ? process.audio_inputs : nullptr;
  clap_audio_buffer_t* out = process.audio_outputs_count > 0 ? process.audio_outputs : nullptr;
  const clap_audio_buffer_t* sampleSizeFrom = out ? out : in;
  // Doubles are used only when the buffer offers no float data. The output decides for both sides;
  // an input lacking that type then counts as zero channels.
  const bool use64 = sampleSizeFrom && sampleSizeFrom->data64 && !sampleSizeFrom->data32;

  SetTransport(process.transport, 0);
  uint32_t pos = 0;
  auto processTo = [&](uint32_t end) {
    // Events sharing a sample make no empty piece between them, and pos never moves back.
    if (end <= pos) return;
    UpdateTimeInfo(pos);
    if (use64) {
      RunPiece<double>(in, out, pos, end);
    } else {
      RunPiece<float>(in, out, pos, end);
    }
    pos = end;
  };

  const clap_input_events_t* events = process.in_events;
  const uint32_t count = events && events->size && events->get ? events->size(events) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t* header = events->get(events, i);
    if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    processTo(std::min(header->time, frames));  // an event out of order takes effect where the block has got to
    if (header->type == CLAP_EVENT_TRANSPORT && header->size >= sizeof(clap_event_transport_t)) {
      SetTransport(reinterpret_cast<const clap_event_transport_t*>(header), pos);
    } else {
      ApplyParamEvent(*header);
    }
  }
  processTo(frames);
  if (out) out->constant_mask = 0;

  DrainEdits(process.out_events);
  // TailChanged stores the tail before raising the flag, and exchange clears it before the call,
  // so a change arriving meanwhile is reported next block.
  if (mTailChanged.exchange(false) && mHostTail && mHostTail->changed) mHostTail->changed(mHost);
  RequestIdleWithoutTimer(frames);
  return CLAP_PROCESS_CONTINUE;
}

template <typename T>
void ClapInstance::RunPiece(const clap_audio_buffer_t* in, clap_audio_buffer_t* out, uint32_t start, uint32_t end)
{
  std::vector<T*>& inPtrs = [this]() -> std::vector<T*>& {
    if constexpr (std::is_same_v<T, float>) {
      return mIn32;
    } else {
      return mIn64;
    }
  }();
  std::vector<T*>& outPtrs = [this]() -> std::vector<T*>& {
    if constexpr (std::is_same_v<T, float>) {
      return mOut32;
    } else {
      return mOut64;
    }
  }();
  // The arrays keep the size Activate gave them, which caps the channel count and avoids
  // allocating here.
  const int nIn = UsableChannels<T>(in, inPtrs.size());
  const int nOut = UsableChannels<T>(out, outPtrs.size());
  for (int c = 0; c < nIn; ++c) inPtrs[size_t(c)] = Channels<T>(*in)[c] + start;
  for (int c = 0; c < nOut; ++c) outPtrs[size_t(c)] = Channels<T>(*out)[c] + start;
  mPlugin->ProcessBuffers(inPtrs.data(), nIn, outPtrs.data(), nOut, int(end - start));
}

// The base outlives the block: a field whose flag is missing keeps its last value.
void ClapInstance::SetTransport(const clap_event_transport_t* transport, uint32_t atFrame)
{
  mTransportFrame = atFrame;
  ITimeInfo& t = mTransportBase;
  if (!transport) {  // a free-running host: keep the last tempo and metre, but nothing plays
    t.mTransportIsRunning = false;
    t.mTransportLoopEnabled = false;
    return;
  }
  const uint32_t flags = transport->flags;
  if ((flags & CLAP_TRANSPORT_HAS_TEMPO) && std::isfinite(transport->tempo) && transport->tempo > 0.0)
    t.mTempo = transport->tempo;
  if (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) t.mPPQPos = double(transport->song_pos_beats) / CLAP_BEATTIME_FACTOR;
  if (flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) {
    t.mSamplePos = double(transport->song_pos_seconds) / CLAP_SECTIME_FACTOR * mActiveSampleRate;
  } else if (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
    // Uses the tempo just updated above: beat 8 at 120 BPM is 4 s, or sample 192000 at 48 kHz.
    t.mSamplePos = t.mPPQPos * 60.0 / t.mTempo * mActiveSampleRate;
  }
  if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && transport->tsig_num > 0 && transport->tsig_denom > 0) {
    t.mNumerator = transport->tsig_num;
    t.mDenominator = transport->tsig_denom;
  }
  t.mTransportIsRunning = flags & CLAP_TRANSPORT_IS_PLAYING;
  t.mTransportLoopEnabled = flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE;
}

// The transport as it stands at a frame of this block: while playing, positions move on with the samples.
void ClapInstance::UpdateTimeInfo(uint32_t frame)
{
  // Works on a copy, so elapsed always counts from the base's own frame and pieces don't
  // accumulate. At 48 kHz and 120 BPM, 24000 frames add one beat.
  ITimeInfo t = mTransportBase;
  if (t.mTransportIsRunning && frame > mTransportFrame) {
    const double elapsed = double(frame - mTransportFrame);
    t.mSamplePos += elapsed;
    t.mPPQPos += elapsed / mActiveSampleRate * t.mTempo / 60.0;
  }
  mPlugin->SetTimeInfo(t);
}

void ClapInstance::RequestIdleWithoutTimer(uint32_t frames)
{
  if (mTimerId != CLAP_INVALID_ID) return;
  mFramesSinceIdle += frames;
  // At 44100 Hz the threshold is 1455 frames, so with 512-frame blocks every third one asks.
  if (mFramesSinceIdle < uint32_t(mActiveSampleRate * kIdlePeriodMs / 1000.0)) return;
  mFramesSinceIdle = 0;
  RequestIdle();
}

}  // namespace iplug
