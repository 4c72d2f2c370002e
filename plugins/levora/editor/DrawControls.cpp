// The drawing bodies of the controls: faders and sliders, mixer strips, session list, pink map, overlap pop-up,
// notice, view tabs, mode switch and the About page.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {
// Starts a new path, so a path the caller has begun but not yet filled or stroked is lost. A
// radius of 0 gives square corners, which the ticks and bars rely on.
void RoundRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor fill)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, fill);
  nvgFill(vg);
}
// alpha runs from 0 to 1, unlike Rgb, whose alpha runs from 0 to 255 like its other components.
NVGcolor Colour(int32_t colour, int32_t slot, float alpha = 1.0f)
{
  const Rgba c = TrackColour(colour, slot);
  return nvgRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
}
void DrawLevelBar(NVGcontext* vg, float x, float y, float w, float h, float level)
{
  // Written as a negated comparison so that NaN is rejected along with levels at or below the
  // floor.
  if (!(level > kMeterFloorDb)) return;
  // The scale runs from the meter floor to +6 dB; louder levels fill the bar and do not grow past
  // its top.
  const float f = (std::min(level, 6.0f) - kMeterFloorDb) / (6.0f - kMeterFloorDb);
  const float top = y + h - f * h;
  nvgBeginPath(vg);
  nvgRect(vg, x, top, w, y + h - top);
  // The gradient spans the whole column and not just the filled part, so a given height has the
  // same colour at every level: a quiet signal stays cyan and only a loud one reaches the red end.
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, y + h, 0, y, Rgb(40, 170, 180), Rgb(255, 110, 90)));
  nvgFill(vg);
}
void DrawPeakLine(NVGcontext* vg, float x, float top, float h, float width, float hold)
{
  if (!(hold > kMeterFloorDb)) return;
  // Uses the same scale as DrawLevelBar, so the line meets the top of the bar when level and hold
  // are equal. The line is 1.5 thick, and the last 0.75 centres it on the value.
  const float y = top + h - (std::clamp(hold, kMeterFloorDb, 6.0f) - kMeterFloorDb) / (6.0f - kMeterFloorDb) * h - 0.75f;
  RoundRect(vg, x, y, width, 1.5f, 0, hold > -3.0f ? Rgb(255, 110, 90) : Rgb(214, 216, 220, 204));
}
// Draws a thin line with a dot and its value text, and returns what DrawSpacedText gives back for
// that text. The compact form puts the text above the line, the other one puts it to the right.
float LineSlider(NVGcontext* vg, const Rect& r, float value, const std::string& text, bool glow, bool enabled, bool compact)
{
  // Saving the state keeps the reduced alpha of a disabled slider from fading whatever is drawn
  // next.
  nvgSave(vg);
  if (!enabled) nvgGlobalAlpha(vg, 0.4f);
  // A value that is not finite is shown as 0; std::clamp alone would let NaN through into the
  // coordinates.
  value = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
  // The wide form gives up 56 units, mostly for the text. In a mixer strip the rect starts 8 in
  // and is 60 wide, so the line is 50 long and starts at 13; a value of 0.5 puts the dot at 38,
  // the middle of the 76 wide strip.
  const float x0 = r.x + 5, L = compact ? r.w - 10 : r.w - 56, k = x0 + L * value;
  const float lineY = compact ? r.y + r.h - 4 : r.y + r.h / 2;
  RoundRect(vg, x0, lineY - 1, L, 2, 1, Rgb(255, 255, 255, 28));
  if (k > x0 + 0.5f) RoundRect(vg, x0, lineY - 1, k - x0, 2, 1, Rgb(62, 232, 242, 200));
  kelvara::ui::DrawGlowDot(vg, k, lineY, glow ? 5.0f : 4.0f, kCyan(), glow);
  const float w = compact ? DrawSpacedText(vg, r.x + r.w / 2, r.y + 5, text, 11, kCyan(), 0.5f, 1, "Rajdhani")
                          : DrawSpacedText(vg, r.x + r.w, r.y + r.h / 2 + 0.5f, text, 13, kCyan(), 0.5f, 2, "Rajdhani");
  nvgRestore(vg);
  return w;
}
}  // namespace

// Has two separate looks that share one vertical scale. The compact one returns early, and the
// code after it draws the segment fader. value, minValue and maxValue are in the same unit, while
// the meter has a fixed scale of its own.
void DrawFader(NVGcontext* vg, const Rect& r, float value, float minValue, float maxValue, bool highlight,
               const MeterHold* meter, bool compact)
{
  // The inset of 12 at both ends keeps the cap, which reaches 8 units from its centre, inside the
  // rect at the extreme values.
  const float top = r.y + 12, bottom = r.y + r.h - 12;
  // The lower bound prevents a division by zero when both limits are equal.
  const float span = std::max(maxValue - minValue, 1e-6f);
  // Values outside the limits stick to the ends. From -15 to 15, a value of 0 lands halfway
  // between bottom and top.
  auto yOf = [&](float v) { return bottom - (std::clamp(v, minValue, maxValue) - minValue) / span * (bottom - top); };
  if (compact) {
    // Rounded so that the 14 wide groove begins on a whole unit; ticks, meter and cap are all
    // placed relative to it.
    const float cx = std::round((r.w - 14) / 2 + r.x);
    // Ticks step by 5 from the lower limit, so the amber mark at 0 appears only if that limit, cut
    // to an integer, is a multiple of 5. With -15 to 15 there are seven ticks.
    for (int v = int(minValue); v <= int(maxValue); v += 5)
      RoundRect(vg, v == 0 ? cx - 9 : cx - 7, yOf(float(v)) - 0.5f, v == 0 ? 6 : 4, 1, 0,
                v == 0 ? Rgb(255, 183, 74, 217) : Rgb(88, 91, 97));
    nvgBeginPath(vg);
    nvgRoundedRect(vg, cx, top - 4, 14, bottom - top + 8, 4);
    nvgFillColor(vg, Rgb(8, 9, 11));
    nvgFill(vg);
    nvgStrokeColor(vg, Rgb(6, 7, 9));
    nvgStroke(vg);
    // The meter is drawn after the groove and before the cap, so the cap covers it. Its height
    // shows the signal level, from the floor to +6, and cannot be read against the fader's ticks.
    if (meter && meter->active) {
      const float H = bottom - top + 2;
      DrawLevelBar(vg, cx + 4, top - 1, 6, H, meter->level);
      DrawPeakLine(vg, cx + 4, top - 1, H, 6, meter->hold);
    }
    const float y = yOf(value);
    RoundRect(vg, cx - 10, y - 6, 34, 16, 4, Rgb(0, 0, 0, 128));
    nvgBeginPath(vg);
    // The cap is 34 wide and starts 10 left of the groove, which centres it on the groove's 14
    // units.
    nvgRoundedRect(vg, cx - 10, y - 8, 34, 16, 4);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, y - 8, 0, y + 8, highlight ? Rgb(176, 179, 184) : Rgb(160, 163, 168),
                                       Rgb(92, 95, 100)));
    nvgFill(vg);
    nvgStrokeColor(vg, Rgb(0, 0, 0, 153));
    nvgStroke(vg);
    RoundRect(vg, cx - 6, y - 1, 26, 2, 0, kAmber());
    return;
  }
  // The track page's segment fader.
  const float xs = r.x + r.w - 18;
  // The ticks lie to the right of the rect, starting 3 units beyond its edge, so the layout has to
  // leave space there.
  for (int v = int(minValue); v <= int(maxValue); v += 5) {
    const float y = yOf(float(v));
    RoundRect(vg, r.x + r.w + 3, y - 0.5f, v == 0 ? 5 : 3, 1, 0, v == 0 ? Rgb(255, 183, 74, 204) : Rgb(88, 91, 97));
    DrawSpacedText(vg, xs - 13, y + 0.5f, kelvara::ui::FormatC(v > 0 ? "+%d" : "%d", v), 13,
                   v == 0 ? kAmber() : Rgb(140, 143, 149), 0.5f, 2, "Rajdhani");
  }
  // The meter column is 3 wide, and the hold line is 5 wide and starts one unit earlier, so it
  // sticks out on both sides.
  if (meter && meter->active) {
    const float H = bottom - top + 6;
    RoundRect(vg, xs - 20, top - 3, 3, H, 1.5f, Rgb(8, 9, 11));
    DrawLevelBar(vg, xs - 20, top - 3, 3, H, meter->level);
    DrawPeakLine(vg, xs - 21, top - 3, H, 5, meter->hold);
  }
  nvgBeginPath(vg);
  nvgRoundedRect(vg, xs, top - 3, 18, bottom - top + 6, 3);
  nvgFillColor(vg, Rgb(8, 9, 11));
  nvgFill(vg);
  nvgStrokeColor(vg, highlight ? Rgb(255, 183, 74, 115) : Rgb(6, 7, 9));
  nvgStroke(vg);
  // One segment stands for one unit of the range, so -15 to 15 gives 30 segments. The lower bound
  // of 1 protects the division in the next step.
  const int n = std::max(1, int(std::lround(maxValue - minValue)));
  const float p = (bottom - top) / float(n);
  for (int k = 0; k < n; ++k) {
    // The half unit rounds the value to whole segments: from -15, a value of 0 lights 15 segments
    // and 0.6 lights 16. A NaN value fails the comparison and lights none.
    if (!(value >= minValue + float(k) + 0.5f)) continue;
    // Brightness rises from 0.25 at the lowest segment to 1 at the highest. The inner max avoids a
    // division by zero with a single segment.
    const float t = float(k) / float(std::max(n - 1, 1)) * 0.75f + 0.25f;
    const NVGcolor c = nvgLerpRGBA(Rgb(70, 74, 80), Rgb(226, 229, 234), t);
    // Each segment gives up 0.75 above and below, which leaves gaps of 1.5 between neighbours; at
    // very small heights it still keeps 1 unit.
    RoundRect(vg, xs + 2.5f, bottom - float(k + 1) * p + 0.75f, 13, std::max(p - 1.5f, 1.0f), 0, c);
  }
  const float y = yOf(value);
  RoundRect(vg, xs - 4, y - 4, 26, 8, 4, Rgb(255, 183, 74, highlight ? 89 : 56));
  RoundRect(vg, xs - 3, y - 1.25f, 24, 2.5f, 1.25f, kAmber());
}

void DrawBarSlider(NVGcontext* vg, const Rect& r, float normalized, const std::string& text, bool hovered,
                   bool enabled, bool lineLook)
{
  // The line look hands over completely, with hovered serving as the dot's glow.
  if (lineLook) {
    LineSlider(vg, r, normalized, text, hovered, enabled, false);
    return;
  }
  nvgSave(vg);
  if (!enabled) nvgGlobalAlpha(vg, 0.45f);
  RoundRect(vg, r.x, r.y, r.w, r.h, 4, Rgb(26, 28, 31));
  const float f = std::clamp(std::isfinite(normalized) ? normalized : 0.0f, 0.0f, 1.0f);
  // The fill is skipped at 0 and otherwise takes its share of the width: 0.25 of a 200 wide bar
  // fills 50.
  if (f > 0.0f) RoundRect(vg, r.x, r.y, r.w * f, r.h, 4, Rgb(255, 183, 74, hovered ? 90 : 64));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1, 4);
  nvgStrokeColor(vg, hovered ? Rgb(255, 183, 74, 160) : Rgb(64, 67, 72));
  nvgStroke(vg);
  DrawSpacedText(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, text, 16, kAmber(), 0.5f, 1, "Rajdhani");
  nvgRestore(vg);
}

// Draws in two passes inside a scissor, first the strips and then the bypass plates, and adds the
// scroll bar after the scissor is lifted. Hover arguments are positions in strips, not registry
// slots. scroll is taken as it comes, so the caller has to keep it between 0 and the hidden width.
void DrawMixerStrips(NVGcontext* vg, const Rect& area, const std::vector<StripRecord>& strips, float scroll,
                     int faderHover, int nameHover)
{
  static const NVGcolor kBadge[5] = {Rgb(140, 143, 149), Rgb(255, 110, 90), kCyan(), kAmber(), Rgb(88, 91, 97)};
  nvgSave(vg);
  nvgScissor(vg, area.x, area.y, area.w, area.h);
  for (size_t i = 0; i < strips.size(); ++i) {
    const StripRecord& s = strips[i];
    // The strip stops 10 units above the area's lower edge, which leaves the bottom 8 to the
    // scroll bar.
    const float x = area.x + 76.0f * float(i) - scroll, y = area.y, w = 76, h = area.h - 10;
    // Skips strips that are wholly outside. At a scroll of 100 the first strip ends at -24 and is
    // skipped, while the second runs from -24 to 52 and is cut by the scissor.
    if (x + w <= area.x || x >= area.x + area.w) continue;
    DrawDivider(vg, x + w - 1, y + 6, h - 12, 120);
    // A colour of 0 means that the track has none, so neither the tint nor the bands are drawn.
    if (s.colour != 0) {
      if (s.colourTint > 0.005f) RoundRect(vg, x + 3, y - 3, w - 7, h + 2, 5, Colour(s.colour, s.slot, 0.42f * s.colourTint));
      // Starts 3 above the area, so the scissor leaves only the lower 2 of its 5 units visible, as
      // a flat edge along the top.
      RoundRect(vg, x + 8, y - 3, w - 17, 5, 2, Colour(s.colour, s.slot));
      RoundRect(vg, x + 8, y + h - 3, w - 17, 4, 2, Colour(s.colour, s.slot));
    }
    const bool named = int(i) == nameHover;
    if (named) RoundRect(vg, x + 2, y + 2, w - 5, 32, 4, Rgb(62, 232, 242, 20));
    DrawFittedText(vg, x + w / 2, y + 13.5f, s.name, 12.5f, w - 6, named ? kCyan() : Rgb(214, 216, 220), 0, 1, "Saira");
    DrawFittedText(vg, x + w / 2, y + 27.5f, s.sourceName, 10.5f, w - 6, Rgb(140, 143, 149), 0, 1, "Saira");
    DrawSmallButton(vg, {x + w / 2 - 27, y + 39, 24, 18}, "M", false, false, false, s.mute ? 2 : 0, true, 0);
    DrawSmallButton(vg, {x + w / 2 + 3, y + 39, 24, 18}, "S", false, false, false, s.solo ? 3 : 0, true, 0);
    DrawSmallButton(vg, {x + (w - 60) / 2, y + 62, 60, 20}, "BYPASS", false, false, false, s.silenced ? 1 : 0, true, 0);
    // The fader takes what remains after 86 units above and 78 below: an area 400 high gives a
    // strip of 390 and a fader of 226.
    DrawFader(vg, {x + (w - 56) / 2, y + 86, 56, h - 164}, s.levelPlane, -15, 15, int(i) == faderHover, &s.meter, true);
    DrawSpacedText(vg, x + w / 2, y + h - 62, FormatDb(s.totalGain), 16, kAmber(), 0.5f, 1, "Rajdhani");
    // badgeKind is clamped because it indexes a table of five colours.
    DrawSpacedText(vg, x + w / 2, y + h - 45, s.badge, 10, kBadge[std::clamp(s.badgeKind, 0, 4)], 1.0f, 1, "Saira");
    // Smaller trims in either direction are shown as a grey placeholder: 0.04 gives dashes, -0.3
    // gives the value.
    if (std::fabs(s.pinkTrim) >= 0.05f)
      DrawSpacedText(vg, x + w / 2, y + h - 31, "PINK " + FormatDb(s.pinkTrim), 10, kCyan(), 0.5f, 1, "Saira");
    else
      DrawSpacedText(vg, x + w / 2, y + h - 31, "PINK --", 10, Rgb(88, 91, 97), 0.5f, 1, "Saira");
    // LineSlider wants 0 to 1, so the percentage is divided here. A strip outside the pink match
    // is drawn faded.
    LineSlider(vg, {x + 8, y + h - 24, w - 16, 18}, s.pinkMixPercent / 100.0f,
               FormatRounded("%.0f %%", s.pinkMixPercent), false, s.inPinkMatch, true);
  }
  // The plates need their own pass after the strips because they cover the upper part of the
  // fader. The position repeats the formula from the first loop, and both must change together.
  for (size_t i = 0; i < strips.size(); ++i) {
    if (!strips[i].hostBypass) continue;
    const float bx = area.x + 76.0f * float(i) - scroll + 8, by = area.y + 85;
    RoundRect(vg, bx - 1.5f, by - 1.5f, 63, 33, 4.5f, Rgb(20, 21, 24));
    RoundRect(vg, bx, by, 60, 30, 3.5f, kAmber());
    DrawSpacedText(vg, bx + 30, by + 8.5f, "DAW", 11, Rgb(20, 21, 24), 1.0f, 1, "Saira");
    DrawSpacedText(vg, bx + 30, by + 21.5f, "BYPASS", 11, Rgb(20, 21, 24), 1.0f, 1, "Saira");
  }
  // Must come after both passes, since it lifts the scissor that also cuts plates of strips
  // scrolled partly out of view.
  nvgRestore(vg);
  const float content = 76.0f * float(strips.size());
  if (content > area.w) {
    RoundRect(vg, area.x, area.y + area.h - 8, area.w, 6, 3, Rgb(255, 255, 255, 10));
    // The thumb shows the visible share but stays at least 20 wide. With 760 of content in an area
    // of 380 it is 190 wide, and a scroll of 380 moves it by 190, exactly to the right end.
    const float t = std::max(area.w * area.w / content, 20.0f);
    RoundRect(vg, area.x + (area.w - t) * scroll / std::max(content - area.w, 1.0f), area.y + area.h - 8, t, 6, 3,
              Rgb(64, 67, 72));
  }
}

void DrawListScrollbar(NVGcontext* vg, const Rect& r, int firstRow, int visibleRows, int totalRows)
{
  // Leaving here also keeps totalRows above zero for the division below.
  if (visibleRows >= totalRows) return;
  RoundRect(vg, r.x, r.y, r.w, r.h, r.w / 2, Rgb(255, 255, 255, 10));
  // With 10 of 40 rows visible and a height of 200 the thumb is 50 high; at firstRow 30 it starts
  // 150 down and ends at the bottom.
  const float t = std::max(float(visibleRows) * r.h / float(totalRows), 14.0f);
  const float top = r.y + (r.h - t) * float(firstRow) / float(std::max(totalRows - visibleRows, 1));
  RoundRect(vg, r.x, top, r.w, t, r.w / 2, Rgb(64, 67, 72));
}

void DrawSessionList(NVGcontext* vg, const Rect& r, const ViewModel& vm, int firstRow)
{
  const int n = int(vm.sessionRows.size());
  // Only whole rows count, so a height of 130 shows six. Even a very low rect shows one.
  const int visible = std::max(int(std::floor(r.h / 20)), 1);
  const bool scrolling = visible < n;
  // N is the width shared by the text columns, less 8 when the scroll bar needs room. With N at
  // 300 the role starts at 102, the level is anchored at 261 and the badge at 300.
  const float N = r.w - 18 - (scrolling ? 8.0f : 0.0f), u = r.x + 10;
  // Only the upper end is checked, so firstRow must not be negative.
  for (int k = 0; k < visible && firstRow + k < n; ++k) {
    const SessionRow& row = vm.sessionRows[size_t(firstRow + k)];
    const float ry = r.y + 20.0f * float(k), yt = ry + 10.5f;
    if (row.isViewed || row.isOwn) {
      // The viewed track's colour wins when a row is both the viewed and the own one.
      const NVGcolor c = row.isViewed ? kAmber() : kCyan();
      RoundRect(vg, r.x + 2, ry + 1, r.w - 4 - (scrolling ? 8.0f : 0.0f), 18, 4, nvgTransRGBA(c, row.isViewed ? 24 : 20));
      RoundRect(vg, r.x + 2, ry + 4, 2, 12, 1, c);
    }
    float nameX = u;
    if (row.colour != 0) {
      // Here the colour is unpacked directly as red, green and blue bytes, without the slot that
      // Colour passes to TrackColour.
      RoundRect(vg, r.x + 10, yt - 4, 7, 7, 1.5f,
                Rgb(row.colour >> 16 & 0xff, row.colour >> 8 & 0xff, row.colour & 0xff));
      nameX += 11;
    }
    // The name loses as much width as the swatch pushed it to the right, so it still ends before
    // the role column.
    DrawFittedText(vg, nameX, yt, row.name, 12.5f, 0.34f * N - 4 - (nameX - u), Rgb(214, 216, 220), 0, 0, "Saira");
    DrawFittedText(vg, u + 0.34f * N, yt, row.role, 12.5f, 0.36f * N - 4, Rgb(140, 143, 149), 0, 0, "Saira");
    DrawSpacedText(vg, u + 0.87f * N, yt, row.level, 14.5f, kAmber(), 0.5f, 2, "Rajdhani");
    DrawSpacedText(vg, u + N, yt, row.badge, 10.5f, row.isLearning ? Rgb(255, 110, 90) : kCyan(), 1.5f, 2, "Saira");
  }
  if (scrolling) DrawListScrollbar(vg, {r.x + r.w - 6, r.y + 2, 5, r.h - 4}, firstRow, visible, n);
}

void DrawPinkMap(NVGcontext* vg, const Rect& r, const ViewModel& vm, int firstRow)
{
  const int n = int(vm.overlapRows.size());
  if (n == 0) {
    DrawSpacedText(vg, r.x + r.w / 2, r.y + r.h / 2, "Noch keine Spuren gemessen: Song abspielen, LEARN ALL drücken.",
                   12.5f, Rgb(140, 143, 149), 0, 1, "Saira");
    return;
  }
  constexpr int B = kNumBands;
  // The number of rows comes from the layout while their height is computed below. The two must
  // fit together, or the rows run into the frequency labels.
  const int V = r.ListRowCount(n);
  // 16 units at the bottom are kept for the labels. With a height of 316, ten rows would get 30
  // each and are held at 20, while forty would get 7.5 and are held at 15, so the list has to
  // scroll.
  const float c = std::clamp((r.h - 16) / float(n), 15.0f, 20.0f);
  // The name column takes 104 units, and the scroll bar takes 12 more when it is shown.
  const float b = (r.w - 104 - (V < n ? 12.0f : 0.0f)) / float(B);
  for (int k = 0; k < V && firstRow + k < n; ++k) {
    const SlotTextLists& row = vm.overlapRows[size_t(firstRow + k)];
    const float ry = r.y + float(k) * c;
    DrawFittedText(vg, r.x + 4, ry + c / 2 + 0.5f, row.name, std::min(c - 2, 12.0f), 96, Rgb(176, 179, 185), 0, 0,
                   "Saira");
    for (int j = 0; j < B; ++j) {
      const float cellX = r.x + 105 + float(j) * b;
      const float t = row.deviations[size_t(j)];
      // A deviation that is not finite leaves the cell unfilled, though the overlap outline can
      // still be drawn.
      if (std::isfinite(t)) {
        // Maps -18 to 0 and +12 to 1, so 0 lies at 0.6.
        const float v = std::clamp((t + 18.0f) / 30.0f, 0.0f, 1.0f);
        // The opacity jumps at zero so that bands above it stand out: 0 gives about 0.16, a value
        // just above gives about 0.64, and +12 reaches 0.9.
        const float a = t > 0.0f ? 0.65f * v + 0.25f : 0.22f * v + 0.03f;
        RoundRect(vg, cellX, ry + 1, b - 2, c - 2, 2, nvgRGBAf(62 / 255.0f, 232 / 255.0f, 242 / 255.0f, a));
      }
      if (row.overlapBands[size_t(j)]) {
        nvgBeginPath(vg);
        nvgRoundedRect(vg, cellX + 0.5f, ry + 1.5f, b - 3, c - 3, 2);
        nvgStrokeColor(vg, kAmber());
        nvgStrokeWidth(vg, 1.3f);
        nvgStroke(vg);
      }
    }
  }
  static const char* const kLabels[9] = {"63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
  // Labels sit on every third band starting with the fourth, and those past the last band are left
  // out. The half band added here hits the middle of a cell, which starts at 105 and is 2 narrower
  // than b.
  for (int k = 0; k < 9 && 3 * k + 3 < B; ++k)
    DrawSpacedText(vg, r.x + 104 + (float(3 * k + 3) + 0.5f) * b, r.y + r.h - 8, kLabels[k], 12, Rgb(140, 143, 149), 0,
                   1, "Rajdhani");
  if (V < n) DrawListScrollbar(vg, {r.x + r.w - 7, r.y, 6, r.h - 16}, firstRow, V, n);
}

// The caller must supply a box high enough for the partners, because nothing is clipped here.
// Without partners, a single text line takes their place.
void DrawOverlapPopup(NVGcontext* vg, const Rect& box, const OverlapInfo& info)
{
  RoundRect(vg, box.x, box.y, box.w, box.h, 6, Rgb(20, 21, 24, 245));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1, 6);
  nvgStrokeColor(vg, Rgb(255, 183, 74, 180));
  nvgStroke(vg);
  DrawFittedText(vg, box.x + 12, box.y + 16, info.name, 12.5f, box.w - 100, Rgb(240, 241, 243), 0, 0, "Saira");
  DrawSpacedText(vg, box.x + box.w - 12, box.y + 16, info.tag, 11, kAmber(), 1.0f, 2, "Saira");
  if (info.partners.empty()) {
    DrawSpacedText(vg, box.x + 12, box.y + 37, info.text, 11, Rgb(140, 143, 149), 0.3f, 0, "Saira");
    return;
  }
  for (size_t i = 0; i < info.partners.size(); ++i) {
    const OverlapPartner& p = info.partners[i];
    // Partner lines are 19 apart, so the third one is centred 75 below the top of the box.
    const float y = box.y + 37 + 19.0f * float(i);
    DrawFittedText(vg, box.x + 12, y, p.name, 11, 110, Rgb(214, 216, 220), 0, 0, "Saira");
    DrawSpacedText(vg, box.x + 130, y, p.bandsText, 11, kAmber(), 0.3f, 0, "Saira");
    DrawSpacedText(vg, box.x + box.w - 12, y, p.rangeText, 11, Rgb(140, 143, 149), 0.3f, 2, "Saira");
  }
}

void DrawNotice(NVGcontext* vg, const Rect& box, const std::string& text)
{
  RoundRect(vg, box.x, box.y, box.w, box.h, 6, Rgb(64, 44, 14, 245));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1, 6);
  nvgStrokeColor(vg, Rgb(255, 183, 74, 204));
  nvgStroke(vg);
  // The text width is fixed at 230 whatever the box measures, so the box needs at least 250. Code
  // that measures the height must use the same width, size and line height.
  DrawWrappedText(vg, {box.x + 10, box.y + 7, 230, box.h - 14}, text, 12.5f, Rgb(240, 241, 243), 16, 1.2f);
}

void DrawViewTabs(NVGcontext* vg, float x, float y, int selected, int hovered, const std::string& note)
{
  // The list is in drawing order, and tab holds the number that selected and hovered are compared
  // with. PHASE stands second but has number 2.
  static const struct {
    int tab;
    const char* label;
  } kTabs[3] = {{0, "EQ"}, {2, "PHASE"}, {1, "SESSION"}};
  float cx = x + 2;
  for (const auto& t : kTabs) {
    const float w = TextWidth(vg, t.label, 11.5f, 2.2f, "Saira");
    const NVGcolor c = t.tab == selected ? kCyan() : t.tab == hovered ? Rgb(214, 216, 220) : Rgb(140, 143, 149);
    DrawSpacedText(vg, cx, y, t.label, 11.5f, c, 2.2f, 0, "Saira");
    if (t.tab == selected) RoundRect(vg, cx, y + 9, w, 2, 1, kCyan());
    // Each tab begins where the measured text of the previous one ends plus 18, so changing a
    // label, its size or its spacing moves the tabs after it.
    cx += w + 18;
  }
  if (!note.empty()) DrawSpacedText(vg, x + 338, y, note, 10, kAmber(), 1.2f, 2, "Saira");
}

void DrawModeSwitch(NVGcontext* vg, const Rect& r, int mode, int hovered)
{
  RoundRect(vg, r.x, r.y, r.w, r.h, 4, Rgb(26, 28, 31));
  const float half = r.w / 2;
  const char* labels[2] = {"LUFS", "PEAK"};
  for (int i = 0; i < 2; ++i) {
    const bool on = mode == i;
    // The highlight is inset by 2 on each side: at a width of 120, PEAK is lit from 62 over 56
    // units.
    if (on) RoundRect(vg, r.x + float(i) * half + 2, r.y + 2, half - 4, r.h - 4, 3, Rgb(14, 60, 66));
    DrawSpacedText(vg, r.x + float(i) * half + half / 2, r.y + r.h / 2 + 0.5f, labels[i], 11.5f,
                   on ? kCyan() : hovered == i ? Rgb(214, 216, 220) : Rgb(140, 143, 149), 1.6f, 1, "Saira");
  }
}

Rect AboutCard(float W, float H)
{
  // Leaves a margin of 12 on each side until the card reaches 560: a window 500 wide gives 476,
  // one 900 wide gives 560 starting at 170.
  const float cw = std::min(W - 24, 560.0f);
  // The height is fixed, so a low window keeps the card 4 from the top instead of moving it above
  // the edge: 600 gives 96, while 400 would give -4 and is held at 4.
  return {std::round((W - cw) / 2), std::round(std::max((H - 408) / 2, 4.0f)), cw, 408};
}

Rect AboutLinkRect(float W, float H)
{
  // Derived from the card, so the clickable area follows it when the window changes size.
  const Rect card = AboutCard(W, H);
  return {card.x + 26, card.y + 112, 260, 22};
}

void DrawAboutPage(NVGcontext* vg, float W, float H, const AboutTexts& t)
{
  RoundRect(vg, 0, 0, W, H, 0, Rgb(6, 7, 9, 205));
  const Rect c = AboutCard(W, H);
  kelvara::ui::DrawCardPanel(vg, c.x, c.y, c.w, c.h);
  kelvara::ui::DrawLogoBars(vg, c.x + 26, c.y + 44, 30, Rgb(176, 179, 185), kAmber());
  DrawSpacedText(vg, c.x + 72, c.y + 38, "LEVORA", 17, Rgb(240, 241, 243), 1.6f, 0, "Michroma");
  DrawSpacedText(vg, c.x + 72, c.y + 60, "AUTOMATIC GAIN STAGING", 10.5f, Rgb(140, 143, 149), 1.6f, 0, "Saira");
  DrawSpacedText(vg, c.x + 26, c.y + 98, "Version " + t.version, 14, Rgb(214, 216, 220), 0, 0, "Saira");
  DrawSpacedText(vg, c.x + c.w - 26, c.y + 98, "Build " + t.build, 12, Rgb(140, 143, 149), 0, 2, "Saira");
  // Taken from the same function that defines the clickable area, so the drawn address and its
  // click target cannot drift apart.
  const Rect link = AboutLinkRect(W, H);
  DrawSpacedText(vg, link.x, link.y + link.h / 2, t.address, 12, kCyan(), 0.3f, 0, "Saira");
  kelvara::ui::DrawEtchedLine(vg, c.x + 20, c.x + c.w - 20, c.y + 146);
  // Entries are 30 apart with up to two lines each. Eight of them fit, the last ending at 400 of
  // the card's 408.
  for (size_t i = 0; i < t.lines.size(); ++i)
    DrawWrappedText(vg, {c.x + 26, c.y + 162 + 30.0f * float(i), c.w - 52, 28}, t.lines[i], 10.5f, Rgb(176, 179, 185),
                    2, 1.2f);
  DrawSpacedText(vg, c.x + c.w, c.y + 424, "CLICK ANYWHERE TO CLOSE", 11, Rgb(140, 143, 149), 1.6f, 2, "Saira");
}

}  // namespace levora::ui
