#pragma once
// The colour editor of a module's colours page: hue, saturation and value taken from a colour and turned back.
#include "ColourSettings.h"

struct Hsv {
  float h = 0, s = 0, v = 0;
};

Rgb HsvToRgb(float h, float s, float v);
// A grey or black colour has no hue of its own: the previous hue stays.
Hsv RgbToHsv(const Rgb& c, float previousHue);
