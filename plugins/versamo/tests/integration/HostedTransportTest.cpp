// A CLAP and a VST3 plug-in hosted in a chain through the real loader receive the host's own transport: its musical
// position (which a tempo map or a timeline offset moves away from the sample position), tempo, metre and play state.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <clap/events.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChainEngine.h"

namespace pc {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Case {
  const char* name;
  TransportInfo transport;
  int64_t clapBeats;  // the position in CLAP's fixed-point beat time
};

TransportInfo Transport(bool playing, double ppq, int64_t samples, double tempo, int num, int den)
{
  TransportInfo t;
  t.playing = playing;
  t.ppqPosition = ppq;
  t.samplePosition = samples;
  t.tempo = tempo;
  t.timeSigNumerator = num;
  t.timeSigDenominator = den;
  return t;
}

const std::vector<Case> kCases = {
    // 2 s at 90 BPM would be 3 quarter notes: the host's tempo map put it at 7.25.
    {"tempo map", Transport(true, 7.25, 96000, 90.0, 4, 4), 15569256448LL},
    // The host's timeline starts before zero.
    {"offset timeline", Transport(true, -2.0, 0, 120.0, 7, 8), -2 * 2147483648LL},
    {"stopped", Transport(false, 1.5, 1000, 140.0, 3, 4), 3221225472LL},
    // Half a beat-time step rounds to the even neighbour.
    {"rounding", Transport(true, 2.5 / 2147483648.0, 0, 60.0, 4, 4), 2},
};

template <typename T>
const T* LastSeen(const std::string& module, const char* symbol)
{
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto* get = reinterpret_cast<const T* (*)()>(dlsym(handle, symbol));
  const T* seen = get ? get() : nullptr;
  dlclose(handle);
  return seen;
}

// Loads the plug-in into a chain and plays one block with the case's transport.
void PlayBlock(ChainEngine& engine, const PluginRef& ref, const TransportInfo& transport)
{
  engine.Prepare(kRate, 512, 2);
  ASSERT_EQ(engine.LoadPlugin(0, 0, ref, nullptr, false), "");
  std::vector<double> l(kBlock, 0.1), r(kBlock, -0.1);
  double* io[2] = {l.data(), r.data()};
  EngineSettings settings;
  for (bool& m : settings.match) m = false;
  engine.ProcessBlock(io, io, 2, kBlock, settings, transport);
}

TEST(HostedTransport, AClapPluginGetsTheHostsPositionTempoAndFlags)
{
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ChainEngine engine{LoadPlugin};
    PlayBlock(engine, {kFormatClap, KV_FD_GAIN_CLAP, "", "", "", ""}, c.transport);
    const auto* seen = LastSeen<clap_event_transport_t>(KV_FD_GAIN_CLAP, "KvLastTransport");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->header.size, sizeof(clap_event_transport_t));
    EXPECT_EQ(seen->header.type, CLAP_EVENT_TRANSPORT);
    // Tempo, beats timeline and metre; no seconds timeline the host did not give.
    EXPECT_EQ(seen->flags, c.transport.playing ? 27u : 11u);
    EXPECT_EQ(seen->song_pos_beats, c.clapBeats);
    EXPECT_EQ(seen->song_pos_seconds, 0);
    EXPECT_EQ(seen->tempo, c.transport.tempo);
    EXPECT_EQ(seen->bar_start, 0);
    EXPECT_EQ(seen->bar_number, 0);
    EXPECT_EQ(seen->tsig_num, c.transport.timeSigNumerator);
    EXPECT_EQ(seen->tsig_denom, c.transport.timeSigDenominator);
  }
}

TEST(HostedTransport, AVst3PluginGetsTheHostsPositionTempoAndFlags)
{
  using Steinberg::Vst::ProcessContext;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ChainEngine engine{LoadPlugin};
    PlayBlock(engine, {kFormatVst3, KV_SPLIT_GAIN_VST3, "", "", "", ""}, c.transport);
    const auto* seen =
        LastSeen<ProcessContext>(KV_SPLIT_GAIN_VST3 "/Contents/x86_64-linux/SplitGain.so", "KvLastProcessContext");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->state, c.transport.playing ? 0x2602u : 0x2600u);
    EXPECT_EQ(seen->projectTimeMusic, c.transport.ppqPosition);
    EXPECT_EQ(seen->projectTimeSamples, c.transport.samplePosition);
    EXPECT_EQ(seen->continousTimeSamples, 0);
    EXPECT_EQ(seen->sampleRate, kRate);
    EXPECT_EQ(seen->tempo, c.transport.tempo);
    EXPECT_EQ(seen->timeSigNumerator, c.transport.timeSigNumerator);
    EXPECT_EQ(seen->timeSigDenominator, c.transport.timeSigDenominator);
  }
}

}  // namespace
}  // namespace pc
