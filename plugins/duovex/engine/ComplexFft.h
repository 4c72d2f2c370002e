#pragma once
// Radix-2 FFT on complex doubles, in place. The file analysis, the listening filter's design and the live spectra
// use it; the audio thread's convolver keeps the single-precision transform.
#include <complex>
#include <cstdint>
#include <vector>

namespace kelvara {

class ComplexFft {
public:
  ComplexFft() = default;
  explicit ComplexFft(uint64_t n) { Init(n); }

  // Rebuilds both tables for size n. A size that is not a power of two gives the empty plan, which transforms
  // nothing (a partial transform would be silently wrong).
  void Init(uint64_t n);
  // Forward: X[k] = sum x[t] e^(-2 pi i k t / N), unscaled. Inverse: conjugate twiddles, every result divided by N.
  void Transform(std::complex<double>* buffer, bool inverse) const;

  uint64_t size = 0;
  std::vector<uint64_t> bitReverse;             // N entries
  std::vector<std::complex<double>> twiddles;  // N / 2 entries, e^(-2 pi i k / N)
};

}  // namespace kelvara
