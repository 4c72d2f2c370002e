/*
 * Supplies the palette, font names and small NanoVG helpers that the editor's controls and
 * background draw with. The helpers leave their settings in the NanoVG context, and
 * FillRoundedRect and TextStyle both set the fill colour. Text therefore has to be styled after
 * the shapes behind it are filled, or it takes the shape's colour. The font names resolve only
 * once LayoutStiltorEditor has loaded faces under them.
 */
#pragma once
// Colours and faces of the per-channel delay's editor.
#include <nanovg.h>

#include "shared/ui/SuiteColours.h"

namespace kelvara::style {

inline constexpr const char* kFontTitle = "Michroma";
inline constexpr const char* kFontLabel = "Saira";
inline constexpr const char* kFontValue = "Rajdhani";

using ui::NvgRgba;
// The alpha is cast to unsigned char, so it must lie in 0 to 255; 256 would wrap to 0 and make the
// colour invisible.
inline NVGcolor Cyan(int a = 255) { return ui::ToNVG(ui::kAccentCyan, (unsigned char)a); }
inline NVGcolor Amber(int a = 255) { return ui::ToNVG(ui::kAccentAmber, (unsigned char)a); }
inline NVGcolor TextBright() { return NvgRgba(240, 241, 243); }
inline NVGcolor TextNormal() { return NvgRgba(176, 179, 185); }
inline NVGcolor TextHover() { return NvgRgba(214, 216, 220); }
inline NVGcolor TextDim() { return NvgRgba(140, 143, 149); }
inline NVGcolor BoxFill() { return NvgRgba(26, 28, 31); }
inline NVGcolor BoxStroke() { return NvgRgba(64, 67, 72); }
inline NVGcolor HoverFill(int a = 255) { return NvgRgba(40, 42, 46, a); }
inline NVGcolor MenuFill() { return NvgRgba(30, 33, 37); }
inline NVGcolor RowHoverFill() { return NvgRgba(14, 60, 66); }
inline NVGcolor RowCurrentFill() { return NvgRgba(22, 44, 48); }

// Selects a face and size before the letter-spaced text helpers, and the colour they fill with.
inline void TextStyle(NVGcontext* vg, const char* face, float size, NVGcolor color)
{
  nvgFontFace(vg, face);
  nvgFontSize(vg, size);
  nvgFillColor(vg, color);
}

inline void FillRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor color)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, color);
  nvgFill(vg);
}

inline void StrokeRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, float width, NVGcolor color)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgStrokeWidth(vg, width);
  nvgStrokeColor(vg, color);
  nvgStroke(vg);
}

}  // namespace kelvara::style
