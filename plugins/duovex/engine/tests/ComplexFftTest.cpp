// The double-precision FFT against a direct DFT, its tables, and the plans it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "ComplexFft.h"

namespace {

using kelvara::ComplexFft;
using Complex = std::complex<double>;

// Reference by definition, n * n steps in long double so that its own rounding stays small.
// Forward uses the negative angle and no scaling; inverse divides by n, the convention ComplexFft
// must share.
std::vector<Complex> DirectDft(const std::vector<Complex>& x, bool inverse)
{
  const size_t n = x.size();
  std::vector<Complex> out(n);
  for (size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (size_t t = 0; t < n; ++t) {
      // Reducing k * t modulo n keeps the angle within one turn, where sine and cosine lose less
      // precision: k = 3, t = 5, n = 8 gives 7/8 turn.
      const long double turn = static_cast<long double>((k * t) % n) / static_cast<long double>(n);
      const long double a = (inverse ? 2 : -2) * std::numbers::pi_v<long double> * turn;
      re += x[t].real() * std::cos(a) - x[t].imag() * std::sin(a);
      im += x[t].real() * std::sin(a) + x[t].imag() * std::cos(a);
    }
    out[k] = inverse ? Complex(double(re / n), double(im / n)) : Complex(double(re), double(im));
  }
  return out;
}

TEST(ComplexFft, MatchesTheDirectTransformBothWays)
{
  // A fixed seed makes every run use the same input; the unsigned multiplication wraps by
  // definition.
  uint32_t state = 7;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^23, less 1, give values from -1 up to but not including 1.
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  };
  for (uint64_t n : {2u, 8u, 64u, 1024u}) {
    std::vector<Complex> x(n);
    for (Complex& v : x) v = {next(), next()};
    const ComplexFft fft(n);
    for (bool inverse : {false, true}) {
      std::vector<Complex> y = x;
      // Transform works in place, so each direction starts from a fresh copy of x.
      fft.Transform(y.data(), inverse);
      const std::vector<Complex> expected = DirectDft(x, inverse);
      for (size_t k = 0; k < n; ++k)
        ASSERT_LT(std::abs(y[k] - expected[k]), 1e-12 * double(n)) << n << (inverse ? " inverse" : "") << " bin " << k;
    }
    std::vector<Complex> y = x;  // forward then inverse gives the input back
    fft.Transform(y.data(), false);
    fft.Transform(y.data(), true);
    for (size_t k = 0; k < n; ++k) ASSERT_LT(std::abs(y[k] - x[k]), 1e-14 * double(n)) << n;
  }
}

TEST(ComplexFft, TablesImpulseAndRefusedSizes)
{
  const ComplexFft eight(8);
  // Each index with its three bits reversed: 1 is 001 and becomes 100, or 4; 3 becomes 110, or 6.
  EXPECT_EQ(eight.bitReverse, (std::vector<uint64_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  ASSERT_EQ(eight.twiddles.size(), 4u);
  // Entry 2 of 8 is a quarter turn in the forward direction, -i.
  EXPECT_NEAR(eight.twiddles[2].imag(), -1.0, 1e-15);

  std::vector<Complex> x(16);
  x[0] = 1.0;
  const ComplexFft sixteen(16);
  sixteen.Transform(x.data(), false);
  for (const Complex& v : x) EXPECT_EQ(v, Complex(1.0, 0.0));
  sixteen.Transform(x.data(), true);
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(std::abs(x[k] - Complex(k == 0 ? 1.0 : 0.0)), 0.0, 1e-15) << k;

  // Size 0, and a size that is not a power of two (a partial transform would be wrong), transform nothing.
  for (uint64_t n : {0u, 12u}) {
    const ComplexFft plan(n);
    EXPECT_EQ(plan.size, 0u) << n;
    EXPECT_TRUE(plan.bitReverse.empty() && plan.twiddles.empty()) << n;
    // Twelve values even for size 0, so that a write by a refused plan would show.
    std::vector<Complex> y(12, Complex(2.0, -1.0));
    plan.Transform(y.data(), false);
    for (const Complex& v : y) EXPECT_EQ(v, Complex(2.0, -1.0));
  }
}

}  // namespace
