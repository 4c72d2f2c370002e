// A plug-in made only to drive the VST3 wrapper from the host side. Its state carries probes the tests read back
// (track name and colour, idle ticks, restores), since a test host sees nothing but the VST3 interfaces, and a
// document of any size that a restore takes over.
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "kit/core/Plugin.h"

namespace {

using namespace iplug;

enum EParams { kGain, kMode, kLatency, kFreq, kNumParams };
enum EModes { kModeClean, kModeInvert, kModeThrow };

Config MakeConfig()
{
  Config c;
  c.nParams = kNumParams;
  c.channelIO = "1-1 2-2";
  c.pluginName = "Kit Test Gain";
  c.productName = "Kit Test Gain";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = PackVersion(1, 2, 3);
  c.uniqueID = FourCC("KtG3");
  c.mfrID = FourCC("Kelv");
  c.stateChunks = true;
  c.hostBypass = true;
  c.vst3Category = "Fx|Tools";
  return c;
}

class TestGain final : public Plugin {
public:
  explicit TestGain(const InstanceInfo& info) : Plugin(info, MakeConfig())
  {
    GetParam(kGain)->InitDouble("Gain", 1.0, 0.0, 2.0, 0.0, "x");
    GetParam(kMode)->InitEnum("Mode", kModeClean, {"Clean", "Invert", "Throw"});
    GetParam(kLatency)->InitInt("Latency", 0, 0, 4096, "smp", IParam::kFlagCannotAutomate);
    GetParam(kFreq)->InitDouble("Freq", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::EShape::Exp);
    SetTailSize(4800);
  }

  void OnReset() override
  {
    if (GetParam(kMode)->Int() == kModeThrow) throw std::runtime_error("reset refused");
    SetLatency(LatencyForRate());
  }

  void OnActivate(bool active) override { mActivations += active ? 1 : -1; }

  void OnParamChange(int paramIdx) override
  {
    if (paramIdx == kLatency) SetLatency(LatencyForRate());
  }

  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    const int mode = GetParam(kMode)->Int();
    if (mode == kModeThrow) throw std::runtime_error("process refused");
    mLastTime = GetTimeInfo();
    const double gain = GetParam(kGain)->Value() * (mode == kModeInvert ? -1.0 : 1.0);
    for (int c = 0; c < NOutChansConnected(); ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = c < NInChansConnected() ? inputs[c][i] * gain : 0.0;
  }

  // The second idle tick plays one edit gesture on Gain, as an editor would.
  void OnIdle() override
  {
    if (++mIdleTicks == 2) {
      BeginInformHostOfParamChange(kGain);
      SetParameterValue(kGain, 0.75);
      EndInformHostOfParamChange(kGain);
    }
  }

  // Parameter block, track name, track colour as 0xAARRGGBB (0 without one), idle ticks, then the transport the last
  // ProcessBlock saw: sample position, PPQ position, tempo, time signature, playing; then activations minus
  // deactivations, restores taken, and the document.
  bool SerializeState(IByteChunk& chunk) const override
  {
    const TrackInfo& track = GetTrackInfo();
    const uint32_t colour = track.hasColor ? (uint32_t(track.a) << 24 | uint32_t(track.r) << 16 |
                                              uint32_t(track.g) << 8 | uint32_t(track.b))
                                           : 0;
    const int32_t ticks = mIdleTicks;
    const int32_t numerator = mLastTime.mNumerator, denominator = mLastTime.mDenominator;
    const uint8_t playing = mLastTime.mTransportIsRunning;
    const int32_t activations = mActivations, restores = mRestores;
    return SerializeParams(chunk) && chunk.PutStr(track.name) >= 0 && chunk.Put(&colour) >= 0 &&
           chunk.Put(&ticks) >= 0 && chunk.Put(&mLastTime.mSamplePos) >= 0 && chunk.Put(&mLastTime.mPPQPos) >= 0 &&
           chunk.Put(&mLastTime.mTempo) >= 0 && chunk.Put(&numerator) >= 0 && chunk.Put(&denominator) >= 0 &&
           chunk.Put(&playing) >= 0 && chunk.Put(&activations) >= 0 && chunk.Put(&restores) >= 0 &&
           chunk.PutStr(mDocument) >= 0;
  }

  int UnserializeState(const IByteChunk& chunk, int startPos) override
  {
    int pos = UnserializeParams(chunk, startPos);
    std::string name;
    uint32_t colour = 0;
    int32_t ticks = 0;
    if (pos >= 0) pos = chunk.GetStr(name, pos);
    if (pos >= 0) pos = chunk.Get(&colour, pos);
    if (pos >= 0) pos = chunk.Get(&ticks, pos);
    std::array<uint8_t, 3 * 8 + 2 * 4 + 1 + 4 + 4> transport;  // 3 doubles, 2 ints, 1 byte; activations, restores
    if (pos >= 0) pos = chunk.GetBytes(transport.data(), int(transport.size()), pos);
    std::string document;
    if (pos >= 0) pos = chunk.GetStr(document, pos);
    if (pos < 0) return pos;
    // The probes describe the instance that wrote them, so they are read but not taken over; the document is.
    mDocument = std::move(document);
    ++mRestores;
    return pos;
  }

private:
  // Like a look-ahead counted in samples: twice as many at the high rates.
  int LatencyForRate() const { return GetParam(kLatency)->Int() * (GetSampleRate() >= 88200.0 ? 2 : 1); }

  int mIdleTicks = 0;
  int mActivations = 0;  // activations minus deactivations
  int mRestores = 0;     // states taken over
  std::string mDocument;
  ITimeInfo mLastTime;
};

}  // namespace

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new TestGain(info); }
