/*
 * Supplies the editor's drawing code with its fixed colours, the colour pairs of six themes and
 * the font identifiers. The chosen theme is kept elsewhere as an index; CurrentTheme looks it up
 * in the table, and ThemeA and ThemeB turn its two numbers into colours on each call, so a theme
 * change reaches whatever asks next.
 */
#pragma once
// Colours, themes and text styles of the mix comparison's editor.
#include <cstdint>

#include "kit/graphics/IGraphicsStructs.h"

namespace kelvara::ui {

namespace ig = iplug::igraphics;

// IColor takes alpha first; here it comes last and may be left out for full opacity.
inline ig::IColor Colour(int r, int g, int b, int a = 255) { return ig::IColor(a, r, g, b); }
inline ig::IColor WithAlpha(const ig::IColor& c, int a) { return ig::IColor(a, c.R, c.G, c.B); }
// Red is the highest byte: 0x21C8F0 becomes 33, 200, 240.
inline ig::IColor FromHex(uint32_t rgb) { return Colour(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255); }

struct Theme {
  const char* name;
  uint32_t a;
  uint32_t b;
};

// The clamps in EditorTheme.cpp have the last index, 5, written out, so adding or removing a theme
// means changing them too.
inline constexpr Theme kThemes[6] = {
    {"Kelvara", 0x21C8F0, 0xFF8A1A}, {"Amber", 0xFFC049, 0x2BDDDE}, {"Classic", 0x57E36C, 0xF85658},
    {"Arctic", 0x8BDCFF, 0xB48AFF},  {"Neon", 0xFF56CA, 0x33E6EC},  {"Copper", 0xD18C52, 0x45A7A0},
};

// The one theme of the process (all open editors), clamped to the table whenever it is read.
int CurrentThemeIndex();
void SetCurrentThemeIndex(int index);
inline const Theme& CurrentTheme() { return kThemes[CurrentThemeIndex()]; }
inline ig::IColor ThemeA() { return FromHex(CurrentTheme().a); }
inline ig::IColor ThemeB() { return FromHex(CurrentTheme().b); }

// Font identifiers and the files they load.
inline constexpr const char* kFontTitle = "Title";
inline constexpr const char* kFontLabel = "Label";
inline constexpr const char* kFontLabelBold = "LabelBold";
inline constexpr const char* kFontDigits = "Digits";

inline const ig::IColor kBackground = Colour(15, 24, 32);
inline const ig::IColor kSegmentFill = Colour(29, 42, 53);
inline const ig::IColor kFrameLine = Colour(46, 63, 77);
inline const ig::IColor kTextOnAccent = Colour(6, 32, 43);
inline const ig::IColor kLightText = Colour(190, 201, 209);
inline const ig::IColor kDimText = Colour(86, 99, 110);
inline const ig::IColor kBrightText = Colour(232, 238, 243);
inline const ig::IColor kHintText = Colour(140, 155, 167);
inline const ig::IColor kIconLine = Colour(223, 230, 235);
inline const ig::IColor kGridLine = Colour(31, 45, 56);
inline const ig::IColor kZeroLine = Colour(70, 88, 102);
inline const ig::IColor kCueAmber = Colour(250, 214, 92);
inline const ig::IColor kTextOnAmber = Colour(40, 30, 0);
inline const ig::IColor kEntryText = Colour(230, 237, 242);

}  // namespace kelvara::ui
