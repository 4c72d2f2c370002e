#pragma once
// The VU meter's scale law and the pieces both looks share.
#include <nanovg.h>

namespace glimra_modules {

// Linear in amplitude: +3 VU at 1, 0 VU at 0.708, pinned at 1.05; 0 for a level that is not finite.
float VuScalePosition(double vu);
// Needle angle from straight up, clockwise, radians.
inline float VuNeedleAngle(float position) { return 1.68f * position - 0.84f; }
NVGcolor HorizonVuColour(double vu, NVGcolor hot);

struct VuDial {
  float cx, cy, L, s;
};
VuDial VuDialOf(float x, float y, float w, float h);
void DrawClassicVuScale(NVGcontext* vg, const VuDial& d, NVGcolor scale, NVGcolor hot, bool percent, const char* face);
void DrawHorizonVuFace(NVGcontext* vg, const VuDial& d, double u, float needle, NVGcolor scale, NVGcolor hot);

}  // namespace glimra_modules
