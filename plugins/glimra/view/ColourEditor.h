#pragma once
// The colour editor of a module's colours page: hue, saturation and value taken from a colour and turned back.
#include "ColourSettings.h"

struct Hsv {
  float h = 0, s = 0, v = 0;
};

Rgb HsvToRgb(float h, float s, float v);
// A grey or black colour has no hue of its own: the previous hue stays.
Hsv RgbToHsv(const Rgb& c, float previousHue);

// The twelve fixed colours beside every colour row.
extern const Rgb kSwatchColours[12];
// Look choices of the LOOK row: 0 KELVARA, 1 VISIBLE LIGHT, 2 VINTAGE, 3 AMBER, 4 MONO, 5 CONTRAST, 6 CLASSIC.
constexpr int kLookVisibleLight = 1, kLookVintage = 2;
const char* LookChoiceName(int choice);
// The theme a modern look choice sets (VISIBLE LIGHT keeps the maker's theme 0).
int LookChoiceTheme(int choice);
// The module kind's theme limited to 0..5.
int ModuleThemeIndex(const ColourSettings& colours, int kind);
// The colours parameter of the three spectrum-type kinds (Visible Light when 1), else -1.
int ModuleColoursParam(int kind);
// The look choice shown selected for a module, -1 for none (the ICE theme has no choice).
int SelectedLookChoice(const ColourSettings& colours, const double* params, int kind);
// Whether the module's colours differ from its theme's own.
bool HasOwnColours(const ColourSettings& colours, int kind);
