// Ferrowin's audio path (a sender and a receiver with Chain off, one host block each) and the user-interface
// thread's chain-latency estimate.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "ChainLatency.h"
#include "LinkClient.h"

namespace {

using namespace ferrowin;

// Both benchmarks drive a Bench, in which a sender and a receiver work on one shared LinkBlock,
// the sender first in each pass. The clock they are given is constant, so its time stands still
// however many blocks run.
int64_t Clock() { return 1'700'000'000'000; }

struct Bench {
  std::unique_ptr<LinkBlock> block = std::make_unique<LinkBlock>();
  LinkClient sender{1}, receiver{2};
  LinkParams tx, rx;
  std::vector<double> in[2], out[2];

  explicit Bench(int frames)
  {
    sender.Reset(48000.0);
    receiver.Reset(48000.0);
    rx.receive = true;
    rx.linkChannel = 1;
    tx.linkChannel = 1;
    rx.chainOff = true;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (int c = 0; c < 2; ++c) {
      in[c].resize(size_t(frames));
      out[c].resize(size_t(frames));
      for (double& v : in[c]) v = u(rng);
    }
  }
  // frames must not exceed the constructor's count, which sized the buffers. Both clients get the
  // same outs, so the receiver's call comes last on them.
  void Run(int frames)
  {
    const double* ins[2] = {in[0].data(), in[1].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    LinkResult r;
    sender.ProcessLink(r, ins, 2, outs, 2, frames, block.get(), tx, &Clock);
    receiver.ProcessLink(r, ins, 2, outs, 2, frames, block.get(), rx, &Clock);
  }
};

void BM_SendAndReceiveBlock(benchmark::State& state)
{
  const int frames = int(state.range(0));
  Bench b(frames);
  for (auto _ : state) {
    b.Run(frames);
    benchmark::DoNotOptimize(b.out[0].data());
  }
  // Counts audio frames, not blocks: 100 iterations at 512 report 51200 items.
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_SendAndReceiveBlock)->Arg(64)->Arg(512)->Arg(4096);

void BM_ChainLatencyUpdate(benchmark::State& state)
{
  Bench b(512);
  // Untimed warm-up of 200 * 512 = 102400 frames, about 2.1 s at 48 kHz; no audio runs during the
  // timed updates.
  for (int i = 0; i < 200; ++i) b.Run(512);
  ChainLatency latency;
  for (auto _ : state) benchmark::DoNotOptimize(latency.Update(*b.block, 0, b.receiver));
}
BENCHMARK(BM_ChainLatencyUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
