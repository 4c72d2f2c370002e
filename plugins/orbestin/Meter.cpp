/*
 * Turns smoothed energies into correlation and balance; both stay 0 unless each channel exceeds
 * the floor.
 */
#include "Meter.h"

#include <algorithm>
#include <cmath>

namespace vrenn {

Meter MeterFromEnergies(double eL, double eR, double eLR, double peak)
{
  constexpr double kFloor = 1e-12;
  Meter m;
  if (eL > kFloor && eR > kFloor) {
    m.correlation = std::clamp(eLR / std::sqrt(eL * eR), -1.0, 1.0);
    // Energies take 10 log10: eR ten times eL reads +10 dB.
    m.balance = std::clamp(10.0 * std::log10(eR / eL), -60.0, 60.0);
    m.hasSignal = true;
  }
  m.peak = peak;
  return m;
}

}  // namespace vrenn
