#pragma once
// Pieces of the vintage VU meter: the lamp-lit paper face, its lamp and its flicker, and the cracked glass.
#include <cstdint>

#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_modules {

// 1 when the lamp does not flicker at `time`; flicker 0 OFF, 1 RARE, 2 OFTEN.
float VintageLampFlicker(double time, int flicker);
void DrawVintageVuFace(NVGcontext* vg, const ViewRect& r, float brightness, uint32_t key);
void DrawVintageVuLamp(NVGcontext* vg, const ViewRect& r, float brightness);
void DrawGlassCrack(NVGcontext* vg, const ViewRect& r, uint32_t seed);

}  // namespace glimra_modules
