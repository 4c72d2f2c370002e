#include "shared/Fft.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace kelvara {

void Fft::Init(int n) {
  // A size of zero or below must not reach a resize; it leaves an empty transform.
  size = n > 0 ? n : 0;
  twiddles.assign(static_cast<size_t>(size >> 1), {});
  bitReverse.assign(static_cast<size_t>(size), 0);
  for (int k = 0; k < size / 2; ++k) {
    // The angle is rounded to float first; the tables depend on that exact rounding.
    const auto theta = static_cast<float>(k * -6.283185307179586 / size);
    twiddles[static_cast<size_t>(k)] = {std::cos(theta), std::sin(theta)};
  }
  passRe.clear();
  passIm.clear();
  passRe.reserve(static_cast<size_t>(size));
  passIm.reserve(static_cast<size_t>(size));
  for (int len = 2; len <= size; len <<= 1) {
    for (int j = 0; j < len / 2; ++j) {
      passRe.push_back(twiddles[static_cast<size_t>(size / len * j)].real());
      passIm.push_back(twiddles[static_cast<size_t>(size / len * j)].imag());
    }
  }
  useAvx2 = __builtin_cpu_supports("avx2");
  int bits = 0;
  while ((int64_t{1} << bits) < size) ++bits;
  for (int k = 0; k < size; ++k) {
    int reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((k >> i) & 1) << (bits - 1 - i);
    bitReverse[static_cast<size_t>(k)] = reversed;
  }
}

namespace {

// Plain float arithmetic (not std::complex operator*) keeps every product exactly as written; reading each pass's
// twiddles contiguously lets the compiler vectorise the butterflies.
[[gnu::always_inline]] inline void ButterflyPasses(float* x, int n, const float* passR, const float* passI, float sign) {
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len / 2;
    for (int start = 0; start < n; start += len) {
      float* lo = x + 2 * start;
      float* hi = lo + 2 * half;
      for (int j = 0; j < half; ++j) {
        const float wr = passR[j], wi = sign * passI[j];
        const float xr = hi[2 * j], xi = hi[2 * j + 1];
        const float tr = wr * xr - wi * xi;
        const float ti = wi * xr + xi * wr;
        const float ur = lo[2 * j], ui = lo[2 * j + 1];
        hi[2 * j] = ur - tr;
        hi[2 * j + 1] = ui - ti;
        lo[2 * j] = ur + tr;
        lo[2 * j + 1] = ui + ti;
      }
    }
    passR += half;
    passI += half;
  }
}

// The same passes compiled for AVX2 (no FMA, so both give the same bits). Chosen in Init rather than through an
// ifunc, whose resolver would run before a sanitizer runtime is up.
[[gnu::target("avx2")]] void ButterflyPassesAvx2(float* x, int n, const float* passR, const float* passI, float sign) {
  ButterflyPasses(x, n, passR, passI, sign);
}

void ButterflyPassesGeneric(float* x, int n, const float* passR, const float* passI, float sign) {
  ButterflyPasses(x, n, passR, passI, sign);
}

}  // namespace

void Fft::Transform(std::complex<float>* data, bool inverse) const {
  if (size <= 0) return;
  for (int i = 0; i < size; ++i) {
    const int r = bitReverse[static_cast<size_t>(i)];
    if (i < r) std::swap(data[i], data[r]);
  }
  auto* x = reinterpret_cast<float*>(data);
  const float sign = inverse ? -1.0f : 1.0f;
  if (useAvx2)
    ButterflyPassesAvx2(x, size, passRe.data(), passIm.data(), sign);
  else
    ButterflyPassesGeneric(x, size, passRe.data(), passIm.data(), sign);
}

}  // namespace kelvara
