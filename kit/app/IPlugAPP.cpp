/*
 * Bridges the device's callbacks to the plug-in. MIDI input waits in ring queues until the audio
 * thread empties them just before the next 64-frame block, and what the plug-in sends waits until
 * DrainMidiOutput is called. AudioCallback either points the plug-in straight into the device's
 * buffers or leaves the work to RunCarried, which collects frames until a block is full.
 * PrepareStream must run first, since it sizes the pointer and carry arrays both paths use. A
 * stream closes through two flags: mEnding asks for the fade and mEnded reports it done.
 */
#include "kit/app/IPlugAPP.h"

#include <algorithm>
#include <cstring>

#include "kit/core/DenormalMode.h"

namespace iplug {

IPlugAPP::IPlugAPP(Plugin& plugin) : mPlugin(plugin)
{
  mPlugin.SetHostBridge(this);
  mPlugin.SetChannelConnections(mPlugin.MaxNInputChannels(), mPlugin.MaxNOutputChannels());
  mPlugin.SetSampleRateAndBlockSize(mPlugin.GetSampleRate(), 512);
}

IPlugAPP::~IPlugAPP()
{
  // Another wrapper may have become the host bridge since, so only this object's own registration
  // is cleared.
  if (mPlugin.GetHostBridge() == this) mPlugin.SetHostBridge(nullptr);
}

void IPlugAPP::OnMidiInput(const uint8_t* bytes, size_t size)
{
  if (size == 0 || !bytes || mShuttingDown.load(std::memory_order_acquire)) return;
  if (size < 4) {
    mMidiIn.Push(IMidiMsg(0, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0));
  } else if (size <= size_t(SysExData::kMaxSize)) {
    mSysExIn.Push(SysExData(0, int(size), bytes));
  }
}

bool IPlugAPP::SendSysEx(const ISysEx& msg)
{
  if (msg.mSize <= 0 || msg.mSize > SysExData::kMaxSize || !msg.mData) return false;
  return mSysExOut.Push(SysExData(msg.mOffset, msg.mSize, msg.mData));
}

void IPlugAPP::DrainMidiOutput(const std::function<void(const uint8_t*, size_t)>& send)
{
  IMidiMsg msg;
  while (mMidiOut.Pop(msg)) {
    const uint8_t bytes[3] = {msg.mStatus, msg.mData1, msg.mData2};
    send(bytes, 3);
  }
  SysExData sysEx;
  while (mSysExOut.Pop(sysEx)) send(sysEx.mData, size_t(sysEx.mSize));
}

void IPlugAPP::PrepareStream(int nInputs, int nOutputs, int bufferFrames)
{
  mInputs = std::max(0, nInputs);
  mOutputs = std::max(0, nOutputs);
  mCarry = bufferFrames % kSubBlock != 0;
  mSubBlockPos = 0;
  mSamplesElapsed.store(0, std::memory_order_relaxed);
  mEnding.store(false, std::memory_order_relaxed);
  mEnded.store(false, std::memory_order_release);
  mCarryIn.assign(size_t(mInputs), std::vector<double>(kSubBlock, 0.0));
  mCarryOut.assign(size_t(mOutputs), std::vector<double>(kSubBlock, 0.0));
  mInPtrs.assign(size_t(mInputs), nullptr);
  mOutPtrs.assign(size_t(mOutputs), nullptr);
}

// Scales by i/n going up and (n-1-i)/n going down: 4 frames get 0, 0.25, 0.5, 0.75 or 0.75, 0.5,
// 0.25, 0. A fade-out thus ends on exact zero and joins the silence that follows.
void IPlugAPP::Ramp(double* buffer, int nChannels, int nFrames, bool down)
{
  if (!buffer) return;
  const double n = double(nFrames);
  for (int c = 0; c < nChannels; ++c) {
    double* channel = buffer + size_t(c) * size_t(nFrames);
    for (int i = 0; i < nFrames; ++i) channel[i] *= (down ? double(nFrames - 1 - i) : double(i)) / n;
  }
}

void IPlugAPP::ProcessSubBlock(double** inputs, int nInputs, double** outputs, int nOutputs)
{
  // Emptied before the audio runs, so messages that arrived since the last block take effect in
  // this one.
  IMidiMsg msg;
  while (mMidiIn.Pop(msg)) mPlugin.ProcessMidiFromDevice(msg);
  while (mSysExIn.Pop(mSysExScratch)) mPlugin.ProcessSysExFromDevice(mSysExScratch.View());
  mPlugin.DrainMidiFromUI();
  mPlugin.ProcessBuffers(inputs, nInputs, outputs, nOutputs, kSubBlock);
  mSamplesElapsed.fetch_add(kSubBlock, std::memory_order_relaxed);
}

void IPlugAPP::RunCarried(double* output, double* input, int nFrames)
{
  const int nIn = input ? mInputs : 0;
  for (int c = 0; c < mInputs; ++c) mInPtrs[size_t(c)] = mCarryIn[size_t(c)].data();
  for (int c = 0; c < mOutputs; ++c) mOutPtrs[size_t(c)] = mCarryOut[size_t(c)].data();
  int i = 0;
  while (i < nFrames) {
    const int take = std::min(kSubBlock - mSubBlockPos, nFrames - i);
    for (int c = 0; c < nIn; ++c)
      std::memcpy(mCarryIn[size_t(c)].data() + mSubBlockPos, input + size_t(c) * size_t(nFrames) + size_t(i),
                  size_t(take) * sizeof(double));
    // What is copied out is the previous block's result, because the current block runs only once
    // it is full. With 96-frame callbacks, the first takes 64 frames, processes, then takes 32;
    // the second takes 32, processes, takes 64, processes and is back at position 0.
    for (int c = 0; c < mOutputs; ++c)
      std::memcpy(output + size_t(c) * size_t(nFrames) + size_t(i), mCarryOut[size_t(c)].data() + mSubBlockPos,
                  size_t(take) * sizeof(double));
    mSubBlockPos += take;
    i += take;
    if (mSubBlockPos == kSubBlock) {
      ProcessSubBlock(mInPtrs.data(), nIn, mOutPtrs.data(), mOutputs);
      mSubBlockPos = 0;
    }
  }
}

void IPlugAPP::AudioCallback(double* output, double* input, int nFrames)
{
  if (nFrames <= 0) return;
  const ScopedFlushDenormals flushDenormals;
  const bool ending = mEnding.load(std::memory_order_acquire);
  // Input and output are both ramped, so a plug-in of constant gain fades with the square of the
  // ramp.
  const bool fade = !mFirstCallbackDone || ending;
  const int nIn = input ? mInputs : 0;

  if (mEnded.load(std::memory_order_acquire)) {
    if (output) std::fill_n(output, size_t(nFrames) * size_t(mOutputs), 0.0);
  } else {
    if (fade) Ramp(input, nIn, nFrames, ending);
    // A device that changes its buffer size to one that is not a multiple of 64 moves to the carry for good.
    if (!mCarry && (nFrames % kSubBlock != 0 || mSubBlockPos != 0)) mCarry = true;
    if (mCarry) {
      RunCarried(output, input, nFrames);
    } else {
      for (int i = 0; i < nFrames; i += kSubBlock) {
        for (int c = 0; c < nIn; ++c) mInPtrs[size_t(c)] = input + size_t(c) * size_t(nFrames) + size_t(i);
        for (int c = 0; c < mOutputs; ++c) mOutPtrs[size_t(c)] = output + size_t(c) * size_t(nFrames) + size_t(i);
        ProcessSubBlock(mInPtrs.data(), nIn, mOutPtrs.data(), mOutputs);
      }
    }
    if (fade) Ramp(output, mOutputs, nFrames, ending);
    // Set after the output ramp, so a thread that sees Ended() return true knows the fade is
    // already written.
    if (ending) mEnded.store(true, std::memory_order_release);
  }
  mFirstCallbackDone = true;
}

}  // namespace iplug
