/*
 * Draws the vintage look's hand-made controls: a round metal button, a strip of tape with
 * handwriting, and a reset control built from both. Irregularities such as torn edges, tilt, grain
 * and stains are computed from a key, so the same key and size give the same label at each redraw.
 * The reset control falls back to printed text when the tape would be too narrow.
 */
#include <algorithm>
#include <cmath>

#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;

namespace {

// Builds the path around the origin, so the caller must first translate to the label's centre. Odd
// steps along the two sides are drawn in to make the torn edge. Shadow and tape must pass the same
// S, or their outlines would not match; ox and oy shift the shadow only.
void AddTapeOutline(NVGcontext* vg, const ViewRect& r, uint32_t S, float ox, float oy)
{
  const float hw = r.w / 2, hh = r.h / 2;
  nvgBeginPath(vg);
  nvgMoveTo(vg, -hw + ox, -hh + oy);
  nvgLineTo(vg, hw + ox, -hh + oy);
  for (uint32_t k = 1; k <= 5; ++k) {
    const float pull = k % 2 ? 1.5f + 2.0f * float(WearUnit(S ^ (k * 1028477379u - 1210254126u) ^ 0x02FAD796u)) : 0;
    nvgLineTo(vg, hw - pull + ox, float(k) * r.h / 5 - hh + oy);
  }
  nvgLineTo(vg, -hw + ox, hh + oy);
  for (int k = 4; k >= 0; --k) {
    const float push = k % 2 ? 1.5f + 2.0f * float(WearUnit(S ^ (1210254125u - uint32_t(k) * 1028477379u) ^ 0x383B110Fu))
                             : 0;
    nvgLineTo(vg, -hw + push + ox, float(k) * r.h / 5 - hh + oy);
  }
  nvgClosePath(vg);
}

}  // namespace

void DrawVintageRoundButton(NVGcontext* vg, float cx, float cy, float r, bool pressed)
{
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r + 1.5f);
  nvgFillColor(vg, Rgb(4, 4, 3, 240));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillPaint(vg, nvgLinearGradient(vg, cx, cy - r, cx, cy + r, Rgb(232, 230, 222), Rgb(84, 82, 78)));
  nvgFill(vg);
  // Only the cap moves down when pressed; the dark ring around it stays at cy, which makes the cap
  // look sunk.
  const float c = 0.74f * r, capY = cy + (pressed ? 0.8f : 0.0f);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, c + 1);
  nvgFillColor(vg, Rgb(20, 19, 17));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, capY, c);
  nvgFillPaint(vg, nvgRadialGradient(vg, cx - 0.35f * c, capY - 0.45f * c, 0.1f * c, 1.2f * c,
                                     pressed ? Rgb(70, 66, 60) : Rgb(88, 84, 76), Rgb(12, 11, 10)));
  nvgFill(vg);
  nvgBeginPath(vg);
  // The arc runs from about 207 to 333 degrees, centred on 270, which is straight up with y
  // growing downwards: a highlight along the cap's upper edge.
  nvgArc(vg, cx, capY, c - 1.2f, 3.6128f, 5.8119f, NVG_CW);
  nvgStrokeColor(vg, Rgb(255, 250, 235, pressed ? 40 : 70));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
}

void DrawTapeLabel(NVGcontext* vg, const ViewRect& r, const char* text, uint32_t key, float angle)
{
  const uint32_t S = key * 0x9E3779B1u;
  auto u = [S](uint32_t salt) { return float(WearUnit(S ^ salt)); };
  const float hw = r.w / 2, hh = r.h / 2;
  nvgSave(vg);
  nvgTranslate(vg, r.x + hw, r.y + hh);
  nvgRotate(vg, (u(0x0F980917u) - 0.5f) * 0.06f + angle);
  AddTapeOutline(vg, r, S, 1.0f, 1.5f);
  nvgFillColor(vg, Rgb(0, 0, 0, 90));
  nvgFill(vg);
  AddTapeOutline(vg, r, S, 0, 0);
  nvgFillPaint(vg, nvgLinearGradient(vg, -hw, -hh, 0.6f * hw, hh, Rgb(226, 214, 176, 238), Rgb(198, 184, 140, 238)));
  nvgFill(vg);
  // The inner save confines the clip to the grain lines; its restore lifts the clip but keeps the
  // label's translation and tilt for the stain and the text.
  nvgSave(vg);
  nvgIntersectScissor(vg, -hw, -hh, r.w, r.h);
  for (float y = 2 - hh; y < hh - 1; y += 2.5f) {
    const uint32_t k = (uint32_t(int(y + 100)) * 0xC2B2AE3Du + 0x4823032Du) ^ S ^ 0x7370F9B5u;
    nvgBeginPath(vg);
    nvgRect(vg, -hw, y, r.w, 0.6f);
    nvgFillColor(vg, Rgb(120, 100, 60, 12 + int(14 * WearUnit(k))));
    nvgFill(vg);
  }
  nvgRestore(vg);
  const float sx = (u(0x8585D79Cu) - 0.5f) * 0.6f * r.w, sy = 0.2f * hh;
  nvgBeginPath(vg);
  nvgEllipse(vg, sx, sy, 0.25f * r.w, 0.9f * hh);
  nvgFillPaint(vg, nvgRadialGradient(vg, sx, sy, 1, 0.25f * r.w, Rgb(140, 110, 60, 28), Rgb(140, 110, 60, 0)));
  nvgFill(vg);
  const float size = 0.95f * r.h;
  const float width = glimra_draw::TextWidth(vg, "PermanentMarker", size, 0.5f, text);
  nvgRotate(vg, (u(0x1BB19C05u) - 0.5f) * 0.05f);
  nvgTranslate(vg, (u(0x915D6AB2u) - 0.5f) * 3, 0.04f * r.h);
  if (width > r.w - 12 && width > 0) {
    // Shrinks long text to leave 6 px at each end: text 85 px wide on an 80 px label is scaled by
    // 68 / 85 = 0.8. It happens after the translation, so the text stays centred.
    const float k = (r.w - 12) / width;
    nvgScale(vg, k, k);
  }
  glimra_draw::Text(vg, 0, 0, "PermanentMarker", size, 0.5f, 1, Rgb(28, 30, 44, 230), text);
  nvgRestore(vg);
}

void DrawVintageResetButton(NVGcontext* vg, const ViewRect& rect, bool hovered, uint32_t key)
{
  // Tape, a 10 px gap and the button are centred as a group. A rect of 120 by 30 gives r = 15 and
  // lw = 80, which fills the width exactly; at 80 by 30 only 40 px remain for the tape, below the
  // limit of 46.
  const float r = std::min(16.0f, rect.h / 2), lw = std::min(110.0f, rect.w - 2 * r - 10);
  if (lw < 46) {
    DrawVintageRoundButton(vg, rect.x + rect.w - r, rect.y + rect.h / 2, r, hovered);
    glimra_draw::Text(vg, rect.x, rect.y + rect.h / 2, "Saira", 11, 1.5f, 0, Rgb(214, 205, 182, 205), "RESET");
    return;
  }
  const float cx = rect.x + rect.w / 2 + (lw + 10) / 2;
  DrawVintageRoundButton(vg, cx, rect.y + rect.h / 2, r, hovered);
  DrawTapeLabel(vg, {cx - r - 10 - lw, rect.y + rect.h / 2 - 0.36f * rect.h, lw, 0.72f * rect.h}, "Reset", key, 0);
}

}  // namespace glimra_modules
