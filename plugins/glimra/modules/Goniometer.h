#pragma once
// The goniometer's geometry and pieces, and the correlation colours and meter several modules share.
#include <nanovg.h>

#include "ColourSettings.h"
#include "ModuleMeters.h"
#include "ViewLayout.h"

namespace glimra_modules {

struct GoniometerGeometry {
  ViewRect square, correlationMeter, balanceMeter;
  float cx = 0, cy = 0, r = 0;
};
GoniometerGeometry GoniometerGeometryOf(const ViewRect& frame, bool vintage);

// Point of a sample pair: mono stands vertical, opposite channels lie horizontal.
struct GoniometerXY {
  float x, y;
};
inline GoniometerXY GoniometerPoint(const GoniometerGeometry& g, float zoom, float left, float right)
{
  const float k = g.r * 0.5f * zoom;
  return {g.cx + k * (right - left), g.cy - k * (left + right)};
}
float GoniometerZoom(const ViewState& s, const GoniometerData& d);
// Moves the glow picture one frame on with the newest block (none when dt is 0), sized from the modern square of
// the frame; only while the goniometer shows the modern look in the Glow style.
void PrepareGoniometerGlow(GoniometerData& d, const ViewState& s, const ViewRect& frame, double dt);
// "C" within 0.25 dB of the centre, else "L"/"R" and the dB (capped at 9.9), "-.-" when not valid.
void FormatBalance(const GoniometerData& d, char* out, int size);

// In phase from 0.5 up, blending through "wide" to out of phase at -0.3; colours are phin, phwide, phout.
Rgb CorrelationColour(const ColourSet& set, double value);
void DrawCorrelationMeter(NVGcontext* vg, const ViewRect& r, double value, bool valid, NVGcolor colour,
                          const char* const labels[3]);

}  // namespace glimra_modules
