#pragma once
// The level module's scale and bar painting, shared by both looks.
#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_modules {

float LevelToPixel(double lo, double hi, const ViewRect& r, bool wide, double dB);
// The first of 5, 10 and 20 dB whose labels lie at least minSpacing apart; 20 when none does.
double ChooseLevelScaleStep(double range, double length, double minSpacing);
// The level colour ramp of a scale from lo to 0 dB: five stops, then flat hold and over spans.
struct LevelColours {
  double lo;
  NVGcolor curve, hold, over;
};
void DrawLevelBar(NVGcontext* vg, const LevelColours& c, const ViewRect& scaleRect, bool wide, const ViewRect& r,
                  double value, float alpha);
// The crest factor's readout colour.
NVGcolor CrestColour(double crest, const LevelColours& c);
// "%.1f" for a finite value not below -99, else "-.-".
void FormatLevelReadout(double value, char* out, int size);

}  // namespace glimra_modules

namespace glimra_modules {

// Lit LEDs of a vintage row of n for a level on a scale from lo to 0 dB.
int LevelLedCount(double value, double lo, int n);

}  // namespace glimra_modules
