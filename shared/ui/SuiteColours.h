#pragma once
// The colours that give the maker's editors their common look, as 8-bit components.
#include <nanovg.h>

namespace kelvara::ui {

struct Rgb {
  unsigned char r, g, b;
};

inline constexpr Rgb kAccentCyan{62, 232, 242};
inline constexpr Rgb kAccentAmber{255, 183, 74};
inline constexpr Rgb kPanelRim{60, 63, 68};  // the outer halo, drawn at alpha 120
inline constexpr Rgb kPanelBorder{6, 7, 9};
inline constexpr Rgb kPanelTop{14, 16, 19};
inline constexpr Rgb kPanelBottom{19, 21, 24};
inline constexpr Rgb kInsetTop{12, 14, 17};
inline constexpr Rgb kInsetBottom{18, 20, 23};
inline constexpr Rgb kCardTop{45, 47, 51};
inline constexpr Rgb kCardBottom{28, 30, 33};
inline constexpr Rgb kCardRim{62, 65, 70};
inline constexpr Rgb kEtchDark{22, 23, 26};
inline constexpr Rgb kEtchLight{52, 54, 58};

inline NVGcolor ToNVG(Rgb c, unsigned char alpha = 255) { return nvgRGBA(c.r, c.g, c.b, alpha); }

// An NVGcolor from 8-bit components given as ints, as the editors write their own colours.
inline NVGcolor NvgRgba(int r, int g, int b, int a = 255)
{
  return nvgRGBA(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
                 static_cast<unsigned char>(a));
}

}  // namespace kelvara::ui
