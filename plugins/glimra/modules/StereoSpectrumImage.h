#pragma once
// The stereo spectrum's picture: for every frequency row a spot at its left/right balance that fades as an
// afterglow. Classic spots (also the vintage look's, in green) or Glow streaks with a hot colour for transients
// and a blurred halo. Owned by the view, updated at each editor tick, never by the drawers; UI thread only.
#include <cstdint>
#include <vector>

#include <nanovg.h>

#include "BoxBlur.h"
#include "GlowPixels.h"
#include "SpectrogramImage.h"

namespace glimra_modules {

struct StereoSpectrumImage {
  static constexpr int kMaxWidth = 512, kMaxHeight = 1024;

  int W = 0, H = 0;             // balance columns and frequency rows; row 0 is the top
  // Cell (r, c) at r * W + c; cells written other than by the accumulations are found again by Repaint.
  std::vector<float> energy, hot;
  std::vector<uint8_t> pixels;     // RGBA, same indexing
  Palette palette{};
  bool glowStyle = false;
  ByteRgb base{}, hotColour{};
  std::vector<ByteRgb> rowColours;  // empty, or H entries in visible-light mode
  std::vector<double> rowAverage;
  std::vector<float> lastPosition;  // balance column of each row in the previous frame, -1 none
  AudioArrival arrival;  // the glow's streaks come with the audio
  uint32_t random = 0x2545F491u;
  float thickness = 0;
  int blur = -1;
  double reference = -200;
  mutable int image = 0;
  mutable NVGcontext* imageContext = nullptr;
  mutable bool newImage = false;

  void Update(const ViewState& s, SpectrumCurveState& curve, const spectrum::Snapshot& snapshot, double dt);

  // The pieces of an update; each returns whether the picture needs repainting.
  bool Resize(int columns, int rows);
  // One frame of left and right levels (dB, lowest frequency first, H values each).
  void Accumulate(const std::vector<float>& left, const std::vector<float>& right, double range, double dt,
                  double afterglow);
  // Without streaks the glow only fades: no audio arrives.
  void AccumulateGlow(const std::vector<float>& left, const std::vector<float>& right, double range, double dt,
                      double afterglow, bool streaks = true);
  void Repaint();
  void RepaintGlow();
  void Clear();

  // Balance column of a row's left and right levels.
  double ColumnOf(double left, double right) const;

private:
  // Sum levels and intensities of one frame, the reference moved; false when nothing accumulates.
  bool PrepareRows(const std::vector<float>& left, const std::vector<float>& right, double range, double dt);
  uint32_t Next();
  // hotLit: false only when every hot cell is zero; full: every pixel, else those lit now or in the last paint.
  void PaintGlow(bool hotLit, bool full);
  std::vector<float> rowSum, rowIntensity, scratchA, work;
  GlowSpans spans;  // kept by the Glow accumulation; the classic spots forget them
  GlowRows glowRows;
  GlowTable table;
};

// Width and height of the picture for a plot, by rendering and thickness factor.
struct StereoSpectrumSize {
  int W = 0, H = 0;
};
StereoSpectrumSize StereoSpectrumSizeFor(float w, float h, bool glow, float thickness);
float StereoSpectrumThickness(int item);
Palette StereoSpectrumVintagePalette();

// Stretches the picture over the plot; the caller clips.
void DrawStereoSpectrumImage(NVGcontext* vg, const StereoSpectrumImage& image, const ViewRect& plot);

}  // namespace glimra_modules
