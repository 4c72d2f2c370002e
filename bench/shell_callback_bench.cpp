// The standalone programs' audio callback: device buffers cut into 64-frame plug-in blocks, with a pass-through
// plug-in, so what is measured is the shell's own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "kit/app/IPlugAPP.h"

namespace {

iplug::Config PassThroughConfig()
{
  iplug::Config c;
  c.channelIO = "2-2";
  c.pluginName = "Pass";
  return c;
}

class PassThrough : public iplug::Plugin {
public:
  PassThrough() : Plugin(iplug::InstanceInfo{}, PassThroughConfig()) {}
};

void BM_Callback(benchmark::State& state)
{
  const int frames = int(state.range(0));
  PassThrough plug;
  iplug::IPlugAPP app(plug);
  plug.SetSampleRateAndBlockSize(48000.0, iplug::IPlugAPP::kSubBlock);
  app.PrepareStream(2, 2, frames);
  std::vector<double> in(size_t(2 * frames)), out(size_t(2 * frames));
  for (size_t i = 0; i < in.size(); ++i) in[i] = double(i % 97) / 97.0 - 0.5;
  for (auto _ : state) {
    app.AudioCallback(out.data(), in.data(), frames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  // How many seconds of 48 kHz audio one second of work processes.
  state.counters["x_realtime"] =
    benchmark::Counter(double(state.iterations()) * frames / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Callback)->Arg(512)->Arg(96);

}  // namespace

BENCHMARK_MAIN();
