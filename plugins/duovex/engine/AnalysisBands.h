#pragma once
// How a file's loudness spreads over frequency: K-weighted short-time spectra of both channels summed into four
// broad bands and 29 third-octave bands, averaged over sliding 3-s windows and gated against the file's integrated
// loudness. One value per second; -200 where a window is gated out.
#include <array>
#include <vector>

#include "FileWorkCancel.h"

namespace kelvara {

inline constexpr int kThirdOctaveBands = 29;

struct BandAnalysis {
  std::array<std::vector<float>, 4> broad;     // 20-250 Hz, 250 Hz-2 kHz, 2-8 kHz, 8-20 kHz
  std::vector<std::vector<float>> thirdOctave;  // empty when shorter than one frame, else 29 series
};

// Centre of third-octave band i: 1000 * 2^((i - 16) / 3) Hz.
double ThirdOctaveCentre(int band);

BandAnalysis AnalyseBands(const std::vector<float>& left, const std::vector<float>& right, double fs,
                          double integratedLufs, const CancelCheck& cancel = {});

}  // namespace kelvara
