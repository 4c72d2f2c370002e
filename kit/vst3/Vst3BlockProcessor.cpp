/*
 * Splits a host block wherever a parameter value changes and runs the plug-in over the pieces in
 * order. Process alternates between ApplyChangesUpTo, which applies the values due at the current
 * position and reports the next offset, and RunPiece, which hands the plug-in pointers into the
 * host's channels. Prepare has to come first: the sizes it gives the cursors and pointer lists are
 * the limits Process works within.
 */
#include "kit/vst3/Vst3BlockProcessor.h"

#include <algorithm>

#include "kit/vst3/Vst3Params.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

template <typename T>
T** ChannelBuffers(AudioBusBuffers& bus)
{
  if constexpr (sizeof(T) == sizeof(Sample32))
    return bus.channelBuffers32;
  else
    return bus.channelBuffers64;
}

void ApplyPoint(Plugin& plug, ParamID id, ParamValue value)
{
  // ParamID is unsigned, so one comparison bounds the index. The id just past the last parameter
  // is the bypass switch where the plug-in has one; other ids are ignored.
  if (id < ParamID(plug.NParams()))
    plug.SetParameterFromHost(int(id), std::clamp(value, 0.0, 1.0));
  else if (id == ParamID(plug.NParams()) && plug.GetConfig().hostBypass)
    plug.SetHostBypassFromHost(BypassFromNormalized(value));
}

}  // namespace

void Vst3BlockProcessor::Prepare(int maxChannels, int maxQueues)
{
  const size_t channels = size_t(std::max(maxChannels, 0));
  mCursors.assign(size_t(std::max(maxQueues, 0)), 0);
  mIn32.assign(channels, nullptr);
  mOut32.assign(channels, nullptr);
  mIn64.assign(channels, nullptr);
  mOut64.assign(channels, nullptr);
}

// Each queue resumes at its cursor and stops at the first point after pos, lowering nextOffset to
// it. With all set, points at or past the block's end are applied too instead of being lost.
void Vst3BlockProcessor::ApplyChangesUpTo(Plugin& plug, IParameterChanges* changes, int nQueues, int pos, bool all,
                                          int& nextOffset)
{
  for (int q = 0; q < nQueues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const ParamID id = queue->getParameterId();
    const int nPoints = queue->getPointCount();
    int& cursor = mCursors[size_t(q)];
    while (cursor < nPoints) {
      int32 offset = 0;
      ParamValue value = 0.0;
      // An unreadable point is stepped over; if the cursor stayed put, the loop would never end.
      if (queue->getPoint(cursor, offset, value) != kResultOk) {
        ++cursor;
        continue;
      }
      if (!all && offset > pos) {
        nextOffset = std::min(nextOffset, int(offset));
        break;
      }
      ApplyPoint(plug, id, value);
      ++cursor;
    }
  }
}

void Vst3BlockProcessor::Process(Plugin& plug, ProcessData& data)
{
  IParameterChanges* changes = data.inputParameterChanges;
  const int nQueuesAll = changes ? std::max(changes->getParameterCount(), 0) : 0;
  const int nQueues = std::min(nQueuesAll, int(mCursors.size()));
  std::fill_n(mCursors.begin(), nQueues, 0);

  // More queues than parameters only comes from a confused host: their values take effect at the block's start.
  for (int q = nQueues; q < nQueuesAll; ++q) {
    if (IParamValueQueue* queue = changes->getParameterData(q)) {
      int32 offset = 0;
      ParamValue value = 0.0;
      const int last = queue->getPointCount() - 1;
      if (last >= 0 && queue->getPoint(last, offset, value) == kResultOk)
        ApplyPoint(plug, queue->getParameterId(), value);
    }
  }

  const bool is64 = data.symbolicSampleSize == kSample64;
  const int nFrames = std::max(int(data.numSamples), 0);
  const bool audio = is64 ? BuffersPresent<Sample64>(data) : BuffersPresent<Sample32>(data);

  // A piece later in the block sees the transport moved on by its offset.
  const ITimeInfo blockTime = plug.GetTimeInfo();
  int pos = 0;
  // With 512 frames and points at 0 and 100, the pieces are 0 to 99 and 100 to 511, then a pass at
  // 512 applies what is left and ends the loop. A reported offset is greater than pos, so no piece
  // is empty.
  for (;;) {
    int next = nFrames;
    ApplyChangesUpTo(plug, changes, nQueues, pos, pos >= nFrames, next);
    if (pos >= nFrames) break;
    if (audio) {
      if (pos > 0 && blockTime.mTransportIsRunning) {
        ITimeInfo pieceTime = blockTime;
        pieceTime.mSamplePos += pos;
        // At 48000 Hz and tempo 120, a pos of 480 is 0.01 s and adds 0.02 quarter notes.
        pieceTime.mPPQPos += pos / plug.GetSampleRate() * blockTime.mTempo / 60.0;
        plug.SetTimeInfo(pieceTime);
      }
      if (is64)
        RunPiece<Sample64>(plug, data, pos, next - pos);
      else
        RunPiece<Sample32>(plug, data, pos, next - pos);
    }
    pos = next;
  }
  // Vst3Effect::process reads the next block's context on top of the stored time, so a piece's
  // shifted time must not stay there.
  plug.SetTimeInfo(blockTime);
  if (audio) {
    for (int b = 0; b < data.numOutputs; ++b) data.outputs[b].silenceFlags = 0;
  }
}

template <typename T>
bool Vst3BlockProcessor::BuffersPresent(const ProcessData& data) const
{
  // Only the first bus is checked. No bus, or one without channels, passes because there is
  // nothing to point at; a single null channel keeps the plug-in from running for the whole block.
  const auto present = [](AudioBusBuffers* buses, int32 count) {
    if (count <= 0) return true;
    if (!buses) return false;
    AudioBusBuffers& bus = buses[0];
    if (bus.numChannels <= 0) return true;
    T** channels = ChannelBuffers<T>(bus);
    if (!channels) return false;
    return std::all_of(channels, channels + bus.numChannels, [](T* c) { return c != nullptr; });
  };
  return present(data.inputs, data.numInputs) && present(data.outputs, data.numOutputs);
}

template <typename T>
void Vst3BlockProcessor::RunPiece(Plugin& plug, ProcessData& data, int start, int nFrames)
{
  // Points the kit's channel list at this piece of the host's channels; returns how many there are.
  const auto point = [start](AudioBusBuffers* buses, int32 count, std::vector<T*>& ptrs) {
    if (count <= 0 || buses[0].numChannels <= 0) return 0;
    T** channels = ChannelBuffers<T>(buses[0]);
    // The size from Prepare is the cap, so a wider host bus cannot write past the list.
    const int n = std::min(int(buses[0].numChannels), int(ptrs.size()));
    for (int c = 0; c < n; ++c) ptrs[size_t(c)] = channels[c] + start;
    return n;
  };
  std::vector<T*>& ins = Pointers<T>(kInput);
  std::vector<T*>& outs = Pointers<T>(kOutput);
  const int nIn = point(data.inputs, data.numInputs, ins);
  const int nOut = point(data.outputs, data.numOutputs, outs);
  plug.ProcessBuffers(ins.data(), nIn, outs.data(), nOut, nFrames);

  // Channels beyond what the plug-in was set up for are silent rather than left as they came.
  if (data.numOutputs > 0) {
    AudioBusBuffers& bus = data.outputs[0];
    // With lists of 2 and a bus of 6, channels 2 to 5 are cleared over this piece's frames.
    for (int c = int(outs.size()); c < bus.numChannels; ++c)
      std::fill_n(ChannelBuffers<T>(bus)[c] + start, nFrames, T(0));
  }
}

}  // namespace iplug::vst3
