#pragma once
// Radix-2 complex FFT on interleaved single-precision (re, im) buffers; neither direction scales.
#include <complex>
#include <cstdint>
#include <vector>

namespace kelvara {

class Fft {
public:
  Fft() = default;
  explicit Fft(int n) { Init(n); }

  // n must be a power of two; n <= 0 leaves the transform empty (Transform then does nothing).
  void Init(int n);

  // In place on Size() complex values; the inverse uses conjugated twiddles and is not divided by N.
  void Transform(std::complex<float>* data, bool inverse) const;
  void Transform(float* interleaved, bool inverse) const {
    Transform(reinterpret_cast<std::complex<float>*>(interleaved), inverse);
  }

  int Size() const { return size; }
  const std::vector<std::complex<float>>& Twiddles() const { return twiddles; }
  const std::vector<int32_t>& BitReverse() const { return bitReverse; }

private:
  int32_t size = 0;
  std::vector<std::complex<float>> twiddles;  // N/2 entries, e^(-j2πk/N)
  std::vector<int32_t> bitReverse;            // N entries
  // The same twiddles laid out per butterfly pass (pass of length len: entries twiddles[N/len · j],
  // j < len/2), split into real and imaginary parts so the inner loop reads them contiguously.
  std::vector<float> passRe;
  std::vector<float> passIm;
  bool useAvx2 = false;
};

}  // namespace kelvara
