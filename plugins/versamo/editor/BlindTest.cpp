/*
 * Keeps the four chains in a hidden order for blind listening and reveals it on request. Toggle
 * leads to Start or Reveal; Start draws through ShuffleChains and UniformBelow from the random
 * source it is given, so a source that repeats its numbers repeats the order. The order outlives
 * the reveal and is what the next Start compares against.
 */
#include "BlindTest.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

namespace pc {

uint32_t SharedRandom()
{
  static std::mutex mutex;
  // Built on the first call; the mutex guards the draws, which change the engine's state.
  static std::mt19937 engine = [] {
    std::random_device device;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::mt19937(static_cast<uint32_t>(device()) ^ static_cast<uint32_t>(ticks));
  }();
  const std::lock_guard<std::mutex> lock(mutex);
  return static_cast<uint32_t>(engine());
}

uint32_t UniformBelow(const RandomSource& random, uint32_t bound)
{
  if (bound <= 1)
    return 0;
  // Values below 2^32 mod bound would make the low results likelier; draw again instead.
  const uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
  for (;;) {
    const uint32_t r = random();
    // With bound 3 the threshold is 1: only 0 is rejected, and the remaining 4294967295 values
    // split evenly into three.
    if (r >= threshold)
      return r % bound;
  }
}

ChainOrder ShuffleChains(const RandomSource& random)
{
  ChainOrder order{0, 1, 2, 3};
  for (uint32_t i = 1; i < order.size(); ++i)
    std::swap(order[i], order[UniformBelow(random, i + 1)]);
  return order;
}

void BlindTest::Start(int32_t heardChain, const RandomSource& random)
{
  const ChainOrder previous = order;
  // The limit ends the loop even when the source keeps repeating itself; the last shuffle then
  // stands.
  for (int attempt = 0; attempt < kMaxShuffles; ++attempt) {
    order = ShuffleChains(random);
    if (order != previous && order[0] != heardChain)
      break;
  }
  active = true;
  revealed = false;
}

void BlindTest::Reveal()
{
  active = false;
  revealed = true;
}

bool BlindTest::Toggle(int32_t heardChain, const RandomSource& random)
{
  if (active) {
    Reveal();
    return false;
  }
  Start(heardChain, random);
  return true;
}

int32_t BlindTest::ChainAt(int32_t position) const
{
  return order[static_cast<size_t>(std::clamp(position, 0, 3))];
}

}  // namespace pc
