#pragma once
// Small drawing steps the painters repeat: filled rectangles, lines and letter-spaced text in a face.
#include <nanovg.h>

#include <string>

#include "shared/ui/DrawingHelpers.h"

namespace chronalt::paint {

inline void FillRect(NVGcontext* vg, float x, float y, float w, float h, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

inline void Line(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor c, float width)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y0);
  nvgLineTo(vg, x1, y1);
  nvgStrokeColor(vg, c);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

inline void RoundedBox(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor fill, NVGcolor stroke,
                       float strokeWidth)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, fill);
  nvgFill(vg);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, strokeWidth);
  nvgStroke(vg);
}

// Letter-spaced text in a face, size and colour (align 0 left, 1 centre, 2 right); returns its width.
inline float Spaced(NVGcontext* vg, float x, float y, const std::string& text, const char* face, float size,
                    float spacing, NVGcolor colour, int align)
{
  nvgFontFace(vg, face);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0.f);
  nvgFillColor(vg, colour);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), spacing, align);
}

inline float SpacedWidth(NVGcontext* vg, const std::string& text, const char* face, float size, float spacing)
{
  nvgFontFace(vg, face);
  nvgFontSize(vg, size);
  return kelvara::ui::LetterSpacedTextWidth(vg, text.c_str(), spacing);
}

// Plain text in "Saira" at a size, left aligned and vertically centred.
inline void SairaText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour)
{
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0.f);
  nvgFillColor(vg, colour);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgText(vg, x, y, text.c_str(), nullptr);
}

}  // namespace chronalt::paint
