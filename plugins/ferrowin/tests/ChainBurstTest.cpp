// A Send -> (a plug-in of -6 dB) -> Receive chain of the deliverables, rendered block by block in one thread: one
// 10 ms block of +-1e30 in the noise never moves the receiver's gain, neither while it is in the meters' windows
// nor after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kvhost/PluginLoader.h"
#include "kvhost/TestSignal.h"

namespace ferrowin::test {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr int kBlocks = 800;     // 8 s
constexpr int kBurstBlock = 400; // 4 s in, long after the gain settled
const float kChainGain = float(std::pow(10.0, -6.0 / 20.0));
constexpr int64_t kChainLatency = 100;

double RmsDb(const kvhost::AudioBuffer& audio, int64_t from, int64_t count)
{
  double sum = 0.0;
  for (const auto& channel : audio.channels)
    for (int64_t i = from; i < from + count; ++i) sum += double(channel[size_t(i)]) * channel[size_t(i)];
  return 10.0 * std::log10(sum / double(count * audio.NumChannels()));
}

kvhost::AudioBuffer Slice(const kvhost::AudioBuffer& audio, int64_t from, int64_t count)
{
  kvhost::AudioBuffer out(audio.NumChannels(), count, audio.sampleRate);
  for (int c = 0; c < audio.NumChannels(); ++c)
    std::copy_n(audio.channels[size_t(c)].begin() + from, count, out.channels[size_t(c)].begin());
  return out;
}

struct Chain {
  const char* name;
  std::string plugin;
  int linkChannel;  // one of its own, so a sender of another test never holds it
};
void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }

class BurstInTheChain : public ::testing::TestWithParam<Chain> {};

TEST_P(BurstInTheChain, ReceiverGainNeverMoves)
{
  auto send = kvhost::LoadPlugin(GetParam().plugin);
  auto receive = kvhost::LoadPlugin(GetParam().plugin);
  for (auto* p : {send.get(), receive.get()}) {
    p->Activate({kRate, kBlock, false});
    p->ApplyChanges({{0, p->FindParam("Link channel"), double(GetParam().linkChannel), false}});
  }
  receive->ApplyChanges({{0, receive->FindParam("Mode"), 1.0, false}});

  kvhost::SignalSpec spec;
  spec.kind = kvhost::SignalSpec::Kind::Noise;
  spec.levelDbfs = -12.0;
  kvhost::AudioBuffer input = kvhost::MakeSignal(spec, 2, int64_t(kBlocks) * kBlock, kRate);
  for (auto& channel : input.channels)
    for (int i = 0; i < kBlock; ++i) channel[size_t(kBurstBlock * kBlock + i)] = i % 2 ? 1e30f : -1e30f;

  // Between the two a plug-in of 100 samples' latency and -6 dB, so the receiver's meter blocks are not the sender's.
  kvhost::AudioBuffer sent(2, input.NumFrames(), kRate), output(2, input.NumFrames(), kRate);
  kvhost::AudioBuffer chain(2, kBlock, kRate);
  for (int b = 0; b < kBlocks; ++b) {
    const int64_t at = int64_t(b) * kBlock;
    const kvhost::AudioBuffer block = send->Render(Slice(input, at, kBlock), {});
    for (int c = 0; c < 2; ++c) {
      std::copy(block.channels[size_t(c)].begin(), block.channels[size_t(c)].end(),
                sent.channels[size_t(c)].begin() + at);
      for (int i = 0; i < kBlock; ++i)
        chain.channels[size_t(c)][size_t(i)] =
            at + i >= kChainLatency ? kChainGain * sent.channels[size_t(c)][size_t(at + i - kChainLatency)] : 0.0f;
    }
    const kvhost::AudioBuffer received = receive->Render(chain, {});
    for (int c = 0; c < 2; ++c)
      std::copy(received.channels[size_t(c)].begin(), received.channels[size_t(c)].end(),
                output.channels[size_t(c)].begin() + at);
  }

  // Every 100 ms from 3 s on, the burst's own piece aside, the receiver undoes the chain's -6 dB.
  for (int b = 300; b < kBlocks; b += 10) {
    const int64_t at = int64_t(b) * kBlock;
    const int64_t burstAt = int64_t(kBurstBlock) * kBlock + kChainLatency;
    if (at < burstAt + kBlock && burstAt < at + 10 * kBlock) continue;
    const double gainDb = RmsDb(output, at, 10 * kBlock) - RmsDb(input, at - kChainLatency, 10 * kBlock);
    ASSERT_NEAR(gainDb, 0.0, 0.3) << "at " << b / 100.0 << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, BurstInTheChain,
                         ::testing::Values(Chain{"Vst3", KV_FERROWIN_VST3, 15}, Chain{"Clap", KV_FERROWIN_CLAP, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrowin::test
