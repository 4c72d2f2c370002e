#pragma once
// The audio side of the comparison: plays side A (the host's mix, or the reference file in the program) or side B
// (the selected version) through voices that crossfade on every switch, jump and gain change. The user-interface
// thread changes it only through the command queue; every source and kernel it is handed goes back through the
// return rings, so the audio thread never allocates, frees, locks or touches a reference count.
#include <atomic>
#include <cstdint>
#include <vector>

#include "FilterConvolver.h"
#include "InputHistory.h"
#include "PreparedSource.h"
#include "SpscRing.h"

namespace kelvara {

struct FirKernel;

enum class CommandKind : uint8_t {
  SetSource = 0,
  SetGain = 1,
  SetOffset = 2,
  SetLock = 3,
  SelectSide = 4,
  SetPlaying = 5,
  Seek = 6,
  SeekB = 7,
  SetCue = 8,
  SetMono = 9,
  SetKernel = 10,
};

struct AudioCommand {
  uint8_t kind = 0;
  uint8_t side = 0;  // 0 = A, 1 = B
  const PreparedSource* source = nullptr;
  FirKernel* kernel = nullptr;
  double value = 0.0;  // a gain, or a flag: anything but 0.0 (NaN included) is on
  int64_t position = 0;
  int64_t position2 = 0;
};

class Player {
public:
  static constexpr int kVoices = 8;
  static constexpr int kRetireSlots = 32;
  static constexpr int kFilterBlock = 512;
  static constexpr int kChunk = 256;
  // Every position taken in (commands, the host's) is kept within this many samples either way (some 2900 years at
  // 48 kHz), so sums of an offset, the timeline and a block's frames can never overflow.
  static constexpr int64_t kMaxPosition = int64_t(1) << 52;

  struct Voice {
    bool active = false;
    bool live = false;
    bool advancing = false;
    const PreparedSource* source = nullptr;
    uint8_t side = 0;
    int64_t position = 0;
    float gain = 1.0f;  // the side's gain it is heard at now
    // A gain change of a voice that carries on: from gainFrom to targetGain over a crossfade's length.
    float gainFrom = 1.0f;
    float targetGain = 1.0f;
    int32_t gainCounter = -1;  // -1: no gain change running
    int32_t fadeCounter = -1;  // -1: no fade running
    bool fadingOut = false;
    int32_t fadeLength = 1;
  };

  Player() { Init(48000.0, false); }

  // Rate and mode; leaves the queue, voices, sources and kernels alone. Not while processing.
  void Init(double sampleRate, bool liveInput);
  void SetHistory(InputHistory* history) { mHistory = history; }

  // Audio thread: one block. inputs may be null or hold fewer than two channels.
  void Process(const double* const* inputs, int nInputs, double* const* outputs, int frames, bool running,
               double hostPosition);

  // ---- User-interface thread ------------------------------------------------------------------------------------
  // False when the queue is full (the command is not posted).
  bool Post(const AudioCommand& command) { return mCommands.TryPush(command); }
  bool TakeReturnedSource(const PreparedSource*& source) { return mSourceReturns.TryPop(source); }
  bool TakeReturnedKernel(FirKernel*& kernel) { return mKernelReturns.TryPop(kernel); }

  // Published once per block; fields of different blocks may be combined.
  int64_t PublishedTimeline() const { return mPubTimeline.load(std::memory_order_relaxed); }
  int64_t PublishedBPosition() const { return mPubB.load(std::memory_order_relaxed); }
  bool PublishedPlaying() const { return mPubPlaying.load(std::memory_order_relaxed); }
  uint8_t PublishedSide() const { return mPubSide.load(std::memory_order_relaxed); }

  double SampleRate() const { return mSampleRate; }
  int32_t CrossfadeLength() const { return mCrossfade; }

  // ---- Read by tests and the audio thread only -------------------------------------------------------------------
  const Voice& VoiceAt(int i) const { return mVoices[i]; }
  float Gain(int side) const { return side ? mGainB : mGainA; }
  bool Looping() const { return mLoop; }
  int64_t CueStart() const { return mCueStart; }
  int64_t CueEnd() const { return mCueEnd; }
  bool Mono() const { return mMono; }
  const PreparedSource* Source(int side) const { return side ? mSourceB : mSourceA; }
  const FirKernel* CurrentKernel() const { return mKernel; }
  // Off: every frame goes the per-sample way, which the block paths must match (tests hold them to it).
  void SetBlockPaths(bool on) { mBlockPaths = on; }

private:
  void DrainCommands();
  // False when the command cannot run yet (nowhere to keep what it displaces); it then stays queued.
  bool Execute(const AudioCommand& c);
  void ReturnRetiredSources();
  bool Retire(const PreparedSource* source);
  void StartVoice(uint8_t side);
  void FadeOutSide(uint8_t side);
  void MoveGain(Voice& v, float gain);
  void RestartSelectedSide();
  void ReturnKernelAtBlockEnd();
  // Every active voice's sample, weighted by its fade, summed.
  void MixVoices(float liveL, float liveR, float& sumL, float& sumR);
  // The one voice that sounds, when it is the only active one and neither fades nor changes its gain.
  Voice* SteadyVoice();
  void FilterSample(float& left, float& right);
  bool FilterIdle() const;
  // While at most one voice sounds, steadily, and no filter is in use, the block's frames go in chunks (output,
  // history, the convolver's dry input) instead of sample by sample. Returns the first frame left to the per-sample
  // way: the block's end, or where a voice starts to fade.
  int PlaySteadily(const double* inL, const double* inR, double* const* outputs, int frames, bool history);
  void PlayChunk(Voice* steady, const double* inL, const double* inR, double* const* outputs, int at, int n,
                 bool history);

  double mSampleRate = 48000.0;
  bool mLiveInput = false;
  int32_t mCrossfade = 720;
  std::vector<float> mFadeTable;  // sized by Init, never on the audio thread

  SpscRing<AudioCommand, 256> mCommands;
  SpscRing<const PreparedSource*, 256> mSourceReturns;
  SpscRing<FirKernel*, 64> mKernelReturns;

  Voice mVoices[kVoices];
  // A displaced source with the number of posts it still owes back.
  struct Retired {
    const PreparedSource* source = nullptr;
    int32_t count = 0;
  };
  Retired mRetired[kRetireSlots];

  const PreparedSource* mSourceA = nullptr;
  const PreparedSource* mSourceB = nullptr;
  float mGainA = 1.0f;
  float mGainB = 1.0f;
  int64_t mTimeline = 0;
  int64_t mFreeB = 0;
  int64_t mBOffset = 0;
  int64_t mCueStart = 0;
  int64_t mCueEnd = 0;
  bool mLocked = true;
  bool mPlaying = false;
  bool mLoop = false;
  uint8_t mSelected = 0;
  bool mMono = false;
  InputHistory* mHistory = nullptr;
  bool mOutputStarted = false;  // a block has been played
  bool mBlockPaths = true;
  // A chunk's sums (left, right) and the history's columns of side A (left, right) and side B (left, right).
  float mChunk[6][kChunk] = {};

  // Listening filter: the convolution, the kernel in use, the one it replaced while the 512-sample crossfade runs,
  // and the dry/wet ramp.
  FilterConvolver mConvolver;
  FirKernel* mKernel = nullptr;
  FirKernel* mPreviousKernel = nullptr;
  int32_t mKernelCrossfadeBlocks = 0;
  float mWetMix = 0.0f;

  std::atomic<int64_t> mPubTimeline{0};
  std::atomic<int64_t> mPubB{0};
  std::atomic<bool> mPubPlaying{false};
  std::atomic<uint8_t> mPubSide{0};
};

}  // namespace kelvara
