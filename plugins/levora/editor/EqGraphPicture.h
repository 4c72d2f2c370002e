#pragma once
// What the EQ graph draws, worked out without a drawing context: the sampled spectra, responses and band shapes in
// graph coordinates and the masking columns. The large graph and the small preview draw from it.
#include <array>
#include <cstdint>
#include <vector>

#include "EqGraphModel.h"
#include "ViewModel.h"

namespace levora::ui {

// One band drawn as a shaded shape: its static curve, its depth when dynamic, its momentary cut when it reduces.
struct EqBandShape {
  int32_t point = -1;  // 0..7 own band, 8 + n keyed band n
  Rgba colour;
  bool dynamic = false, reducing = false;
  std::vector<float> staticY, rangeY, liveY;
};

struct EqOverlapRange {
  float lowX = 0.0f, highX = 0.0f;
  int32_t number = 0;
};

struct EqOtherSpectrum {
  Rgba colour;
  std::vector<float> y;
};

struct EqGraphPicture {
  EqGraphFrame frame;
  bool full = true;
  int n = 0;               // samples 0..n
  std::vector<float> x;    // n + 1 positions
  bool ownLevels = false;  // the viewed track's spectrum is there
  bool dynamicPresent = false;
  std::vector<float> spectrumY, staticY, limitY, liveY;
  std::vector<EqOtherSpectrum> others;
  std::vector<uint8_t> maskAlpha;  // per interval j..j+1, 0 for none
  std::vector<EqOverlapRange> overlaps;
  std::vector<EqBandShape> shapes;  // large graph only
  int32_t focusEntry = -1;          // keyed band whose whole EQ is drawn, -1 none
  std::vector<float> focusY;
};

// selected and hovered are points (0..7 own, 8 + n keyed, -1 none); they only matter for the large graph.
EqGraphPicture BuildEqGraphPicture(const ViewModel& vm, const Rect& rect, bool full, int selected, int hovered);

// The level axis of the spectra: -90 dB at the bottom, -10 dB at the top.
float LevelY(const Rect& rect, float levelDb);

}  // namespace levora::ui
