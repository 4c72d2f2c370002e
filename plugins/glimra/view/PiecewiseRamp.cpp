/*
 * Maps frequencies to positions and back through two to four knots, with straight lines in log
 * frequency between them. Set builds the knots; ValueAt and PositionOf then look for the piece in
 * the same way, so on rising, positive knots one undoes the other.
 */
#include "PiecewiseRamp.h"

#include <algorithm>
#include <cmath>

PiecewiseRamp PiecewiseRamp::Set(double low, double high, double f1, double p1, double f2, double p2)
{
  PiecewiseRamp r;
  r.position[0] = 0;
  r.frequency[0] = low;
  r.count = 1;
  if (p1 > 0 && p1 < 1 && f1 > low && f1 < high) {
    r.position[r.count] = p1;
    r.frequency[r.count++] = f1;
  }
  // Compared with the last knot kept, so the second point can still be used when the first was
  // dropped.
  if (p2 > 0 && p2 < 1 && p2 > r.position[r.count - 1] && f2 > r.frequency[r.count - 1] && f2 < high) {
    r.position[r.count] = p2;
    r.frequency[r.count++] = f2;
  }
  r.position[r.count] = 1;
  r.frequency[r.count++] = high;
  return r;
}

double PiecewiseRamp::ValueAt(double t) const
{
  if (count < 2) return count == 1 ? frequency[0] : 0.0;
  int j = 0;
  while (j < count - 2 && position[j + 1] < t) ++j;
  const double span = position[j + 1] - position[j];
  if (!(span > 0) || !(frequency[j] > 0)) return frequency[j];
  // From 100 at 0 to 10000 at 1, t = 0.5 gives 100 * 100^0.5 = 1000.
  return frequency[j] * std::pow(frequency[j + 1] / frequency[j], (t - position[j]) / span);
}

double PiecewiseRamp::PositionOf(double f) const
{
  if (count < 2) return 0.0;
  const double v = std::max(f, 1e-9);
  int j = 0;
  while (j < count - 2 && frequency[j + 1] < v) ++j;
  const double ratio = frequency[j + 1] / frequency[j];
  if (!(frequency[j] > 0) || !(ratio > 0) || ratio == 1.0) return position[j];
  return position[j] + (position[j + 1] - position[j]) * std::log(v / frequency[j]) / std::log(ratio);
}
