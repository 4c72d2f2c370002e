#pragma once

#include <cstdint>
#include <type_traits>

namespace kelvara {

// One second-order all-pass band of a correction.
struct BandSetting
{
  float frequency = 1000.0f; // Hz
  float q = 0.7f;
  float reserved = 0.0f; // kept for the stored layout; the corrector never reads it
};

// The correction request of one track. Trivially copyable: it is copied whole between owner, hub and corrector.
struct CorrectionSettings
{
  bool enabled = false;       // when false the owner does not run the corrector
  float delaySamples = 0.0f;  // may be fractional; clamped to 0 .. 8188 when designed
  bool invertPolarity = false;
  bool spectralEnabled = false; // the all-pass bands are used
  // Level trims in dB that the gain-staging product keeps with its phase setup (the group sum's gain and the further
  // gain of the spectral bands); the corrector never reads them.
  float trimA = 0.0f;
  float trimB = 0.0f;
  int32_t bandCount = 0;        // valid entries of bands; at most 4 are designed
  BandSetting bands[4] = {};
};

static_assert(std::is_trivially_copyable_v<CorrectionSettings>);
// The gain-staging product stores the record as its 72-byte phase setup.
static_assert(sizeof(CorrectionSettings) == 72);

} // namespace kelvara
