#pragma once
// A link block in test memory, a clock the test moves, and engines fed from vectors: sender and receiver run in
// turn on one thread, one host block each.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "LinkClient.h"

namespace ferrowin::test {

inline int64_t gNowMs = 1'700'000'000'000;
inline int64_t TestClock() { return gNowMs; }

inline std::unique_ptr<LinkBlock> MakeBlock() { return std::make_unique<LinkBlock>(); }

// White noise of peak `amplitude`, fixed sequence per seed.
inline std::vector<double> Noise(size_t n, double amplitude, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-amplitude, amplitude);
  std::vector<double> v(n);
  for (double& x : v) x = u(rng);
  return v;
}

inline std::vector<double> Sine(size_t n, double amplitude, double hz = 997.0, double rate = 48000.0)
{
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate);
  return v;
}

struct Engine {
  LinkClient client;
  LinkParams params;
  int numInputs = 2, numOutputs = 2;
  std::vector<double> out[2];
  LinkResult last;

  explicit Engine(int64_t id, double rate = 48000.0) : client(id) { client.Reset(rate); }

  // One host block from `in` channels (one vector feeds every input), starting at `offset`.
  LinkResult Process(LinkBlock& block, const std::vector<double>* in[2], size_t offset, int frames)
  {
    const double* inputs[2] = {in[0]->data() + offset, in[1]->data() + offset};
    for (auto& o : out) o.assign(size_t(frames), 0.0);
    double* outputs[2] = {out[0].data(), out[1].data()};
    client.ProcessLink(last, inputs, numInputs, outputs, numOutputs, frames, &block, params, &TestClock);
    return last;
  }
};

// Runs a sender on `source` and a receiver on chain(source) block by block, the clock moving with the audio.
struct LinkPair {
  std::unique_ptr<LinkBlock> block = MakeBlock();
  Engine sender{11};
  Engine receiver{22};
  size_t position = 0;
  bool senderRuns = true;

  LinkPair() { receiver.params.receive = true; }

  template <typename Chain>
  void Run(const std::vector<double>& l, const std::vector<double>& r, double seconds, int blockSize, Chain chain)
  {
    const size_t end = position + size_t(seconds * 48000.0);
    std::vector<double> cl(static_cast<size_t>(blockSize)), cr(static_cast<size_t>(blockSize));
    while (position + size_t(blockSize) <= std::min(end, l.size())) {
      const std::vector<double>* in[2] = {&l, &r};
      if (senderRuns) sender.Process(*block, in, position, blockSize);
      for (int k = 0; k < blockSize; ++k) {
        cl[size_t(k)] = chain(sender.out[0], k, 0);
        cr[size_t(k)] = chain(sender.out[1], k, 1);
      }
      const std::vector<double>* chained[2] = {&cl, &cr};
      receiver.Process(*block, chained, 0, blockSize);
      position += size_t(blockSize);
      gNowMs += blockSize * 1000 / 48000;
    }
  }
};

inline double Lufs(double power) { return MeanSquareToLufs(power); }

}  // namespace ferrowin::test
