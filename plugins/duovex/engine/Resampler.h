#pragma once
// Whole-file sample-rate conversion of one channel: a polyphase windowed-sinc filter over the ratio reduced to its
// smallest integers. Built once per file and shared by its channels.
#include <cstdint>
#include <vector>

#include "FileWorkCancel.h"

namespace kelvara {

// Count of trailing zero bits; 32 for 0.
int LowestSetBit(uint32_t value);

class Resampler {
public:
  // Throws std::invalid_argument("resampler rates") for a rate of 0 or halfTaps below 4.
  Resampler(uint32_t inRate, uint32_t outRate, int32_t halfTaps);

  std::vector<float> Process(const std::vector<float>& input, const CancelCheck& cancel = {}) const;

  uint32_t Up() const { return up; }
  uint32_t Down() const { return down; }
  const std::vector<float>& Coefficients() const { return coefficients; }

private:
  uint32_t inRate;
  uint32_t outRate;
  uint32_t up = 1;
  uint32_t down = 1;
  int32_t halfTaps;
  std::vector<float> coefficients;  // up phases of 2 * halfTaps
};

}  // namespace kelvara
