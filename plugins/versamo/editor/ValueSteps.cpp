/*
 * Computes the new value for a stepper click or a bar drag, limited to the parameter's range.
 */
#include "ValueSteps.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

constexpr double kResponseTimes[] = {0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 3, 5, 10};
constexpr int kLastResponse = 9;
constexpr double kTolerance = 0.000001;
constexpr double kBarWidth = 199;

// Halves away from zero.
double RoundTo(double v, double step) { return std::round(v / step) * step; }

}  // namespace

double StepResponse(double seconds, int direction)
{
  // Finds the first time not below the given one. For 0.3 that is 0.5: down steps back to 0.2, up
  // stays on 0.5 because it already lies above.
  int i = kLastResponse;
  for (int k = 0; k <= kLastResponse; ++k)
    if (kResponseTimes[k] >= seconds - kTolerance) {
      i = k;
      break;
    }
  if (direction < 0)
    i = std::max(i - 1, 0);
  else if (!(kResponseTimes[i] > seconds + kTolerance))
    i = std::min(i + 1, kLastResponse);
  return kResponseTimes[i];
}

double StepRange(double rangeDb, double step) { return std::clamp(rangeDb + step, 1.0, 40.0); }

double ClampTrim(double db) { return RoundTo(std::clamp(db, -24.0, 24.0), 0.1); }

double ClampDryWet(double fraction) { return RoundTo(std::clamp(fraction, 0.0, 1.0), 0.01); }

double DragTrim(double startDb, double dx, bool fine)
{
  // One unit is about 0.24 dB, so 10 units from 0 dB give 1.206, rounded to 1.2.
  return ClampTrim(startDb + dx * 48.0 / kBarWidth * (fine ? 0.1 : 1.0));
}

double DragDryWet(double startFraction, double dx, bool fine)
{
  return ClampDryWet(startFraction + dx / kBarWidth * (fine ? 0.1 : 1.0));
}

}  // namespace pc
