#pragma once
// The wrapper that makes a program of a plug-in: it takes the device's audio buffers and MIDI messages and drives
// the plug-in in blocks of 64 frames aligned to the stream's first frame, as a host's wrapper does in a DAW.
//
// Threads: the audio callback runs on the device's thread, OnMidiInput on the MIDI library's thread, everything
// else on the main thread while no stream runs (PrepareStream) or at any time (the flags).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/core/IPlugQueue.h"
#include "kit/core/Plugin.h"

namespace iplug {

class IPlugAPP : public IHostBridge {
public:
  static constexpr int kSubBlock = 64;

  // Connects every channel of the plug-in's largest configuration and sets its block size to 512 until a stream
  // opens. Becomes the plug-in's host bridge.
  explicit IPlugAPP(Plugin& plugin);
  ~IPlugAPP() override;
  IPlugAPP(const IPlugAPP&) = delete;
  IPlugAPP& operator=(const IPlugAPP&) = delete;

  Plugin& GetPlugin() { return mPlugin; }

  // ---- MIDI input (the MIDI library's thread) -------------------------------------------------------------------------
  // Under 4 bytes is a MIDI message (missing data bytes 0), 4 to 512 bytes a SysEx record, longer is dropped; so is
  // everything while shutting down. Full rings drop the newest message.
  void OnMidiInput(const uint8_t* bytes, size_t size);
  void SetShuttingDown() { mShuttingDown.store(true, std::memory_order_release); }

  // ---- Stream (main thread) ---------------------------------------------------------------------------------------------
  // Before a stream starts: channel counts of the stream and the frames per callback the device settled on. Clears
  // the sub-block position, the elapsed count and the ending flags; sizes what the callback needs.
  void PrepareStream(int nInputs, int nOutputs, int bufferFrames);
  // Closing: the next callback fades out, later ones output silence.
  void BeginEnding() { mEnding.store(true, std::memory_order_release); }
  bool Ended() const { return mEnded.load(std::memory_order_acquire); }

  // ---- Audio (the device's thread) ------------------------------------------------------------------------------------
  // Non-interleaved buffers: channel c of n frames starts at c * n. input may be null (no input channels). Every
  // output sample is written; nothing outside the buffers is touched. Buffers that are a multiple of 64 frames are
  // processed in place without delay; others go through a 64-frame carry (a fixed delay of 64 frames).
  void AudioCallback(double* output, double* input, int nFrames);
  uint32_t SamplesElapsed() const { return mSamplesElapsed.load(std::memory_order_relaxed); }
  int SubBlockPosition() const { return mSubBlockPos; }

  // ---- MIDI output (main thread) --------------------------------------------------------------------------------------
  // Hands what the plug-in sent since the last call to the MIDI output, in order of kind (messages, then SysEx).
  void DrainMidiOutput(const std::function<void(const uint8_t* bytes, size_t size)>& send);

  // ---- Host bridge ------------------------------------------------------------------------------------------------------
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override {}
  bool ResizeEditor(int width, int height) override { return mResizeEditor && mResizeEditor(width, height); }
  bool IsAppWrapper() const override { return true; }
  bool SendMidiMsg(const IMidiMsg& msg) override { return mMidiOut.Push(msg); }
  bool SendSysEx(const ISysEx& msg) override;
  // The window that holds the editor answers its size requests.
  void SetEditorResizeHandler(std::function<bool(int, int)> handler) { mResizeEditor = std::move(handler); }

private:
  void ProcessSubBlock(double** inputs, int nInputs, double** outputs, int nOutputs);
  void RunCarried(double* output, double* input, int nFrames);
  static void Ramp(double* buffer, int nChannels, int nFrames, bool down);

  Plugin& mPlugin;
  IPlugQueue<IMidiMsg, 33> mMidiIn;
  IPlugQueue<SysExData, 5> mSysExIn;
  IPlugQueue<IMidiMsg, 33> mMidiOut;
  IPlugQueue<SysExData, 5> mSysExOut;
  SysExData mSysExScratch;  // the audio thread's copy while a record is processed
  std::atomic<bool> mShuttingDown{false};
  std::function<bool(int, int)> mResizeEditor;

  int mInputs = 0, mOutputs = 0;
  bool mCarry = false;       // buffers are not a multiple of 64: frames go through the carry blocks
  int mSubBlockPos = 0;      // 0..63: frames into the current block
  std::atomic<uint32_t> mSamplesElapsed{0};
  bool mFirstCallbackDone = false;  // only the program's very first buffer fades in
  std::atomic<bool> mEnding{false};
  std::atomic<bool> mEnded{false};
  std::vector<std::vector<double>> mCarryIn, mCarryOut;
  std::vector<double*> mInPtrs, mOutPtrs;
};

}  // namespace iplug
