/*
 * Renders one 100 ms noise piece over and over through a hosted plug-in and meters what goes in
 * and what comes out. SignalLufs meters the same kind of piece with no plug-in, which gives the
 * input loudness to expect at a level.
 */
#include "LinkPeer.h"

#include <chrono>

#include "kvhost/PluginLoader.h"
#include "kvhost/TestSignal.h"
#include "shared/LoudnessMeter.h"

namespace ferrowin::test {

namespace {
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;
constexpr int64_t kPiece = 4800;
constexpr int kMinPieces = 60;  // 6 s: the gain has settled before the last 3 s measured

void Measure(kelvara::LoudnessMeter& meter, const kvhost::AudioBuffer& audio)
{
  // A mono buffer gives 1 % 1 = 0, so its one channel is metered as both left and right.
  const float* channels[2] = {audio.channels[0].data(), audio.channels[1 % audio.channels.size()].data()};
  // Each step reads a full kBlock, so the length must be a multiple of it: 4800 frames make 10
  // blocks.
  for (int64_t p = 0; p < audio.NumFrames(); p += kBlock) meter.ProcessFloat(channels, 2, int(p), kBlock);
}

kvhost::AudioBuffer Piece(double levelDbfs, int channels)
{
  kvhost::SignalSpec spec;
  spec.kind = kvhost::SignalSpec::Kind::Noise;
  spec.levelDbfs = levelDbfs;
  return kvhost::MakeSignal(spec, channels, kPiece, kRate);
}
}  // namespace

double SignalLufs(double levelDbfs)
{
  const kvhost::AudioBuffer input = Piece(levelDbfs, 2);
  kelvara::LoudnessMeter meter;
  meter.SetSampleRate(kRate);
  // 30 pieces of 100 ms fill the 3 s short-term window exactly.
  for (int i = 0; i < 30; ++i) Measure(meter, input);
  return meter.ShortTermLufs();
}

PeerResult RunPeer(const PeerOptions& options, const std::atomic<bool>* stop)
{
  auto plugin = kvhost::LoadPlugin(options.plugin);
  if (!options.track.empty()) plugin->SetTrackName(options.track);
  plugin->Activate({kRate, kBlock, false});
  plugin->ApplyChanges({{0, plugin->FindParam("Mode"), options.receive ? 1.0 : 0.0, false}});

  const kvhost::AudioBuffer input = Piece(options.levelDbfs, plugin->NumInputChannels());

  kelvara::LoudnessMeter in, out;
  in.SetSampleRate(kRate);
  out.SetSampleRate(kRate);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
  // Both the piece count and the deadline must be met, but stop ends the loop even before
  // kMinPieces.
  for (int pieces = 0; (pieces < kMinPieces || std::chrono::steady_clock::now() < end) &&
                       !(stop && stop->load());
       ++pieces) {
    const kvhost::AudioBuffer output = plugin->Render(input, {});
    Measure(in, input);
    Measure(out, output);
  }
  return {in.ShortTermLufs(), out.ShortTermLufs()};
}

}  // namespace ferrowin::test
