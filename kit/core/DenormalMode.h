#pragma once
// The floating-point mode of the audio thread while a plug-in processes: denormal results are flushed to zero and
// denormal inputs read as zero, so filters and envelopes decaying into silence cost no more than steady audio. The
// format entries hold one for the length of each process call and give the host its own mode back.
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace iplug {

class ScopedFlushDenormals {
public:
#if defined(__SSE2__)
  static constexpr unsigned kFlushBits = 0x8040;  // MXCSR flush-to-zero (bit 15) and denormals-are-zero (bit 6)

  ScopedFlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushBits); }
  // Only the two bits go back: the status flags the processing raised stay as they are.
  ~ScopedFlushDenormals() { _mm_setcsr((_mm_getcsr() & ~kFlushBits) | (mSaved & kFlushBits)); }

private:
  unsigned mSaved;
#else
  ScopedFlushDenormals() = default;  // other processors: the mode is left as the host set it
#endif

public:
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

}  // namespace iplug
