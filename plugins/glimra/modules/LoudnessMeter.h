#pragma once
// The loudness module's target, scale and text rules, shared by both looks.
#include <string>

#include "ViewLayout.h"
#include "ViewState.h"

namespace glimra_modules {

// The target row (rounded half away from zero, clamped to 0..5) and its LUFS; row 5 takes Custom Target.
int LoudnessTargetIndex(const ViewState& s);
double TargetLoudness(const ViewState& s);
const char* LoudnessTargetShortName(int row);

struct LoudnessScale {
  double target, lo, hi;
  bool luMode;
};
LoudnessScale LoudnessScaleOf(const ViewState& s);
// "-.-" when the value is not finite or not above -70 LUFS; in LU mode the value less the target.
std::string FormatLoudnessValue(double value, const LoudnessScale& scale);
// y of a loudness in a rectangle whose top is hi and bottom lo.
float LoudnessY(double value, const LoudnessScale& scale, float top, float height);
// The TARGET header's value text.
std::string LoudnessTargetText(const ViewState& s, bool compact);

// The vintage look: the LED colour of a loudness against the target band (red above, yellow inside, green
// below), its "%.1f" or "-.-" text, and how the readout rectangle is shared out.
int LoudnessZone(double value, double target, double tolerance);
std::string FormatLoudnessValueVintage(double value, const LoudnessScale& scale);
struct VintageLoudnessArrangement {
  float D = 58, B = 22, L = 36;  // integrated digit height, stacked bar thickness, LRA and TP display height
  bool stacked = true, wide = false;
};
VintageLoudnessArrangement ArrangeVintageLoudness(const ViewRect& readout, bool compact);

}  // namespace glimra_modules
