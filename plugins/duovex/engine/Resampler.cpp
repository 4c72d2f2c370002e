/*
 * Converts one channel between two sample rates by the reduced ratio up/down. The constructor
 * computes a row of filter weights for each of the up fractional positions; Process then picks a
 * row and a stretch of input per output sample with integer arithmetic, so positions do not drift
 * over a long file. Process changes no member, so one object serves several channels.
 */
#include "Resampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kelvara {
namespace {

constexpr double kKaiserBeta = 8.6;
constexpr double kPassBand = 0.97;

// Modified Bessel function of order zero by its power series; each term comes from the last one
// times (x/2/m) squared.
double BesselI0(double x)
{
  double sum = 1.0, term = 1.0;
  for (int m = 1; m <= 49; ++m) {
    const double f = (x / 2.0) / m;
    term *= f * f;
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

// Binary GCD; both arguments must be non-zero, as shifting by 32 is undefined. For 48000 and 44100
// the odd parts 375 and 11025 share 75, and the common shift of 2 gives 300.
uint32_t Gcd(uint32_t a, uint32_t b)
{
  const int shift = std::min(LowestSetBit(a), LowestSetBit(b));
  a >>= LowestSetBit(a);
  b >>= LowestSetBit(b);
  while (a != b) {
    if (a > b) std::swap(a, b);
    b -= a;
    b >>= LowestSetBit(b);
  }
  return a << shift;
}

}  // namespace

int LowestSetBit(uint32_t value) { return value == 0 ? 32 : std::countr_zero(value); }

Resampler::Resampler(uint32_t inRate_, uint32_t outRate_, int32_t halfTaps_)
    : inRate(inRate_), outRate(outRate_), halfTaps(halfTaps_)
{
  if (inRate == 0 || outRate == 0 || halfTaps < 4) throw std::invalid_argument("resampler rates");
  const uint32_t g = Gcd(inRate, outRate);
  // 44100 to 48000 gives up 160 and down 147.
  up = outRate / g;
  down = inRate / g;
  // Cutoff relative to the input's Nyquist frequency. When the rate goes down it shrinks with the
  // ratio, to limit aliasing.
  const double r = kPassBand * std::min(double(outRate) / double(inRate), 1.0);
  const int taps = 2 * halfTaps;
  const double i0Beta = BesselI0(kKaiserBeta);
  coefficients.resize(size_t(up) * size_t(taps));
  std::vector<double> phase(static_cast<size_t>(taps));
  for (uint32_t p = 0; p < up; ++p) {
    const double u = double(p) / double(up);
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      // Distance in input samples from this tap to the output position.
      const double a = j - halfTaps + 1 - u;
      const double q = a / halfTaps;
      const double window = std::abs(q) < 1.0 ? BesselI0(kKaiserBeta * std::sqrt(1.0 - q * q)) / i0Beta : 0.0;
      const double x = std::numbers::pi * r * a;
      const double sinc = a == 0.0 ? 1.0 : std::sin(x) / x;
      phase[size_t(j)] = sinc * r * window;
      sum += phase[size_t(j)];
    }
    // Dividing by the sum gives each phase unit gain at DC; otherwise the level would ripple from
    // phase to phase.
    for (int j = 0; j < taps; ++j) coefficients[size_t(p) * size_t(taps) + size_t(j)] = float(phase[size_t(j)] / sum);
  }
}

std::vector<float> Resampler::Process(const std::vector<float>& x, const CancelCheck& cancel) const
{
  if (inRate == outRate) return x;
  const uint64_t n = x.size();
  // Rounded up: 441 samples at 160/147 give 480, a single sample gives 2.
  const uint64_t outLength = (uint64_t(up) * n + down - 1) / down;
  std::vector<float> out(outLength);
  const int taps = 2 * halfTaps;
  for (uint64_t i = 0; i < outLength; ++i) {
    if (i % 16384 == 0) cancel.ThrowIfCancelled();
    // Counted in 1/up input samples: with 160/147, output 2 lies at 294, so base 1 and phase 134.
    const uint64_t position = i * down;
    const uint64_t p = position % up;
    const int64_t base = int64_t(position / up);
    const float* c = coefficients.data() + p * uint64_t(taps);
    double acc = 0.0;
    const int64_t first = base - halfTaps + 1;
    // Taps reaching beyond either end of the input are skipped, which treats the signal there as
    // silence.
    const int jStart = int(std::max<int64_t>(0, -first));
    const int jEnd = int(std::min<int64_t>(taps, int64_t(n) - first));
    for (int j = jStart; j < jEnd; ++j) acc += double(c[j]) * double(x[size_t(first + j)]);
    out[i] = float(acc);
  }
  return out;
}

}  // namespace kelvara
