#pragma once
// The phase correlation module's pieces shared by both looks: the band mappings and weights, the third-octave
// sums, and the scrolling history picture. UI thread only.
#include <cstdint>
#include <vector>

#include <nanovg.h>

#include "BandCorrelationDisplay.h"
#include "ColourSettings.h"
#include "ViewLayout.h"

namespace glimra_modules {

// One column per band, one row per history step, row 0 the newest.
struct PhaseHistoryImage {
  static constexpr int kWidth = 120, kHeight = 160;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0);
  int image = 0;
  NVGcontext* imageContext = nullptr;
};

// A band 18 dB or less below the loudest counts fully, quieter ones fade to 0.12.
double PhaseLevelWeight(double level, double loudest);

struct ThirdOctaveBand {
  double correlation;  // +1 when too quiet to measure
  double lowest;       // the lowest hold over its bands, at most 1
  double level;        // dB, -200 without power
};
// Third-octave band j (0..30) over twelfth-octave bands 4j - 2 .. 4j + 1.
ThirdOctaveBand ThirdOctaveOf(const BandCorrelationDisplay& d, int j);

void FillPhaseHistoryImage(PhaseHistoryImage& image, const BandCorrelationDisplay& d, const ColourSet& set, Rgb background);

// "MONO CANCELS" at -0.995 and below, else the level change of summing equal channels to mono.
void FormatMonoText(double correlation, char* out, size_t size);

}  // namespace glimra_modules
