#pragma once
// The pink-noise reference (loudness and band levels of 20 s of seeded pink noise through Levora's own meters) and
// the solve that lays every track's learned spectrum onto it while the mix keeps its loudness.
#include <array>
#include <cstdint>
#include <vector>

#include "Meters.h"

namespace levora {

struct PinkReferenceLevels {
  float integratedLufs = 0.0f;
  BandLevels bandsDb{};
};

struct PinkMixInput {
  BandLevels bandsDb{};
  float measuredLufs = 0.0f;
  float appliedGainDb = 0.0f;
  float levelPlaneDb = 0.0f;
  uint8_t locked = 0;
};

struct PinkMixSolution {
  bool solved = false;
  float mixLufs;
  BandLevels targetBandsDb;
  float offsetDb = 0.0f;
  std::vector<float> gainsDb;
  std::vector<bool> adjusted;
  std::vector<BandLevels> deviationDb;
  std::vector<float> overlapShare;
  PinkMixSolution();
};

// Computed once per process on first use.
const PinkReferenceLevels& PinkReference();
PinkReferenceLevels ComputePinkReference();
PinkMixSolution SolvePinkGains(const std::vector<PinkMixInput>& inputs, float mixLufs);
float BandDeviationDb(const PinkMixInput& input, const BandLevels& targetBandsDb);
float MixPowerLufs(const std::vector<PinkMixInput>& inputs);

}  // namespace levora
