#include "BinSpectra.h"

#include <bit>
#include <cstdint>
#include <numbers>

#include "kit/core/CpuClones.h"

namespace {

// 10 log10(p) of a positive normal power (given as its bits) within about 1e-8 dB of the library's. The library's
// log10 and hypot were most of an analysis; this is integer and float arithmetic without a branch or a float select,
// which the compiler leaves scalar, so the loop around it becomes vector code. p = m 2^e with m in
// [sqrt(1/2), sqrt(2)); ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.172, as its odd series to t^9 (the next
// term is below 1e-9).
inline double PowerDbOfNormal(int64_t bits)
{
  constexpr int64_t kMantissa = 0x000f'ffff'ffff'ffffll, kOne = 0x3ff0'0000'0000'0000ll;
  constexpr int64_t kSqrt2Mantissa = std::bit_cast<int64_t>(std::numbers::sqrt2) & kMantissa;
  const int64_t mantissa = bits & kMantissa;
  const int64_t high = -int64_t(mantissa > kSqrt2Mantissa);  // all ones when m would be above sqrt(2): halve it
  const double m = std::bit_cast<double>(mantissa | (kOne - (high & 0x0010'0000'0000'0000ll)));
  // The exponent as a double without an integer conversion, which the vector units lack: (2^52 + e) - 2^52.
  const double e = std::bit_cast<double>(((bits >> 52) + (high & 1)) | 0x4330'0000'0000'0000ll) -
                   (4503599627370496.0 + 1023.0);
  const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
  const double series = t * (1.0 + t2 * (1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (1.0 / 7.0 + t2 * (1.0 / 9.0)))));
  return (e * std::numbers::ln2 + 2.0 * series) * (10.0 / std::numbers::ln10);
}

// The level of a magnitude given as its square: -240 at or below 1e-12 (and for a NaN), infinite for infinite. The
// cases are told apart by the bits, which order as the values do for powers at least +0.
inline float PowerDb(double p)
{
  constexpr int64_t kFloor = std::bit_cast<int64_t>(1e-24), kInfinite = 0x7ff0'0000'0000'0000ll;
  const int64_t bits = std::bit_cast<int64_t>(p);
  const int64_t normal = -int64_t((bits > kFloor) & (bits < kInfinite));
  const int64_t infinite = -int64_t(bits == kInfinite);
  const int64_t level = (std::bit_cast<int64_t>(PowerDbOfNormal(bits)) & normal) | (kInfinite & infinite) |
                        (std::bit_cast<int64_t>(-240.0) & ~(normal | infinite));
  return float(std::bit_cast<double>(level));
}

KV_CPU_CLONES("avx2", "default")
void LevelsOfSpectra(const std::complex<double>* spectrumL, const std::complex<double>* spectrumR, size_t bins,
                     float* left, float* right, float* mid, float* side)
{
  const double* l = reinterpret_cast<const double*>(spectrumL);
  const double* r = reinterpret_cast<const double*>(spectrumR);
  for (size_t k = 0; k < bins; ++k) {
    const double lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
    const double mr = lr + rr, mi = li + ri, sr = lr - rr, si = li - ri;
    left[k] = PowerDb(lr * lr + li * li);
    right[k] = PowerDb(rr * rr + ri * ri);
    mid[k] = PowerDb((mr * mr + mi * mi) * 0.25);
    side[k] = PowerDb((sr * sr + si * si) * 0.25);
  }
}

// Z = L + iR at bin k and its mirror Zc at n - k: L = (Z + conj(Zc)) / 2, R = (Z - conj(Zc)) / 2i. Bins 0 and n/2
// are their own mirrors and take half the scale.
KV_CPU_CLONES("avx2", "default")
void SplitSharedTransform(const std::complex<float>* transform, size_t n, double windowSum,
                          std::complex<double>* spectrumL, std::complex<double>* spectrumR)
{
  auto split = [&](size_t k, std::complex<double> z, std::complex<double> zc, double scale) {
    spectrumL[k] = {scale * (z.real() + zc.real()), scale * (z.imag() - zc.imag())};
    spectrumR[k] = {scale * (z.imag() + zc.imag()), scale * (zc.real() - z.real())};
  };
  const double edge = 0.5 / windowSum, inner = 1.0 / windowSum;
  split(0, transform[0], transform[0], edge);
  for (size_t k = 1; k < n / 2; ++k) split(k, transform[k], transform[n - k], inner);
  split(n / 2, transform[n / 2], transform[n / 2], edge);
}

}  // namespace

void SpectraOfSharedTransform(const std::complex<float>* transform, size_t n, double windowSum,
                              std::complex<double>* spectrumL, std::complex<double>* spectrumR,
                              float* const levels[4])
{
  SplitSharedTransform(transform, n, windowSum, spectrumL, spectrumR);
  LevelsOfSpectra(spectrumL, spectrumR, n / 2 + 1, levels[0], levels[1], levels[2], levels[3]);
}
