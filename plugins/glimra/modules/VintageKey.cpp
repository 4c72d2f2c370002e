/*
 * Paints a push key with NanoVG from back to front: dark surround, gradient cap, faint streaks
 * clipped to the cap, two edge lines, then the text. It keeps no state, so the caller passes
 * whether the key is lit. A null value centres the caption alone; otherwise caption and value
 * window are measured first and centred as one group.
 */
#include "VintageKey.h"

#include <cmath>

#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;

float DrawVintageKey(NVGcontext* vg, const ViewRect& r, const char* caption, const char* value, bool lit, float xOffset)
{
  glimra_draw::FillRoundRect(vg, {r.x - 1.5f, r.y - 1.5f, r.w + 3, r.h + 3}, 3.5f, Rgb(6, 6, 5, 235));
  // Lighting moves the cap down by 1 with its height unchanged; the text follows because its
  // middle is taken from cap.
  const ViewRect cap{r.x, lit ? r.y + 1 : r.y, r.w, r.h - 1};
  nvgBeginPath(vg);
  nvgRoundedRect(vg, cap.x, cap.y, cap.w, cap.h, 2.5f);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, cap.y, 0, cap.y + cap.h, lit ? Rgb(176, 174, 166) : Rgb(196, 194, 186),
                                     lit ? Rgb(112, 110, 104) : Rgb(126, 124, 117)));
  nvgFill(vg);
  nvgSave(vg);
  nvgIntersectScissor(vg, cap.x, cap.y, cap.w, cap.h);
  for (float y = cap.y + 2; y < cap.y + cap.h - 1; y += 2)
    glimra_draw::FillRoundRect(vg, {r.x + 1, y, r.w - 2, 1}, 0, Rgb(255, 255, 250, 6 + 4 * (int(37 * y) % 5)));
  nvgRestore(vg);
  auto line = [&](float x0, float x1, float y, NVGcolor c) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y);
    nvgLineTo(vg, x1, y);
    nvgStrokeColor(vg, c);
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  };
  line(r.x + 2, r.x + r.w - 2, cap.y + 1, Rgb(255, 255, 250, 150));
  line(r.x, r.x + r.w, cap.y + cap.h - 0.5f, Rgb(30, 29, 26, 200));
  const NVGcolor ink = Rgb(34, 33, 30, lit ? 255 : 225);
  const float middle = cap.y + cap.h / 2 + 0.5f;
  // xOffset shifts the text on this path only.
  if (!value) return glimra_draw::Text(vg, r.x + r.w / 2 + xOffset, middle, "Saira", 10.5f, 2.2f, 1, ink, caption);
  const bool hasCaption = caption && *caption;
  // The gap of 8 is part of c, so a missing caption leaves no hole. Widths 30 and 20 give c = 38,
  // v = 32 and a start 35 left of centre.
  const float c = hasCaption ? glimra_draw::TextWidth(vg, "Saira", 9.5f, 2, caption) + 8 : 0;
  const float v = glimra_draw::TextWidth(vg, "Rajdhani", 13, 1, value) + 12;
  const float p = r.x + r.w / 2 - (c + v) / 2;
  if (hasCaption) glimra_draw::Text(vg, p, middle, "Saira", 9.5f, 2, 0, ink, caption);
  glimra_draw::FillRoundRect(vg, {p + c, cap.y + 4, v, cap.h - 8}, 2, Rgb(14, 10, 8));
  const LedRgb amber = LedColour(kLedAmber);
  return glimra_draw::Text(vg, p + c + v / 2, middle, "Rajdhani", 13, 1, 1, Rgb(amber.r, amber.g, amber.b), value);
}

}  // namespace glimra_modules
