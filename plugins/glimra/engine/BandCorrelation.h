#pragma once
// Per-band cross and auto powers of the left and right spectra in 120 one-twelfth-octave bands from 20 Hz, and the
// level and correlation over a band range that the view and the mono check read.
#include <complex>
#include <cstdint>

#include "Snapshot.h"

void ComputeBandCorrelation(BandCorrelationData& bands, const std::complex<double>* spectrumL,
                            const std::complex<double>* spectrumR, uint64_t fftSize, double sampleRate);

struct SmoothedBands {
  double cross[kCorrelationBands] = {};
  double powerL[kCorrelationBands] = {};
  double powerR[kCorrelationBands] = {};
};

float BandLevelOverRange(const SmoothedBands& bands, int lo, int hi);
// Inclusive, clamped to 0..119; a silent or empty range reads as full correlation.
float CorrelationOverRange(const SmoothedBands& bands, int lo, int hi);
