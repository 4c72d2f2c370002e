#pragma once
// The listening filter's design: a linear-phase FIR kernel from the settings (zero-phase magnitude on an FFT grid,
// Blackman-windowed, cut into 512-tap partitions with their spectra), and the Butterworth band-limiting sections
// with which the live analysis measures the same bands.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "PresetText.h"
#include "shared/LoudnessMeter.h"

namespace kelvara {

inline constexpr int kFilterPartition = 512;
inline constexpr int kFilterFft = 1024;

struct FirKernel {
  int32_t partitions = 0;
  std::vector<std::complex<float>> spectra;  // partitions x 1024
  ListeningFilterSettings settings;
};

// Off for "Full", and for "Solo" or "Mute" without a band 0..5.
bool FilterIsOn(const ListeningFilterSettings& s);
// 8192 taps at 44.1 and 48 kHz, doubling with the rate.
int32_t FilterKernelLength(double rate);
// Band edges in Hz; the high edge of the top band is half the rate.
void FilterBandEdges(const ListeningFilterSettings& s, double rate, double& low, double& high);
// The designed magnitude at a frequency, before windowing.
double FilterGain(const ListeningFilterSettings& s, double rate, double frequency);
std::shared_ptr<FirKernel> MakeFirKernel(const ListeningFilterSettings& s, double rate);

// Up to two crossovers, each two cascaded Butterworth sections (a 24 dB/octave edge), per channel.
struct BandFilter {
  double rate = 48000.0;
  int32_t count = 0;
  std::array<std::array<BiquadSection, 4>, 2> sections{};

  // Frequency limited to 10 Hz .. 0.45 x rate; nothing is added once four sections are in use.
  void AddCrossover(bool highPass, double frequency);
  double Process(int channel, double x);
};

}  // namespace kelvara
