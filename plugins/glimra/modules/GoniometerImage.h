#pragma once
// The goniometer's glow picture: every stereo sample leaves a soft dot that fades, loud transients glow in a
// second colour, and a blurred halo lies around the trace. The view updates it at each tick; the modern
// drawer paints it stretched over the square plot. UI thread only.
#include <cstdint>
#include <vector>

#include "ColourSettings.h"
#include "GlowPixels.h"

namespace glimra_modules {

struct GoniometerImage {
  static constexpr int kMaxSide = 512;

  int side = 0;
  // Cells written other than by Update and Deposit are found again by Repaint.
  std::vector<float> energy, hot;
  std::vector<uint8_t> pixels;  // RGBA: the colour at full brightness, the intensity in alpha
  double meanSquare = 0;
  int blur = 2;
  Rgb base{}, hotColour{};

  // Side from the plot's side in logical pixels and the thickness factor; a change clears the picture.
  static int SideFor(float plotSide, float thickness);
  void Resize(int n);
  // pairs: interleaved left, right samples of this frame (empty when none arrived); afterglow in seconds.
  void Update(const std::vector<float>& pairs, float zoom, double dt, double afterglow);
  void Deposit(double x, double y, double weight, double hotFraction);
  void Repaint();

private:
  // hotLit: false only when every hot cell is zero; full: every pixel, else those lit now or in the last paint.
  void Paint(bool hotLit, bool full);

  GlowSpans spans;
  GlowRows glowRows;
  GlowTable table;
  std::vector<float> work;
};

// Thickness factor and blur scale and halo gain of the goniometer's settings items.
float GoniometerThickness(int item);
float GoniometerBlurScale(int item);
float GoniometerHaloGain(int item);
// Fade time in seconds of Goniometer Afterglow and Goniometer Speed items.
double GoniometerFadeSeconds(int afterglow, int speed);

}  // namespace glimra_modules
