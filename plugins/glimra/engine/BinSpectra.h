#pragma once
// The spectra of one analysis from the worker's shared transform, in which the left channel was the real part and
// the right channel the imaginary part of the input.
#include <complex>
#include <cstddef>

// For the bins 0..n/2 of a transform of n points: the one-sided spectra of left and right, scaled so that a
// full-scale sine on a bin reads 1 (2 / windowSum, half that at 0 and n/2), and the left, right, mid and side levels
// in dB: 20 log10 of the magnitude, -240 at or below 1e-12.
void SpectraOfSharedTransform(const std::complex<float>* transform, size_t n, double windowSum,
                              std::complex<double>* spectrumL, std::complex<double>* spectrumR,
                              float* const levels[4]);
