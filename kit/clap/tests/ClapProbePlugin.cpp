// A test-only plug-in for the CLAP wrapper tests: a gain, an enum, a parameter the host may not automate,
// parameters that move latency and tail, one that makes idle edits and one that makes every hook throw. Its state ends
// with a line that tells the tests what the wrapper handed it.
#include <atomic>
#include <stdexcept>
#include <string>

#include "kit/core/Plugin.h"

namespace {

enum Params { kGain, kMode, kFixed, kLatency, kTail, kNudge, kFail, kNumParams };

iplug::Config ProbeConfig()
{
  iplug::Config config;
  config.nParams = kNumParams;
  config.channelIO = "1-1 2-2";
  config.pluginName = "Kit Probe";
  config.mfrName = "Kelvara Audio";
  config.vendorVersion = iplug::PackVersion(1, 2, 3);
  config.latency = 64;
  config.stateChunks = true;
  config.clapFeatures = {"audio-effect", "utility"};
  config.clapDescription = "Drives the CLAP wrapper in tests";
  return config;
}

class ClapProbe final : public iplug::Plugin {
public:
  explicit ClapProbe(const iplug::InstanceInfo& info) : Plugin(info, ProbeConfig())
  {
    GetParam(kGain)->InitDouble("Gain", 1.0, 0.0, 2.0, 0.001, "x");
    GetParam(kMode)->InitEnum("Mode", 0, {"Soft", "Hard", "Wild"}, 0, "Shape");
    GetParam(kFixed)->InitInt("Fixed", 3, 0, 10, "", iplug::IParam::kFlagCannotAutomate);
    GetParam(kLatency)->InitInt("Latency", 64, 0, 4096, "smp");
    GetParam(kTail)->InitInt("Tail", 0, 0, 96000, "smp");
    GetParam(kNudge)->InitBool("Nudge", false);
    GetParam(kFail)->InitBool("Fail", false);
  }

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    ThrowIfFailing();
    const double gain = GetParam(kGain)->Value();
    for (int c = 0; c < NOutChansConnected(); ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = (c < NInChansConnected() ? inputs[c][i] : 0.0) * gain;
    const iplug::ITimeInfo& t = GetTimeInfo();
    mTempo.store(t.mTempo);
    mPlaying.store(t.mTransportIsRunning);
    mLastPieceStart.store(t.mSamplePos);
  }

  void OnParamChange(int paramIdx) override
  {
    if (paramIdx == kLatency) SetLatency(GetParam(kLatency)->Int());
    if (paramIdx == kTail) SetTailSize(GetParam(kTail)->Int());
  }

  void OnReset() override { mChannels.store(NOutChansConnected()); }

  // An idle-time edit on every tick while Nudge is on, as a product's idle code makes them: the host must hear each
  // whole gesture.
  void OnIdle() override
  {
    ThrowIfFailing();
    ++mIdleTicks;
    if (GetParam(kNudge)->Bool()) {
      BeginInformHostOfParamChange(kGain);
      SetParameterValue(kGain, 0.25);
      EndInformHostOfParamChange(kGain);
    }
  }

  bool SerializeState(iplug::IByteChunk& chunk) const override
  {
    const iplug::TrackInfo& track = GetTrackInfo();
    const std::string report = "track=" + track.name + ";color=" +
                               (track.hasColor ? std::to_string(track.r) + "," + std::to_string(track.g) + "," +
                                                     std::to_string(track.b)
                                               : std::string("none")) +
                               ";idle=" + std::to_string(mIdleTicks) + ";tempo=" + std::to_string(mTempo.load()) +
                               ";playing=" + std::to_string(int(mPlaying.load())) +
                               ";pos=" + std::to_string(mLastPieceStart.load()) +
                               ";channels=" + std::to_string(mChannels.load()) + ";";
    return SerializeParams(chunk) && chunk.PutStr(report) >= 0;
  }

  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override
  {
    std::string report;
    const int pos = UnserializeParams(chunk, startPos);
    return pos < 0 ? -1 : chunk.GetStr(report, pos);
  }

private:
  void ThrowIfFailing() const
  {
    if (GetParam(kFail)->Bool()) throw std::runtime_error("probe failure");
  }

  int mIdleTicks = 0;
  std::atomic<double> mTempo{0.0};
  std::atomic<bool> mPlaying{false};
  std::atomic<double> mLastPieceStart{0.0};
  std::atomic<int> mChannels{0};
};

}  // namespace

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new ClapProbe(info); }
