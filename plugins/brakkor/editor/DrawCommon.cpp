// Colours, text routines in design sizes, the stepper and the small shared shapes.
#include <algorithm>
#include <cmath>

#include "EditorDrawing.h"
#include "shared/ui/DrawingHelpers.h"

namespace brakkor::ui {

NVGcolor Rgb(int r, int g, int b, int a) { return nvgRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

// Replaces the colour's alpha rather than scaling it, so a translucent colour passed in can come
// out more opaque.
NVGcolor WithAlpha(NVGcolor c, float alpha)
{
  c.a = std::clamp(alpha, 0.0f, 1.0f);
  return c;
}

// Group 0 is the grey of an ungrouped track and 1 to 8 are the groups A to H. The table runs
// parallel to the one in GroupLabel, and both clamp, so 12 gives the colour and letter of group 8.
NVGcolor GroupColour(int group)
{
  static const int colours[9][3] = {{120, 124, 132}, {74, 128, 255}, {176, 104, 255}, {64, 196, 120}, {236, 196, 64},
                                    {255, 104, 168}, {150, 210, 70},  {214, 140, 82},  {124, 156, 214}};
  const int* c = colours[std::clamp(group, 0, 8)];
  return Rgb(c[0], c[1], c[2]);
}

const char* GroupLabel(int group)
{
  static const char* const labels[9] = {"NONE", "A", "B", "C", "D", "E", "F", "G", "H"};
  return labels[std::clamp(group, 0, 8)];
}

// Sets font, size, blur and colour at every call because NanoVG keeps them between calls; a blur
// left from a glow would soften this text. The result is used as the drawn width, for instance to
// place the next item left of a right-aligned one.
float Text(NVGcontext* vg, float x, float y, const std::string& text, const char* font, float size, NVGcolor colour,
           float spacing, int align)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0.0f);
  nvgFillColor(vg, colour);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), spacing, align);
}

float TextWidth(NVGcontext* vg, const std::string& text, const char* font, float size, float spacing)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0.0f);
  return kelvara::ui::LetterSpacedTextWidth(vg, text.c_str(), spacing);
}

// Turns design sizes into drawn ones: size 10 with spacing 0.3 becomes 16 and 0.39. Text and
// TextWidth take the drawn values, so a caller that measures for this routine must scale both
// first, as DrawFittedText does.
float DrawSizedText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour,
                    float spacing, int align, const char* font)
{
  return Text(vg, x, y, text, font, 1.6f * size, colour, 1.3f * spacing, align);
}

// Draws the text twice, blurred at half alpha and then sharp on top, with the blur reset in
// between so that the second pass has crisp edges.
float DrawGlowText(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour, float blur,
                   float spacing, int align, const char* font)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, 1.6f * size);
  nvgFontBlur(vg, blur);
  nvgFillColor(vg, WithAlpha(colour, 0.5f));
  kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), 1.3f * spacing, align);
  nvgFontBlur(vg, 0.0f);
  nvgFillColor(vg, colour);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text.c_str(), 1.3f * spacing, align);
}

float DrawFittedText(NVGcontext* vg, float x, float y, const std::string& text, float size, float maxWidth,
                     NVGcolor colour, float spacing, int align, const char* font)
{
  // Each round takes 0.25 off the size and 0.1 off the spacing until the text fits: size 12 with
  // spacing 0.3 is at 11.25 with no spacing after three rounds. At size 5 the loop gives up, and
  // the text may then still be wider than `maxWidth`.
  while (size > 5.0f) {
    if (TextWidth(vg, text, font, 1.6f * size, 1.3f * spacing) <= maxWidth) break;
    spacing = std::max(0.0f, spacing - 0.1f);
    size -= 0.25f;
  }
  return DrawSizedText(vg, x, y, text, size, colour, spacing, align, font);
}

void FillRoundRect(NVGcontext* vg, const Rect& r, float radius, NVGcolor fill)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgFillColor(vg, fill);
  nvgFill(vg);
}

void StrokeRoundRect(NVGcontext* vg, const Rect& r, float radius, NVGcolor stroke, float width)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

void Line(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor colour, float width)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y0);
  nvgLineTo(vg, x1, y1);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

// The minus and plus fields are as wide as the stepper is high: in a 120 by 24 rectangle the
// dividers stand 24 and 96 units from the left, and the text is centred between them.
float DrawStepper(NVGcontext* vg, const Rect& r, const std::string& text, NVGcolor colour)
{
  const float mid = r.y + r.h / 2;
  FillRoundRect(vg, r, 5, Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 5, Rgb(64, 67, 72));
  kelvara::ui::FillRect(vg, r.x + r.h / 2 - 4, mid - 0.6f, 8, 1.2f, Rgb(176, 179, 185));
  kelvara::ui::FillRect(vg, r.x + r.h, r.y + 4, 1, r.h - 8, Rgb(52, 54, 59));
  kelvara::ui::FillRect(vg, r.Right() - r.h / 2 - 4, mid - 0.6f, 8, 1.2f, Rgb(176, 179, 185));
  kelvara::ui::FillRect(vg, r.Right() - r.h / 2 - 0.6f, mid - 4, 1.2f, 8, Rgb(176, 179, 185));
  kelvara::ui::FillRect(vg, r.Right() - r.h, r.y + 4, 1, r.h - 8, Rgb(52, 54, 59));
  return Text(vg, r.x + r.w / 2, mid + 1, text, "Rajdhani", 19.2f, colour, 0.65f, 1);
}

void DrawRowSeparator(NVGcontext* vg, const Rect& r, float y)
{
  Line(vg, r.x + 36, y + 0.5f, r.Right() - 36, y + 0.5f, Rgb(58, 61, 66), 1);
}

void DrawTooltip(NVGcontext* vg, const std::string& text, float ax, float ay)
{
  const EditorLayout& l = SharedLayout();
  const float w = TextWidth(vg, text, "Saira", 16.8f, 0.39f) + 20;
  float x = ax + 14;
  // Near the right edge the box moves to the left of the anchor, but not closer than 10 units to
  // the editor's left side.
  if (ax + 14 + w > l.width - 10) x = std::max(ax - w - 8, 10.0f);
  float y = ay + 20;
  // The box is 24 high and starts 20 below the anchor, hence 44. When that comes too near the
  // bottom it goes above, ending 10 units over the anchor.
  if (ay + 44 > l.height - 10) y = ay - 34;
  FillRoundRect(vg, {x, y, w, 24}, 5, Rgb(240, 242, 245, 245));
  Text(vg, x + 10, y + 12.5f, text, "Saira", 16.8f, Rgb(18, 20, 24), 0.39f, 0);
}

}  // namespace brakkor::ui
