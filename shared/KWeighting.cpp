/*
 * Computes both K-weighting sections from fixed corner frequencies, Q values and a shelf gain
 * through the bilinear transform, with tan placing each corner for the given rate.
 */
#include "shared/KWeighting.h"

#include <cmath>
#include <numbers>

namespace kelvara {

void KWeighting::Design(double fs, BiquadSection& shelf, BiquadSection& highPass)
{
  {
    const double K = std::tan(std::numbers::pi * 1681.974450955533 / fs);
    const double Q = 0.7071752369554196;
    // Gain at the top of the spectrum, about 1.585 (+4 dB); at 0 Hz the shelf has gain 1.
    const double Vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double Vb = std::pow(Vh, 0.4996667741545416);
    const double a0 = 1.0 + K / Q + K * K;
    shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
    shelf.b1 = 2.0 * (K * K - Vh) / a0;
    shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
    shelf.a1 = 2.0 * (K * K - 1.0) / a0;
    shelf.a2 = (1.0 - K / Q + K * K) / a0;
  }
  {
    const double K = std::tan(std::numbers::pi * 38.13547087602444 / fs);
    const double Q = 0.5003270373238773;
    const double a0 = 1.0 + K / Q + K * K;
    // The numerator stays undivided: the RLB curve's pass-band gain is part of the 0.691 dB offset.
    highPass.b0 = 1.0;
    // With b0 and b2 this forms (1 - z^-1)^2, a double zero that removes 0 Hz.
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = 2.0 * (K * K - 1.0) / a0;
    highPass.a2 = (1.0 - K / Q + K * K) / a0;
  }
}

} // namespace kelvara
