/*
 * Computes the transform in two steps: the input is put in bit-reversed order, then butterflies
 * join blocks of doubling length until one spans the buffer. Init must have built the tables for
 * the buffer's length. Transform only reads them, so one plan can serve many buffers.
 */
#include "ComplexFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace kelvara {

void ComplexFft::Init(uint64_t n)
{
  // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4.
  if ((n & (n - 1)) != 0) n = 0;
  size = n;
  bitReverse.assign(n, 0);
  twiddles.assign(n / 2, {});
  if (n < 2) return;
  int bits = 0;
  while ((uint64_t(1) << bits) < n) ++bits;
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t r = 0;
    // For n = 8, index 3 (011) maps to 6 (110).
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bitReverse[i] = r;
  }
  for (uint64_t k = 0; k < n / 2; ++k) {
    const double a = -2.0 * std::numbers::pi * double(k) / double(n);
    twiddles[k] = {std::cos(a), std::sin(a)};
  }
}

void ComplexFft::Transform(std::complex<double>* buffer, bool inverse) const
{
  const uint64_t n = size;
  if (n < 2) return;
  // Swapping only when i is the smaller index keeps a pair from being swapped back.
  for (uint64_t i = 0; i < n; ++i)
    if (i < bitReverse[i]) std::swap(buffer[i], buffer[bitReverse[i]]);
  for (uint64_t s = 2; s <= n; s *= 2) {
    // One table serves every stage: for n = 8 and s = 4 the stride is 2, so entries 0 and 2 are
    // used.
    const uint64_t half = s / 2, stride = n / s;
    for (uint64_t block = 0; block < n; block += s)
      for (uint64_t j = 0; j < half; ++j) {
        const double wr = twiddles[j * stride].real();
        const double wi = inverse ? -twiddles[j * stride].imag() : twiddles[j * stride].imag();
        const std::complex<double> b = buffer[block + j + half];
        // Written out: the library's complex product checks for infinities on every call.
        const std::complex<double> t(wr * b.real() - wi * b.imag(), wr * b.imag() + wi * b.real());
        buffer[block + j + half] = buffer[block + j] - t;
        buffer[block + j] += t;
      }
  }
  if (inverse) {
    const double scale = 1.0 / double(n);
    for (uint64_t i = 0; i < n; ++i) buffer[i] *= scale;
  }
}

}  // namespace kelvara
