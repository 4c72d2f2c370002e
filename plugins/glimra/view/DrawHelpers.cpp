/*
 * Supplies the text, box and control drawing that the views share, on top of NanoVG and the
 * letter-spacing helpers. The controls are built from the smaller functions: a filled rounded box,
 * its outline, then text or marks on top, so call order is paint order. Nothing is remembered
 * here; selection and hover come in as arguments on every call. Font, colours and stroke width are
 * left set in the context, so a caller must set its own before drawing directly.
 */
#include "ViewDrawing.h"

#include "shared/ui/DrawingHelpers.h"

namespace glimra_draw {

// Sets the same face, size and blur as Text before measuring, because the measurement depends on
// the context's current font. Passing the same values to both lets a caller place text before
// drawing it.
float TextWidth(NVGcontext* vg, const char* font, float size, float spacing, const char* text)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0);
  return kelvara::ui::LetterSpacedTextWidth(vg, text, spacing);
}

// Returns what the letter-spacing helper reports, which callers use as the drawn width to place
// the next item. Align is 0 for x at the left, 1 at the centre and 2 at the right.
float Text(NVGcontext* vg, float x, float y, const char* font, float size, float spacing, int align, NVGcolor colour,
           const char* text)
{
  nvgFontFace(vg, font);
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0);
  nvgFillColor(vg, colour);
  return kelvara::ui::DrawLetterSpacedText(vg, x, y, text, spacing, align);
}

void FillRoundRect(NVGcontext* vg, const ViewRect& r, float radius, NVGcolor fill)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgFillColor(vg, fill);
  nvgFill(vg);
}

void StrokeRoundRect(NVGcontext* vg, const ViewRect& r, float radius, NVGcolor stroke, float width)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, radius);
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

void MenuShadow(NVGcontext* vg, const ViewRect& m)
{
  nvgBeginPath(vg);
  // The painted area must reach past the blur. It extends 30 to each side, 20 above and 40 below,
  // more at the foot because the shadow is shifted down by 8.
  nvgRect(vg, m.x - 30, m.y - 20, m.w + 60, m.h + 60);
  nvgFillPaint(vg, nvgBoxGradient(vg, m.x, m.y + 8, m.w, m.h, 10, 24, Rgb(0, 0, 0, 160), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
}

void DrawModulePanel(NVGcontext* vg, const ViewRect& r)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 6);
  nvgFillPaint(vg, nvgLinearGradient(vg, r.x, r.y, r.x, r.y + r.h, Rgb(27, 29, 33), Rgb(21, 23, 26)));
  nvgFill(vg);
  // Moving the outline in by 0.5 keeps it inside the panel, and the radius drops from 6 to 5.5 so
  // both corners share a centre.
  StrokeRoundRect(vg, {r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1}, 5.5f, Rgb(40, 43, 48), 1);
}

float DrawModuleTitle(NVGcontext* vg, const ViewRect& r, const char* title)
{
  return Text(vg, r.x + 22, r.y + 23, "Saira", 13, 2.4f, 0, Rgb(140, 143, 149), title);
}

void DrawSegmentedControl(NVGcontext* vg, const ViewRect& r, const char* const* texts, int count, int selected,
                          int hovered, float fontSize)
{
  FillRoundRect(vg, r, 6, Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 6, Rgb(64, 67, 72), 1);
  // An empty control keeps its frame, and the division below never sees zero.
  if (count <= 0) return;
  const float s = r.w / float(count);
  for (int i = 0; i < count; ++i) {
    // Each segment gives up 2 on every side. At width 200 with 4 entries, the second starts at 52
    // and is 46 wide, leaving 4 between neighbours.
    const ViewRect seg{r.x + float(i) * s + 2, r.y + 2, s - 4, r.h - 4};
    NVGcolor ink = Rgb(176, 179, 185);
    if (i == selected) {
      FillRoundRect(vg, seg, 4, Rgb(14, 60, 66));
      StrokeRoundRect(vg, seg, 4, Rgb(62, 232, 242, 200), 1);
      ink = kAccent;
    } else if (i == hovered) {
      FillRoundRect(vg, seg, 4, Rgb(40, 42, 46));
      ink = Rgb(214, 216, 220);
    }
    Text(vg, seg.x + seg.w / 2, seg.y + seg.h / 2 + 0.5f, "Saira", fontSize, 0, 1, ink, texts[i]);
  }
}

// Both ends are squares as wide as the control is high. A negative hoveredPart lights the minus, a
// positive one the plus, and 0 neither.
void DrawStepper(NVGcontext* vg, const ViewRect& r, const char* value, int hoveredPart)
{
  FillRoundRect(vg, r, 6, Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 6, Rgb(64, 67, 72), 1);
  nvgBeginPath(vg);
  for (float x : {r.x + r.h, r.x + r.w - r.h}) {
    nvgMoveTo(vg, x, r.y + 5);
    nvgLineTo(vg, x, r.y + r.h - 5);
  }
  nvgStrokeColor(vg, Rgb(52, 54, 59));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const float mid = r.y + r.h / 2;
  const float mx = r.x + r.h / 2, px = r.x + r.w - r.h / 2;
  nvgBeginPath(vg);
  nvgRect(vg, mx - 5, mid - 0.75f, 10, 1.5f);
  nvgFillColor(vg, hoveredPart < 0 ? kAccent : Rgb(176, 179, 185));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRect(vg, px - 5, mid - 0.75f, 10, 1.5f);
  nvgRect(vg, px - 0.75f, mid - 5, 1.5f, 10);
  nvgFillColor(vg, hoveredPart > 0 ? kAccent : Rgb(176, 179, 185));
  nvgFill(vg);
  Text(vg, r.x + r.w / 2, mid + 1, "Rajdhani", 24, 0, 1, kAmber, value);
}

void DrawSwitch(NVGcontext* vg, const ViewRect& r, bool on, bool hovered)
{
  const float rad = r.h / 2;
  FillRoundRect(vg, r, rad, on ? Rgb(14, 60, 66) : Rgb(36, 38, 42));
  StrokeRoundRect(vg, r, rad,
                  on ? Rgb(62, 232, 242, hovered ? 255 : 210) : hovered ? Rgb(110, 113, 118) : Rgb(70, 73, 78), 1.5f);
  // The knob stays 4 short of the track's edge: a height of 24 gives a radius of 12 and a knob of
  // 8. Its centre lies one track radius from the end it rests at.
  const float k = rad - 4, mid = r.y + rad;
  if (on) kelvara::ui::DrawGlowDot(vg, r.x + r.w - rad, mid, k, kAccent, true);
  else kelvara::ui::DrawGlowDot(vg, r.x + rad, mid, k, Rgb(130, 133, 138), false);
}

void DrawPanelButton(NVGcontext* vg, const ViewRect& r, const char* text, bool hovered, bool accent)
{
  if (!r.Present()) return;
  FillRoundRect(vg, r, 6, hovered ? Rgb(44, 46, 50) : Rgb(32, 34, 38));
  StrokeRoundRect(vg, r, 6,
                  hovered  ? Rgb(62, 232, 242, 230)
                  : accent ? Rgb(62, 232, 242, 150)
                           : Rgb(70, 73, 78),
                  1.4f);
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, "Saira", 15, 2, 1, hovered ? kAccent : Rgb(214, 216, 220), text);
}

}  // namespace glimra_draw
