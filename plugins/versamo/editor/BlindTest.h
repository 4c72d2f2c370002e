#pragma once
// The blind test: the four chains behind four numbered listening positions in a hidden order, and its reveal.
// The random source is passed in so that tests can replay a sequence; the editor uses SharedRandom.
#include <array>
#include <cstdint>
#include <functional>

namespace pc {

using RandomSource = std::function<uint32_t()>;

// The process-wide engine, seeded once from the platform's random device and the steady clock.
uint32_t SharedRandom();

// An integer in 0..bound-1 without modulo bias.
uint32_t UniformBelow(const RandomSource& random, uint32_t bound);

using ChainOrder = std::array<int32_t, 4>;

// 0, 1, 2, 3 shuffled by Fisher-Yates: every order equally likely.
ChainOrder ShuffleChains(const RandomSource& random);

struct BlindTest {
  static constexpr int kMaxShuffles = 100;

  bool active = false;
  bool revealed = false;
  ChainOrder order{0, 1, 2, 3};  // chain heard at position 0..3

  // A new order that differs from the last one and does not start with the chain being heard, as far as
  // kMaxShuffles shuffles can find one.
  void Start(int32_t heardChain, const RandomSource& random);
  // Ends the test and keeps the order so the positions can be named.
  void Reveal();
  // Start when none runs, else reveal; true when a test was started.
  bool Toggle(int32_t heardChain, const RandomSource& random);
  // The chain behind a listening position, the position clamped to 0..3.
  int32_t ChainAt(int32_t position) const;
};

}  // namespace pc
