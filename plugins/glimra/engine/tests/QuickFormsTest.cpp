// The worker's quick forms against the straightforward ones they replace: the spectra's levels from squared sums and
// a polynomial logarithm against the magnitude and log10 of each bin, and the momentary and short-term windows
// against the loudness library's own readings of the same frames.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "AnalysisEngine.h"
#include "BandCorrelation.h"
#include "BinSpectra.h"
#include "Loudness.h"
#include "LoudnessWindows.h"
#include "shared/Fft.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The levels and scaled spectra of the shared transform, written out bin by bin with std::abs and log10.
struct Reference {
  std::array<std::vector<float>, 4> levels;
  std::vector<std::complex<double>> left, right;
};

Reference ReferenceSpectra(const std::vector<std::complex<float>>& transform, double windowSum)
{
  const size_t n = transform.size(), bins = n / 2 + 1;
  Reference out;
  for (auto& l : out.levels) l.resize(bins);
  out.left.resize(bins);
  out.right.resize(bins);
  for (size_t k = 0; k < bins; ++k) {
    const std::complex<double> z(transform[k]), zc(transform[(n - k) % n]);
    const std::complex<double> l = (z + std::conj(zc)) / 2.0;
    const std::complex<double> r((z.imag() + zc.imag()) / 2.0, (zc.real() - z.real()) / 2.0);
    const double scale = (k == 0 || k == n / 2 ? 1.0 : 2.0) / windowSum;
    out.left[k] = scale * l;
    out.right[k] = scale * r;
    out.levels[0][k] = float(LevelDb(std::abs(out.left[k])));
    out.levels[1][k] = float(LevelDb(std::abs(out.right[k])));
    out.levels[2][k] = float(LevelDb(std::abs((out.left[k] + out.right[k]) / 2.0)));
    out.levels[3][k] = float(LevelDb(std::abs((out.left[k] - out.right[k]) / 2.0)));
  }
  return out;
}

// Equal within 1e-4 dB; an infinite level exactly.
void ExpectSameLevels(const std::array<std::vector<float>, 4>& got, const std::array<std::vector<float>, 4>& want,
                      const char* what)
{
  SCOPED_TRACE(what);
  for (size_t c = 0; c < 4; ++c) {
    ASSERT_EQ(got[c].size(), want[c].size());
    int mismatches = 0;
    for (size_t k = 0; k < want[c].size() && mismatches < 5; ++k) {
      const bool same = std::isinf(want[c][k]) ? got[c][k] == want[c][k] : std::abs(got[c][k] - want[c][k]) <= 1e-4f;
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "spectrum " << c << " bin " << k << ": " << got[c][k] << " instead of " << want[c][k];
      }
    }
  }
}

std::array<std::vector<float>, 4> LevelsOf(const std::vector<std::complex<float>>& transform, double windowSum,
                                           std::vector<std::complex<double>>& left,
                                           std::vector<std::complex<double>>& right)
{
  const size_t bins = transform.size() / 2 + 1;
  std::array<std::vector<float>, 4> levels;
  for (auto& l : levels) l.assign(bins, 12345.0f);
  left.assign(bins, {});
  right.assign(bins, {});
  float* const out[4] = {levels[0].data(), levels[1].data(), levels[2].data(), levels[3].data()};
  SpectraOfSharedTransform(transform.data(), transform.size(), windowSum, left.data(), right.data(), out);
  return levels;
}

TEST(QuickForms, LevelsOfTheSharedTransform)
{
  constexpr size_t n = 4096;
  const double windowSum = n / 2.0;
  std::mt19937 rng(11);
  // Magnitudes over forty decades, through the -240 floor and far above full scale.
  std::uniform_real_distribution<double> decade(-16.0, 24.0), phase(0.0, 2.0 * kPi);
  std::vector<std::complex<float>> wide(n);
  for (auto& z : wide) z = std::polar(float(windowSum * std::pow(10.0, decade(rng))), float(phase(rng)));
  // Bins whose left magnitude lies just below and above the floor of 1e-12, with a silent right.
  std::vector<std::complex<float>> floor(n);
  for (size_t k = 1; k < n / 2; ++k) {
    const double m = 1e-12 * (k % 2 ? 0.999 : 1.001) * windowSum / 2.0;
    floor[k] = float(m);
    floor[n - k] = float(m);
  }
  // Overflowed and invalid bins: the library's log reads an infinite magnitude as infinite, a NaN as the floor.
  std::vector<std::complex<float>> odd(n, {1.0f, -2.0f});
  odd[n / 2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
  odd[7] = {0.0f, -std::numeric_limits<float>::infinity()};
  odd[n - 9] = {1e38f, 3e38f};
  const struct {
    const char* name;
    std::vector<std::complex<float>> transform;
  } cases[] = {
      {"forty decades", wide}, {"silence", std::vector<std::complex<float>>(n)}, {"at the floor", floor}, {"odd", odd}};
  for (const auto& c : cases) {
    std::vector<std::complex<double>> left, right;
    const auto levels = LevelsOf(c.transform, windowSum, left, right);
    const Reference want = ReferenceSpectra(c.transform, windowSum);
    ExpectSameLevels(levels, want.levels, c.name);
    for (size_t k = 0; k < left.size(); ++k) {
      if (std::isfinite(std::abs(want.left[k]))) {
        EXPECT_EQ(left[k], want.left[k]) << c.name << " bin " << k;
      }
      if (std::isfinite(std::abs(want.right[k]))) {
        EXPECT_EQ(right[k], want.right[k]) << c.name << " bin " << k;
      }
    }
  }
  std::vector<std::complex<double>> left, right;
  const auto silent = LevelsOf(std::vector<std::complex<float>>(n), windowSum, left, right);
  for (const auto& l : silent) {
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), -240.0f);
  }
  const auto odds = LevelsOf(odd, windowSum, left, right);
  EXPECT_EQ(odds[3][7], std::numeric_limits<float>::infinity());
  EXPECT_GT(odds[1][9], 700.0f);
  EXPECT_EQ(odds[0][n / 2], -240.0f);
}

// The whole analysis of known signals against the written-out formula on the same samples and the same transform,
// band data included, at the default FFT size and the smallest.
TEST(QuickForms, AnalysisOfNoiseAndSines)
{
  std::mt19937 rng(5);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  const struct {
    const char* name;
    size_t fftSize;
    std::function<void(size_t, float&, float&)> signal;
  } cases[] = {
      {"noise", 16384, [&](size_t, float& l, float& r) { l = noise(rng), r = noise(rng); }},
      {"sines on and off a bin", 4096,
       [](size_t i, float& l, float& r) {
         l = float(std::sin(2.0 * kPi * 100.0 * double(i) / 4096.0));
         r = float(0.1 * std::sin(2.0 * kPi * 1234.5 * double(i) / 48000.0));
       }},
      {"left alone, near Nyquist", 16384,
       [](size_t i, float& l, float& r) {
         l = float(0.5 * std::sin(2.0 * kPi * 23990.0 * double(i) / 48000.0));
         r = 0.0f;
       }},
  };
  for (const auto& c : cases) {
    AnalysisEngine engine(48000.0);
    engine.fftSize = c.fftSize;
    engine.SetFftSize();
    std::vector<float> pairs(2 * 40000);
    for (size_t i = 0; i < 40000; ++i) c.signal(i, pairs[2 * i], pairs[2 * i + 1]);
    engine.Process(pairs.data(), 40000);
    const spectrum::Snapshot s = engine.Analyze();

    const size_t n = c.fftSize;
    std::vector<std::complex<float>> transform(n);
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n));
      windowSum += w;
      const size_t at = 40000 - n + i;
      transform[i] = {float(w * double(pairs[2 * at])), float(w * double(pairs[2 * at + 1]))};
    }
    kelvara::Fft(int(n)).Transform(transform.data(), false);
    const Reference want = ReferenceSpectra(transform, windowSum);
    ExpectSameLevels(s.spectra, want.levels, c.name);
    BandCorrelationData bands;
    ComputeBandCorrelation(bands, want.left.data(), want.right.data(), n, 48000.0);
    for (int b = 0; b < kCorrelationBands; ++b) {
      EXPECT_FLOAT_EQ(s.bands.powerL[b], bands.powerL[b]) << c.name << " band " << b;
      EXPECT_FLOAT_EQ(s.bands.cross[b], bands.cross[b]) << c.name << " band " << b;
    }
  }
}

// Momentary and short-term of the windows against the library fed the same blocks (of a length that is no divisor of
// anything), through tone, noise, a drop, silence and back, at several rates.
TEST(QuickForms, LoudnessWindowsReadAsTheLibrary)
{
  for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    LoudnessWindows windows;
    windows.Reset(rate);
    ebur128_state* library = ebur128_init(2, (unsigned long)rate, EBUR128_MODE_M | EBUR128_MODE_S);
    ASSERT_NE(library, nullptr);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> block(2 * 777);
    uint64_t frame = 0;
    double worst = 0.0;
    auto run = [&](double seconds, auto signal) {
      for (const uint64_t end = frame + uint64_t(seconds * rate); frame < end;) {
        for (size_t i = 0; i < 777; ++i, ++frame) signal(double(frame) / rate, block[2 * i], block[2 * i + 1]);
        windows.Add(block.data(), 777);
        ASSERT_EQ(ebur128_add_frames_float(library, block.data(), 777), EBUR128_SUCCESS);
        double m, s;
        ebur128_loudness_momentary(library, &m);
        ebur128_loudness_shortterm(library, &s);
        for (const auto& [got, want] : {std::pair{windows.Momentary(), m}, std::pair{windows.ShortTerm(), s}}) {
          if (std::isinf(want)) {
            ASSERT_EQ(got, want) << "at frame " << frame;
          } else {
            // Far below anything shown, the filters' decaying tails round differently in the two forms.
            if (want > -150.0)
              worst = std::max(worst, std::abs(got - want));
            else
              ASSERT_LT(got, -140.0) << "at frame " << frame;
          }
        }
      }
    };
    run(4.0, [](double t, float& l, float& r) { l = r = float(0.5 * std::sin(2.0 * kPi * 997.0 * t)); });
    run(3.5, [&](double, float& l, float& r) { l = noise(rng), r = 0.3f * noise(rng); });
    run(2.0, [&](double t, float& l, float& r) { l = float(1e-4 * std::sin(2.0 * kPi * 60.0 * t)), r = 0.0f; });
    run(5.0, [](double, float& l, float& r) { l = r = 0.0f; });
    EXPECT_EQ(windows.Momentary(), -kInf);
    EXPECT_EQ(windows.ShortTerm(), -kInf);
    run(1.0, [&](double, float& l, float& r) { l = r = 0.25f * noise(rng); });
    EXPECT_LT(worst, 1e-6);
    ebur128_destroy(&library);
  }
}

}  // namespace
