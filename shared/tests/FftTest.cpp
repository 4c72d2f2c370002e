/*
 * Compares the fast transform with two slower references: a double-precision sum per bin, within a
 * tolerance, and a plain butterfly loop over the same tables, bit for bit. Further cases check
 * scaling, table contents and changes of size. Neither direction is normalised, so forward
 * followed by inverse multiplies the input by the size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "shared/Fft.h"

namespace kelvara {
namespace {

using Buffer = std::vector<std::complex<float>>;

// The same size and seed give the same buffer, so a failure can be repeated.
Buffer RandomBuffer(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  Buffer x(static_cast<size_t>(n));
  for (auto& v : x) v = {dist(rng), dist(rng)};
  return x;
}

// Sums x[t] · e^(∓2πi·k·t/n) directly, minus for forward. With n = 4, k = 1 and t = 1 the forward
// angle is -pi/2, so the sample is multiplied by -i.
std::complex<double> NaiveBin(const Buffer& x, int k, bool inverse) {
  const auto n = static_cast<double>(x.size());
  const double sign = inverse ? 1.0 : -1.0;
  std::complex<double> sum{};
  for (size_t t = 0; t < x.size(); ++t) {
    const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k) * static_cast<double>(t) / n;
    sum += std::complex<double>(x[t]) * std::polar(1.0, angle);
  }
  return sum;
}

class FftAgainstDft : public ::testing::TestWithParam<int> {};

TEST_P(FftAgainstDft, BothDirectionsMatchTheNaiveTransform) {
  const int n = GetParam();
  Fft fft(n);
  for (const bool inverse : {false, true}) {
    const Buffer input = RandomBuffer(n, 7u + static_cast<unsigned>(n));
    Buffer x = input;
    fft.Transform(x.data(), inverse);
    // Large sizes: check a spread of bins only, the naive sum costs N per bin.
    const int step = n > 1024 ? n / 64 + 1 : 1;
    // For n = 8192 the step is 129, which checks 64 bins. Being odd, it lands on even and odd bins
    // alike.
    for (int k = 0; k < n; k += step) {
      const auto expected = NaiveBin(input, k, inverse);
      // Float rounding error grows with the sum, so the tolerance scales with n: about 0.16 at
      // 8192.
      EXPECT_NEAR(x[static_cast<size_t>(k)].real(), expected.real(), 2e-5 * n + 1e-5) << "bin " << k;
      EXPECT_NEAR(x[static_cast<size_t>(k)].imag(), expected.imag(), 2e-5 * n + 1e-5) << "bin " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftAgainstDft, ::testing::Values(1, 2, 4, 8, 16, 128, 1024, 8192));

// The transform written out plainly from its tables: the fast one must give the same bits.
void PlainTransform(const Fft& fft, Buffer& x, bool inverse) {
  const int n = fft.Size();
  for (int i = 0; i < n; ++i) {
    const int r = fft.BitReverse()[static_cast<size_t>(i)];
    // Swapping only when i < r exchanges each pair once; without the test the second visit would
    // undo the first.
    if (i < r) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(r)]);
  }
  for (int len = 2; len <= n; len *= 2) {
    for (int start = 0; start < n; start += len) {
      for (int j = 0; j < len / 2; ++j) {
        // The table is made for the full size, so shorter stages stride through it: n = 8, len =
        // 4, j = 1 reads entry 2.
        std::complex<float> w = fft.Twiddles()[static_cast<size_t>(n / len * j)];
        if (inverse) w = {w.real(), -w.imag()};
        auto& a = x[static_cast<size_t>(start + j)];
        auto& b = x[static_cast<size_t>(start + j + len / 2)];
        // The product is written out because the comparison is exact and float results depend on
        // how the operations are arranged.
        const std::complex<float> t{w.real() * b.real() - w.imag() * b.imag(), w.imag() * b.real() + b.imag() * w.real()};
        // b must be written first: it needs the old value of a, which the next line replaces.
        b = a - t;
        a = a + t;
      }
    }
  }
}

TEST(Fft, SameBitsAsThePlainButterflyLoop) {
  constexpr int n = 8192;
  Fft fft(n);
  for (const bool inverse : {false, true}) {
    Buffer fast = RandomBuffer(n, 5);
    Buffer plain = fast;
    fft.Transform(fast.data(), inverse);
    PlainTransform(fft, plain, inverse);
    for (size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], plain[i]) << i;
  }
}

TEST(Fft, ForwardThenInverseReturnsNTimesTheInput) {
  constexpr int n = 8192;
  Fft fft(n);
  const Buffer input = RandomBuffer(n, 3);
  Buffer x = input;
  fft.Transform(x.data(), false);
  fft.Transform(x.data(), true);
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_NEAR(x[i].real(), n * input[i].real(), 0.02) << i;
    EXPECT_NEAR(x[i].imag(), n * input[i].imag(), 0.02) << i;
  }
}

TEST(Fft, RealCosineGivesTwoPeaksOfHalfN) {
  constexpr int n = 8192, bin = 300;
  Fft fft(n);
  Buffer x(n);
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = {static_cast<float>(std::cos(2.0 * std::numbers::pi * bin * i / n)), 0.0f};
  fft.Transform(x.data(), false);
  // A real cosine is half a positive and half a negative frequency, so 4096 appears at bin 300 and
  // again at 8192 - 300 = 7892.
  EXPECT_NEAR(std::abs(x[bin]), n / 2.0, 0.05);
  EXPECT_NEAR(std::abs(x[n - bin]), n / 2.0, 0.05);
  EXPECT_NEAR(std::abs(x[bin + 1]), 0.0, 0.05);
}

TEST(Fft, TwiddlesComeFromTheFloatRoundedAngle) {
  Fft fft(8192);
  ASSERT_EQ(fft.Twiddles().size(), 4096u);
  for (int k : {0, 1, 777, 2048, 4095}) {
    // The angle is formed in double and rounded to float before the cosine and sine are taken.
    // Keeping the double angle could change the last bit and fail the exact comparison.
    const auto theta = static_cast<float>(k * -6.283185307179586 / 8192);
    EXPECT_EQ(fft.Twiddles()[static_cast<size_t>(k)], std::complex<float>(std::cos(theta), std::sin(theta))) << k;
  }
  // Indices have 13 bits here: 1 reverses to 4096, and 3 to 4096 + 2048 = 6144.
  EXPECT_EQ(fft.BitReverse()[1], 4096);
  EXPECT_EQ(fft.BitReverse()[3], 6144);
}

TEST(Fft, SizeOneLeavesTheValue) {
  Fft fft(1);
  EXPECT_EQ(fft.BitReverse(), std::vector<int32_t>{0});
  EXPECT_TRUE(fft.Twiddles().empty());
  std::complex<float> v{0.25f, -3.0f};
  fft.Transform(&v, false);
  EXPECT_EQ(v, std::complex<float>(0.25f, -3.0f));
}

TEST(Fft, ZeroOrNegativeSizeIsAnEmptyTransform) {
  for (const int n : {0, -1, -8192}) {
    Fft fft(64);  // re-initialising from a real size must drop the old tables
    fft.Init(n);
    EXPECT_EQ(fft.Size(), 0) << n;
    EXPECT_TRUE(fft.Twiddles().empty()) << n;
    EXPECT_TRUE(fft.BitReverse().empty()) << n;
    std::complex<float> v{1.0f, 2.0f};
    fft.Transform(&v, true);
    EXPECT_EQ(v, std::complex<float>(1.0f, 2.0f)) << n;
  }
}

TEST(Fft, InitAgainWithAnotherSize) {
  Fft fft(16);
  fft.Init(4);
  // An impulse gives 1 in all four bins, provided that the tables of size 16 have been replaced.
  Buffer x = {{1, 0}, {0, 0}, {0, 0}, {0, 0}};
  fft.Transform(x.data(), false);
  for (const auto& v : x) EXPECT_EQ(v, std::complex<float>(1.0f, 0.0f));
}

}  // namespace
}  // namespace kelvara
