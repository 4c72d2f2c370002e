#pragma once
// The gain one hit gets from the level settings: shared by the live engine and the document's gain envelopes.
#include <algorithm>

#include "GroupSettings.h"
#include "HitDetector.h"

namespace brakkor {

// dB for a hit measured at levelDb (peak or RMS as the settings' measure says), with the hit's own levelling
// (used when -1 or more) and manual offset. Hits more than thresholdRange below the target keep only the offset.
inline float HitGainDb(const GroupLevelSettings& s, float levelDb, float levellingOverride, float manualLevel)
{
  const float a = levellingOverride >= -1.0f ? levellingOverride : s.levelling;
  const float delta = s.target - levelDb;
  if (delta > s.thresholdRange || a == 0.0f) return manualLevel;
  float g = std::min(s.target + s.ceilingRange - levelDb, a * delta);
  if (g < -s.maxCut) g = -s.maxCut;
  if (g > s.maxBoost) g = s.maxBoost;
  return manualLevel + g;
}

inline float HitLevelDb(const GroupLevelSettings& s, const Hit& h) { return s.measure != 0 ? h.rmsDb : h.peakDb; }

}  // namespace brakkor
