#pragma once
// The spectrogram's picture: a ring of spectrum columns in dB taken at a steady rate, coloured by a palette or by
// visible-light rows. Scrolling moves no data: the drawer shifts a horizontally repeating image by the write
// column. Owned by the view, updated at each editor tick, never by the drawers; UI thread only.
#include <array>
#include <cstdint>
#include <vector>

#include <nanovg.h>

#include "ColourSettings.h"
#include "SpectrumCurves.h"
#include "ViewLayout.h"

struct SpectrumCurveState;
namespace spectrum {
struct Snapshot;
}

namespace glimra_modules {

using Palette = std::array<ByteRgb, 256>;

// Whether audio still arrives: the analysis moved on within the last half second of frames. The pictures that run
// on the frames' clock (the spectrogram's scrolling, the stereo spectrum's glow streaks) run while it does, so a host
// that stops processing leaves them still instead of painting its last spectrum on.
struct AudioArrival {
  double last = -1, since = 0;
  bool Update(double measuredSeconds, double dt);
};

struct SpectrogramImage {
  static constexpr int kMaxSide = 2048;
  static constexpr float kEmpty = -400.0f;

  int T = 0, F = 0;     // columns (time steps) and frequency rows
  int writeColumn = 0;  // the column the next time step goes to
  std::vector<float> history;  // row r (0 = highest frequency), column c at r * T + c
  std::vector<float> lift;     // dB offset stored with each column
  std::vector<uint8_t> pixels;  // RGBA, same indexing as the history
  Palette palette{};
  std::vector<ByteRgb> rowColours;  // empty, or F entries in visible-light mode
  double floor = 0, ceiling = 0;
  float contrast = 0;
  double accumulator = 0;
  std::vector<float> previous;  // the curve of the last written step
  AudioArrival arrival;
  // The drawer's NanoVG image of the pixels: made again in another context or after a resize.
  mutable int image = 0;
  mutable NVGcontext* imageContext = nullptr;
  mutable bool newImage = false;

  // The frame's update: size from the plot at the device scale (1..4), colours, the curve, then the time steps.
  void Update(const ViewState& s, SpectrumCurveState& curve, const spectrum::Snapshot& snapshot, double dt,
              float deviceScale);

  // The pieces of an update. Resize clears the history when the size changes and returns whether it did.
  bool Resize(int columns, int rows);
  void SetRowColours(std::vector<ByteRgb> colours);
  void SetColourState(const Palette& palette, double range, float contrast);
  // Writes the time steps due after dt: at most one image of columns, interpolated from the previous curve to
  // `column` (F values, lowest frequency first). Returns the number of columns written.
  int Advance(const std::vector<float>& column, float lift, double seconds, double dt);
  void PaintPixel(int row, int column);
  void Repaint();
};

// Columns and rows of the picture for a plot in logical pixels at a device scale.
struct SpectrogramSize {
  int T = 0, F = 0;
};
SpectrogramSize SpectrogramSizeFor(float w, float h, float deviceScale, bool waterfall);
struct PaletteStop {
  double position;
  ByteRgb colour;
};
// 256 entries interpolated between stops at increasing positions 0..1.
Palette BuildPaletteFromStops(const PaletteStop* stops, int count);
Palette BuildSpectrogramPalette(const ColourSet& colours, bool vintage);
// One colour per row, row 0 at the top; piecewise follows the stereo spectrum's four-knot axis up to `top`.
std::vector<ByteRgb> VisibleLightRowColours(int rows, double top, bool piecewise);
bool SameColours(const std::vector<ByteRgb>& a, const std::vector<ByteRgb>& b);
// Power mean of two levels in dB.
float PowerMeanDb(float a, float b);

// Shows the picture in the plot, the newest column at the right (Sideways) or at the top (Waterfall).
void DrawSpectrogramImage(NVGcontext* vg, const SpectrogramImage& image, const ViewRect& plot, bool waterfall);

}  // namespace glimra_modules
