// The levelling bar, the control cells, the hit inspector, the overview strip, the meters and the phase window.
#include <algorithm>
#include <cmath>

#include "BrakkorEditor.h"
#include "EditorDrawing.h"
#include "LaneGeometry.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace brakkor::ui {

namespace {
// NVGcolor nests an anonymous union around its rgba array, which is why the initialiser needs
// three levels of braces.
const NVGcolor kWhite = {{{240 / 255.f, 241 / 255.f, 243 / 255.f, 1.f}}};
const NVGcolor kBleedGrey = {{{150 / 255.f, 153 / 255.f, 160 / 255.f, 1.f}}};
// Adds 3 to green and 9 to blue so the tone leans slightly cool: Grey(140) is 140, 143, 149. The
// blue channel passes 255 once v exceeds 246.
NVGcolor Grey(int v) { return Rgb(v, v + 3, v + 9); }

void Dot(NVGcontext* vg, float x, float y, float r, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgCircle(vg, x, y, r);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

// Rounds before testing the sign, so -0.004 becomes 0 and prints "0 %" without a minus. A negative
// value prints its magnitude behind a true minus sign (U+2212 in UTF-8): -0.25 gives that sign
// followed by "25 %".
std::string PercentText(float amount)
{
  const int v = int(std::lround(amount * 100));
  return v < 0 ? kelvara::ui::FormatC("\xE2\x88\x92%d %%", -v) : kelvara::ui::FormatC("%d %%", v);
}
}  // namespace

// One selected hit that is not bleed settles the answer as false. The flag makes an empty
// selection false as well, so the BLEED pill in the inspector stays unlit when nothing is
// selected.
bool SelectionAllBleed(const Snapshot& s)
{
  bool any = false;
  for (const HitPoint& p : s.points) {
    if (!p.selected) continue;
    if (!p.bleed) return false;
    any = true;
  }
  return any;
}

// Hands out a reference to one function-local object, so whoever sets the hover state and
// DrawHitInspector, which reads it, see the same values without passing them through the snapshot.
InspectorHover& SharedInspectorHover()
{
  static InspectorHover hover;
  return hover;
}

// Derived from the shared layout on each call and not stored. DrawLevellingBar right-aligns the
// value text to this box even when the frame is not drawn, so moving the box moves the number too.
Rect LevellingValueBox()
{
  const EditorLayout& l = SharedLayout();
  return {l.levellingBarTrack.Right() + 30, l.levellingBarRow.y + 5, 104, l.levellingBarRow.h - 10};
}

// Holds the badge rectangle from the latest DrawLevellingBar call. The width depends on measured
// text, which needs the drawing context, so the rectangle cannot be computed from the layout alone
// and has no meaningful value before the first draw.
Rect& LevellingScopeBadge()
{
  static Rect r;
  return r;
}

// Returns two sets of controls that share one button row and overlap: the level and hit parts
// serve the single-hit view, the selection parts the multi-hit view. A caller must pick the set by
// selectionCount, as DrawHitInspector does, or a point could match a control that is not on
// screen.
InspectorParts ComputeInspectorParts(const Snapshot& s)
{
  const Rect r = HitInspectorRect(s);
  // Buttons are 30 high, so starting 38 above the bottom leaves a margin of 8.
  const float b = r.Bottom() - 38;
  InspectorParts p;
  // The three level parts touch without gaps: 15 to 45, 45 to 159 and 159 to 189. Together they
  // span the 174 wide stepper that DrawHitInspector draws from r.x + 15, so both places must
  // change together.
  p.levelDown = {r.x + 15, b, 30, 30};
  p.levelBox = {r.x + 45, b, 114, 30};
  p.levelUp = {r.x + 159, b, 30, 30};
  p.hitBleed = {r.x + 201, b, 111, 30};
  p.hitBypass = {r.x + 321, b, 120, 30};
  p.amountBox = {r.Right() - 122, r.y + 7, 110, 34};
  p.selectionBleed = {r.x + 15, b, 111, 30};
  p.selectionReset = {r.x + 136, b, 100, 30};
  return p;
}

// Draws the bar as a two-sided control with its neutral point at position 0.5, red below and amber
// from there up. showValueBox switches just the frame around the number; the number itself is
// drawn either way. As a side effect the call refreshes LevellingScopeBadge.
void DrawLevellingBar(NVGcontext* vg, const Snapshot& s, bool hot, bool showValueBox)
{
  const EditorLayout& l = SharedLayout();
  const ControlEntry& c = s.controls[kLevelling];
  const Rect& R = l.levellingBarRow;
  const Rect& T = l.levellingBarTrack;
  const NVGcolor K = c.position < 0.5f ? kRed : kAmber;
  const float cy = R.y + R.h / 2;
  kelvara::ui::DrawInsetPanel(vg, R.x, R.y, R.w, R.h, 8);
  if (!c.secondText.empty()) StrokeRoundRect(vg, R, 8, WithAlpha(kAmber, 120 / 255.f));
  kelvara::ui::DrawGlowDot(vg, R.x + 16, cy, 3, K, true);
  Text(vg, R.x + 28, cy + 0.5f, c.caption, "Saira", 15.2f, hot ? kWhite : Grey(176), 2.6f, 0);
  FillRoundRect(vg, T, T.h / 2, Rgb(10, 11, 13));
  StrokeRoundRect(vg, T, T.h / 2, Rgb(6, 7, 9));
  // X is the knob and M the neutral centre. With a track at x 100 and 400 wide, position 0.25 puts
  // X at 200 and M at 300, so the fill covers 200 to 300.
  const float v = std::clamp(c.position, 0.0f, 1.0f);
  const float X = T.x + T.w * v, M = T.x + T.w / 2;
  if (std::fabs(X - M) > 0.5f) {
    nvgBeginPath(vg);
    // The width never drops below the track height, since the rounded ends need that much room;
    // the knob drawn later hides the excess near the centre.
    nvgRoundedRect(vg, std::min(X, M), T.y, std::max(std::fabs(X - M), T.h), T.h, T.h / 2);
    // The gradient runs to the end of the track and not to the knob, so the fill gets stronger the
    // further the knob is from the centre.
    const float end = c.position < 0.5f ? T.x : T.Right();
    nvgFillPaint(vg, nvgLinearGradient(vg, M, 0, end, 0, WithAlpha(K, 90 / 255.f), K));
    nvgFill(vg);
  }
  kelvara::ui::FillRect(vg, M - 0.5f, T.y - 4, 1, T.h + 8, Rgb(120, 123, 129));
  const float ky = T.y + T.h / 2;
  Dot(vg, X, ky, 12, WithAlpha(K, 0.18f));
  Dot(vg, X, ky, 9.5f, hot ? kWhite : Rgb(232, 234, 237));
  Dot(vg, X, ky, 3.5f, K);
  const Rect box = LevellingValueBox();
  if (showValueBox) {
    FillRoundRect(vg, box, 5, Rgb(255, 255, 255, 10));
    StrokeRoundRect(vg, box, 5, WithAlpha(K, 0.55f));
  }
  DrawGlowText(vg, box.Right() - 14, cy + 1, c.valueText, 16, K, 6, 0.3f, 2, "Rajdhani");
  // An empty secondText means the setting applies to the whole track. Otherwise the text names a
  // narrower scope, and the badge and the bar outline above take an accent colour.
  const bool whole = c.secondText.empty();
  const std::string badge = whole ? std::string("WHOLE TRACK") : c.secondText;
  // The 36 is 26 of space before the text and 10 after it. Text 180 wide would need 216 and is
  // raised to 230; text 220 wide gives 256.
  const float wb = std::max(TextWidth(vg, badge, "Saira", 12.8f, 1.56f) + 36, 230.0f);
  Rect& b = LevellingScopeBadge();
  b = {R.Right() - 10 - wb, cy - 13, wb, 26};
  FillRoundRect(vg, b, 10, whole ? Rgb(30, 32, 36) : WithAlpha(K, 0.16f));
  StrokeRoundRect(vg, b, 10, whole ? Rgb(60, 63, 68) : WithAlpha(K, 0.9f));
  kelvara::ui::DrawGlowDot(vg, b.x + 14, cy, 3, whole ? Grey(88) : K, !whole);
  Text(vg, b.x + 26, cy + 0.5f, badge, "Saira", 12.8f, whole ? Grey(140) : K, 1.56f, 0);
}

void DrawControlCells(NVGcontext* vg, const Snapshot& s, int hoveredControl)
{
  const EditorLayout& l = SharedLayout();
  // Hold at the top of its range greys out the recovery cell. The threshold is 0.999 and not 1 so
  // that a small float error in the position does not matter.
  const bool holdOff = s.controls[kHold].position >= 0.999f;
  for (size_t i = 0; i < kCellControls.size(); ++i) {
    const int c = kCellControls[i];
    const ControlEntry& e = s.controls[size_t(c)];
    const Rect& C = l.controlCells[i];
    const bool disabled = c == kRecovery && holdOff;
    const bool hovered = c == hoveredControl;
    // The accent colour follows the cell's place in the row, not the control id: the first three
    // cells are cyan, the rest amber. Reordering kCellControls therefore changes colours.
    const NVGcolor K = disabled ? Grey(88) : i < 3 ? kCyan : kAmber;
    kelvara::ui::DrawInsetPanel(vg, C.x, C.y, C.w, C.h, 6);
    if (hovered) StrokeRoundRect(vg, C, 6, WithAlpha(K, 0.5f));
    // The value is drawn first because its returned width decides how much room the caption gets.
    const float vw = Text(vg, C.Right() - 12, C.y + 16.5f, e.valueText, "Rajdhani", 20, hovered ? kWhite : K, 0.39f, 2);
    const float room = C.w - 24 - vw - 8;
    const float width = TextWidth(vg, e.caption, "Saira", 12.8f, 1.56f);
    // A caption that is too wide shrinks in proportion, from 12.8 down to a floor of 8.8. With
    // room 60 and width 80 the size is 1.6 * 6 = 9.6; with width 120 the ratio would give 6.4 and
    // the floor applies.
    const float size = width > room ? 1.6f * std::max(8 * room / width, 5.5f) : 12.8f;
    Text(vg, C.x + 12, C.y + 16.5f, e.caption, "Saira", size, hovered ? Rgb(214, 216, 220) : disabled ? Grey(88) : Grey(140),
         1.56f, 0);
    const Rect track{C.x + 12, C.Bottom() - 14, C.w - 24, 5};
    FillRoundRect(vg, track, 2.5f, Rgb(10, 11, 13));
    const float v = std::clamp(e.position, 0.0f, 1.0f);
    const float vx = track.x + track.w * v;
    if (v > 0 && !disabled) {
      float from = track.x, to = vx;
      // Centred controls fill between the middle and the knob, in whichever direction it lies. On
      // a 100 wide track, position 0.3 fills 30 to 50; a control that is not centred fills 0 to
      // 30.
      if (e.centred) {
        from = std::min(track.x + track.w / 2, vx);
        to = std::max(track.x + track.w / 2, vx);
      }
      FillRoundRect(vg, {from, track.y, std::max(to - from, 5.0f), 5}, 2.5f, WithAlpha(K, 0.75f));
    }
    Dot(vg, vx, track.y + 2.5f, 5.5f, hovered ? kWhite : disabled ? Grey(88) : Rgb(232, 234, 237));
  }
}

// The on state changes colours and the glow, never the geometry. The label starts 22 from the left
// and is not fitted to the pill, so the caller must pass a rectangle wide enough for it. The
// result is whatever Text returns.
float DrawPillToggle(NVGcontext* vg, const Rect& r, const char* label, bool on, NVGcolor colour)
{
  FillRoundRect(vg, r, r.h / 2, on ? WithAlpha(colour, 0.18f) : Rgb(30, 32, 36));
  StrokeRoundRect(vg, r, r.h / 2, on ? WithAlpha(colour, 0.9f) : Rgb(70, 73, 78));
  kelvara::ui::DrawGlowDot(vg, r.x + 10, r.y + r.h / 2, 2.6f, on ? colour : Grey(88), on);
  return Text(vg, r.x + 22, r.y + r.h / 2 + 0.5f, label, "Saira", 13.6f, on ? colour : Grey(140), 1.56f, 0);
}

// Draws one of two panels in the same rectangle: details of the focused hit when fewer than two
// are selected, or a summary with rings and a bracket for a larger selection. Button positions
// come from ComputeInspectorParts, so drawing and hit testing can share them.
void DrawHitInspector(NVGcontext* vg, const Snapshot& s)
{
  const Rect r = HitInspectorRect(s);
  // A rectangle without width means there is nothing to show. Past this point the single-hit
  // branch indexes s.points with focusIndex unchecked, so a non-empty rectangle must go with a
  // valid focus.
  if (r.w <= 0) return;
  const InspectorParts parts = ComputeInspectorParts(s);
  // Kept as a lambda because each branch first draws marks outside the panel and then needs the
  // shadow on top of them. The painted area extends past the panel by 16 at the sides, 10 above
  // and 22 below to hold the blur.
  const auto shadow = [&] {
    nvgBeginPath(vg);
    nvgRect(vg, r.x - 16, r.y - 10, r.w + 32, r.h + 32);
    nvgFillPaint(vg, nvgBoxGradient(vg, r.x, r.y + 4, r.w, r.h, 8, 14, Rgb(0, 0, 0, 160), Rgb(0, 0, 0, 0)));
    nvgFill(vg);
  };
  const float t = r.y + 24, b = r.Bottom() - 38;
  if (s.selectionCount < 2) {
    const HitPoint& m = s.points[size_t(s.focusIndex)];
    const NVGcolor K = m.bleed ? kBleedGrey : kAmber;
    // Y grows downwards, so the maximum picks the lower of the input and output marks, and 8 more
    // clears it. Marks at 200 and 240 give 248: with the panel at 300 the connector runs from 293
    // up to 248, while with the panel at 250 there is no space and it is left out.
    const float o = std::max(DbToY(s, m.levelled, true), DbToY(s, m.level, true)) + 8;
    if (o < r.y - 8) {
      Line(vg, m.x, r.y - 7, m.x, o, WithAlpha(K, 0.8f), 1.2f);
      kelvara::ui::DrawGlowDot(vg, m.x, o, 2.2f, K, true);
    }
    shadow();
    // The base of the pointer stays 14 inside the panel edges to clear the rounded corners, while
    // its tip stays on the hit. With the panel at x 100 and a hit at 105, the base spans 107 to
    // 121 and the pointer leans left.
    const float p = std::clamp(m.x, r.x + 14, r.Right() - 14);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 7);
    nvgMoveTo(vg, p - 7, r.y);
    nvgLineTo(vg, m.x, r.y - 7);
    nvgLineTo(vg, p + 7, r.y);
    nvgFillColor(vg, Rgb(30, 32, 36, 250));
    nvgFill(vg);
    StrokeRoundRect(vg, r, 7, WithAlpha(K, 0.8f), 1.2f);
    // Paints over the piece of border under the pointer, so that panel and pointer read as one
    // shape. This has to follow the border stroke and precede the two slanted sides.
    kelvara::ui::FillRect(vg, p - 6, r.y - 1, 12, 2, Rgb(30, 32, 36));
    Line(vg, p - 7, r.y, m.x, r.y - 7, WithAlpha(K, 0.8f), 1.2f);
    Line(vg, m.x, r.y - 7, p + 7, r.y, WithAlpha(K, 0.8f), 1.2f);
    Text(vg, r.x + 18, t, kelvara::ui::FormatC("HIT %d", int(s.focusOrdinal + 1)), "Saira", 16.8f, Grey(176), 2.34f, 0);
    Text(vg, r.x + 100, t, "IN", "Saira", 13.6f, Grey(140), 1.56f, 0);
    const float inW = Text(vg, r.x + 124, t + 1, FormatSignedValue(m.level, false, 1), "Rajdhani", 27.2f, kCyan, 0.39f, 0);
    // The arrow and everything up to the OUT value are placed from the measured width of the IN
    // value, so a longer number pushes them right instead of running into them.
    const float w = r.x + 124 + inW + 9;
    Line(vg, w, t + 0.5f, w + 10, t + 0.5f, Grey(140), 1.1f);
    Line(vg, w + 6.5f, t - 3, w + 10, t + 0.5f, Grey(140), 1.1f);
    Line(vg, w + 6.5f, t + 4, w + 10, t + 0.5f, Grey(140), 1.1f);
    Text(vg, w + 20, t, "OUT", "Saira", 13.6f, Grey(140), 1.56f, 0);
    Text(vg, w + 60, t + 1, FormatSignedValue(m.levelled, false, 1), "Rajdhani", 27.2f, K, 0.39f, 0);
    // A bleed hit shows HELD in place of its gain figure.
    if (m.bleed)
      Text(vg, r.Right() - 18, t + 1, "HELD", "Rajdhani", 27.2f, kBleedGrey, 0.39f, 2);
    else
      DrawGlowText(vg, r.Right() - 18, t + 1, FormatSignedValue(s.focusGainDb, true, 1) + " dB", 19, kAmber, 6, 0.3f, 2,
                   "Rajdhani");
    DrawStepper(vg, {r.x + 15, b, 174, 30}, FormatSignedValue(s.focusManualDb, true, 1) + " dB",
                s.focusManualDb != 0.0f ? kAmber : Grey(176));
    DrawPillToggle(vg, parts.hitBleed, "BLEED", m.bleed, kBleedGrey);
    DrawPillToggle(vg, parts.hitBypass, "BYPASS", m.notLevelled, kRed);
    return;
  }
  const Rect& plot = SharedLayout().lanePlot;
  const NVGcolor K = s.selectionLevelling < 0 ? kRed : kAmber;
  // Rings go round the levelled position of each selected hit and are drawn before the shadow and
  // panel, which therefore cover any ring they overlap.
  for (int i = 0; i < int(s.points.size()); ++i) {
    if (!s.points[size_t(i)].selected) continue;
    const HitMarkShape m = ComputeHitMarkShape(s, i, false);
    nvgBeginPath(vg);
    nvgCircle(vg, m.cx, m.levelledY, m.radius + 3.5f);
    nvgStrokeColor(vg, WithAlpha(kGreen, 230 / 255.f));
    nvgStrokeWidth(vg, 1.6f);
    nvgStroke(vg);
  }
  const float ly = r.y - 10;
  // The bracket is cut to the visible plot. With a plot from 100 to 900 and a selection from 40 to
  // 300, it runs from 100 to 300.
  const float x0 = std::max(plot.x, s.selectionLeftX), x1 = std::min(plot.Right(), s.selectionRightX);
  const NVGcolor bracket = WithAlpha(kAmber, 200 / 255.f);
  Line(vg, x0, ly - 6, x0, ly, bracket, 1.2f);
  Line(vg, x0, ly, x1, ly, bracket, 1.2f);
  Line(vg, x1, ly, x1, ly - 6, bracket, 1.2f);
  Line(vg, r.x + r.w / 2, r.y, r.x + r.w / 2, ly, bracket, 1.2f);
  shadow();
  FillRoundRect(vg, r, 7, Rgb(30, 32, 36, 250));
  StrokeRoundRect(vg, r, 7, bracket, 1.2f);
  Text(vg, r.x + 18, t, kelvara::ui::FormatC("%d HITS", int(s.selectionCount)), "Saira", 16.8f, Grey(176), 2.34f, 0);
  Text(vg, r.x + 130, t, s.selectionLevelling < 0 ? "EXPANSION" : "LEVELLING", "Saira", 13.6f, Grey(140), 1.56f, 0);
  const InspectorHover& hover = SharedInspectorHover();
  FillRoundRect(vg, parts.amountBox, 5, Rgb(255, 255, 255, hover.amountBoxHot ? 14 : 6));
  StrokeRoundRect(vg, parts.amountBox, 5, hover.amountBoxHot ? WithAlpha(K, 0.6f) : Rgb(255, 255, 255, 22));
  const std::string amount = PercentText(s.selectionLevelling);
  // An amount that comes from the group is shown in plain grey to set it apart from one set on the
  // selection. Hovering the box switches it to the accent colour.
  if (s.selectionLevellingIsGroup && !hover.amountBoxHot)
    Text(vg, r.Right() - 22, r.y + 25, amount, "Rajdhani", 30.4f, Grey(176), 0.39f, 2);
  else
    DrawGlowText(vg, r.Right() - 22, r.y + 25, amount, 19, K, 6, 0.3f, 2, "Rajdhani");
  DrawPillToggle(vg, parts.selectionBleed, "BLEED", SelectionAllBleed(s), kBleedGrey);
  DrawTextButton(vg, parts.selectionReset, "RESET", hover.selectionButtonHot == 2, kAmber, false);
  Text(vg, r.Right() - 18, b + 15.5f, "CLICK ELSEWHERE = WHOLE TRACK", "Saira", 12, Grey(88), 1.3f, 2);
}

// Draws the whole clip in miniature, back to front: waveform, bleed ticks, hit ticks, then the box
// marking the part in view. Tick and view positions are fractions of the inner width, which is the
// strip less 4 at each side.
void DrawOverviewStrip(NVGcontext* vg, const Snapshot& s)
{
  const EditorLayout& l = SharedLayout();
  if (!l.tall || s.insertMode) return;
  const Rect& S = l.overviewStrip;
  const float a = S.w - 8, x0 = S.x + 4, mid = S.y + S.h / 2, half = S.h / 2 - 4;
  kelvara::ui::DrawInsetPanel(vg, S.x, S.y, S.w, S.h, 6);
  // One overview value is drawn per pixel, so extra values are dropped and a short list ends
  // early. The width is raised to zero before the cast because converting a negative float to an
  // unsigned type is undefined.
  const size_t n = std::min(size_t(std::max(a, 0.0f)), s.overview.size());
  if (n > 1) {
    nvgBeginPath(vg);
    for (size_t j = 0; j < n; ++j) {
      // The square root lifts quiet passages: 0.04 reaches 0.2 of the half height and 0.25 reaches
      // 0.5. Negative input is raised to zero first, as its root would be NaN, and the result is
      // capped at full height.
      const float y = mid - std::min(std::sqrt(std::max(s.overview[j], 0.0f)), 1.0f) * half;
      j == 0 ? nvgMoveTo(vg, x0, y) : nvgLineTo(vg, x0 + float(j), y);
    }
    // Walks back along the lower edge to close the outline. The decrement sits inside the test so
    // that the unsigned index handles 0 and then stops, without being used after wrapping.
    for (size_t j = n; j-- > 0;)
      nvgLineTo(vg, x0 + float(j), mid + std::min(std::sqrt(std::max(s.overview[j], 0.0f)), 1.0f) * half);
    nvgClosePath(vg);
    nvgFillColor(vg, WithAlpha(kCyan, 90 / 255.f));
    nvgFill(vg);
  }
  // One path per tick kind: a long clip has thousands of hits.
  const auto ticks = [&](const std::vector<float>& at, float top, float h, NVGcolor c) {
    if (at.empty()) return;
    nvgBeginPath(vg);
    for (float f : at) nvgRect(vg, x0 + f * a, top, 1, h);
    nvgFillColor(vg, c);
    nvgFill(vg);
  };
  ticks(s.overviewBleed, S.Bottom() - 6, 3, Rgb(150, 153, 160, 120));
  ticks(s.overviewHits, S.Bottom() - 7, 4, WithAlpha(kAmber, 200 / 255.f));
  // A very short view in a long clip would shrink to nothing, so the box keeps a width of at least
  // 4.
  const Rect box{x0 + s.overviewViewStart * a, S.y + 2, std::max((s.overviewViewEnd - s.overviewViewStart) * a, 4.0f),
                 S.h - 4};
  FillRoundRect(vg, box, 3, Rgb(255, 255, 255, 18));
  StrokeRoundRect(vg, box, 3, Rgb(220, 222, 226, 160));
}

void DrawMeterBlock(NVGcontext* vg, float inputDb, float outputDb, bool inputClipped, bool outputClipped)
{
  const Rect& B = SharedLayout().meterBlock;
  // The bar leaves 44 on the left for the label and 24 on the right for the clip light.
  const float b = B.x + 44, c = B.w - 68;
  kelvara::ui::DrawInsetPanel(vg, B.x, B.y, B.w, B.h, 6);
  for (int k = 0; k < 2; ++k) {
    const float y = B.y + (k == 0 ? 0.32f : 0.68f) * B.h;
    const NVGcolor colour = k == 0 ? kCyan : kAmber;
    const float level = k == 0 ? inputDb : outputDb;
    const bool clipped = k == 0 ? inputClipped : outputClipped;
    Text(vg, B.x + 10, y + 0.5f, k == 0 ? "IN" : "OUT", "Saira", 11.2f, Grey(140), 1.3f, 0);
    FillRoundRect(vg, {b, y - 4.5f, c, 9}, 2, Rgb(10, 11, 13));
    // Maps 0 dB to a full bar and kMeterFloorDb to an empty one; with a floor of -48, for example,
    // -12 dB fills 0.75. Silence can arrive as minus infinity, so a non-finite level shows an
    // empty bar.
    const float m = std::isfinite(level) ? std::clamp(1 - level / kMeterFloorDb, 0.0f, 1.0f) : 0.0f;
    if (m > 0) {
      nvgBeginPath(vg);
      nvgRect(vg, b + 1, y - 3.5f, (c - 2) * m, 7);
      // The gradient spans the whole bar, not the filled part, so a colour keeps its place as the
      // level moves. Above -3 dB the far end turns red.
      nvgFillPaint(vg, nvgLinearGradient(vg, b, 0, b + c, 0, WithAlpha(colour, 150 / 255.f), level > -3 ? kRed : colour));
      nvgFill(vg);
    }
    for (float db : {-12.0f, -24.0f, -36.0f})
      kelvara::ui::FillRect(vg, b + (1 - db / kMeterFloorDb) * c, y - 5.5f, 1, 11, Rgb(70, 73, 78, 160));
    const Rect light{B.Right() - 17, y - 4, 8, 8};
    if (clipped) {
      FillRoundRect(vg, light, 1.5f, kRed);
      nvgBeginPath(vg);
      nvgCircle(vg, B.Right() - 13, y, 6);
      nvgFillPaint(vg, nvgRadialGradient(vg, B.Right() - 13, y, 1, 6, WithAlpha(kRed, 0.45f), WithAlpha(kRed, 0)));
      nvgFill(vg);
      Dot(vg, B.Right() - 13, y, 2, kRed);
    } else {
      FillRoundRect(vg, light, 1.5f, Rgb(40, 42, 46));
    }
  }
}

// Single source of the window's geometry for both DrawPhaseWindow and PhaseWindowRowAt. Rows
// shrink from 26 to 17 as tracks are added; after that the height is capped and later rows are
// left out. With the lane bottom at 600, 10 rows get 26 each and a height of 366, while 40 rows
// get 17 each, the height stops at 518 and 24 of them fit.
PhaseWindowLayout ComputePhaseWindowLayout(const Snapshot& s)
{
  const EditorLayout& l = SharedLayout();
  const Rect& lane = l.laneRect;
  // Counting at least one row avoids a division by zero when there are no tracks.
  const float n = float(std::max<size_t>(1, s.rows.size()));
  // The window starts at y 74, so taking off 82 leaves a gap of 8 above the lane's bottom edge.
  const float avail = lane.Bottom() - 82;
  PhaseWindowLayout w;
  w.rowHeight = std::clamp((avail - 106) / n, 17.0f, 26.0f);
  // Lines up the window's right edge with the phase button, then keeps 8 clear of the lane's
  // sides. The right-hand limit is applied last and wins if the lane is too narrow for both.
  float x = std::max(l.phaseButton.Right() - 720, lane.x + 8);
  x = std::min(x, lane.Right() - 728);
  w.window = {x, 74, 720, std::min(avail, n * w.rowHeight + 106)};
  w.closeBox = {x + 686, 82, 26, 26};
  w.firstRowY = 126;
  w.onColumnX = x + 598;
  w.spectralColumnX = x + 666;
  w.correctionButton = {x + 16, w.window.Bottom() - 42, 130, 30};
  w.measureButton = {x + 156, w.window.Bottom() - 42, 150, 30};
  return w;
}

// Returns the row index under the point, or -1 for the header, the footer or outside. Horizontally
// the whole window counts, so a caller has to tell the columns apart itself.
int PhaseWindowRowAt(const Snapshot& s, float x, float y)
{
  const PhaseWindowLayout w = ComputePhaseWindowLayout(s);
  // The check against firstRowY is needed because truncation goes towards zero: a point just above
  // the list would otherwise come out as row 0.
  if (!w.window.Contains(x, y) || y < w.firstRowY) return -1;
  const int r = int(std::trunc((y - w.firstRowY) / w.rowHeight));
  if (r < 0 || r >= int(s.rows.size())) return -1;
  // Same fit test as the one that ends the row loop in DrawPhaseWindow. They must stay equal, or a
  // click could reach a row that was not drawn.
  return w.firstRowY + float(r + 1) * w.rowHeight <= w.correctionButton.y - 6 ? r : -1;
}

void DrawPhaseWindow(NVGcontext* vg, const Snapshot& s, int hotRow)
{
  if (!s.phaseMenuOpen || s.insertMode) return;
  const PhaseWindowLayout L = ComputePhaseWindowLayout(s);
  const Rect& W = L.window;
  const float x = W.x, y = W.y;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x - 10, y - 6, W.w + 20, W.h + 22, 14);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 4, W.w, W.h, 10, 18, Rgb(0, 0, 0, 150), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
  FillRoundRect(vg, W, 10, Rgb(22, 24, 28, 248));
  StrokeRoundRect(vg, W, 10, WithAlpha(kCyan, 150 / 255.f));
  Text(vg, x + 16, y + 21, "PHASE", "Saira", 19.2f, kCyan, 2.6f, 0);
  // phaseState is 0 before any measurement, 1 while one runs and 2 once there is a result.
  if (s.phaseState == 1)
    Text(vg, x + 100, y + 21, "MEASURING ...", "Saira", 15.2f, kAmber, 2.08f, 0);
  else
    Text(vg, x + 100, y + 21,
         s.phaseState == 0 ? "NOT MEASURED YET" : s.phaseCorrectionEnabled ? "CORRECTION ON" : "CORRECTION OFF", "Saira",
         15.2f, Grey(140), 2.08f, 0);
  const float ccx = L.closeBox.x + 13, ccy = L.closeBox.y + 13;
  Line(vg, ccx - 5, ccy - 5, ccx + 5, ccy + 5, Grey(176), 1.5f);
  Line(vg, ccx - 5, ccy + 5, ccx + 5, ccy - 5, Grey(176), 1.5f);
  const float hy = y + 42;
  Text(vg, x + 16, hy, "TRACK", "Saira", 13.6f, Grey(88), 2.08f, 0);
  Text(vg, x + 210, hy, "ROLE", "Saira", 13.6f, Grey(88), 2.08f, 0);
  Text(vg, x + 312, hy, "SHIFT  SAMPLES  (MS)", "Saira", 13.6f, Grey(88), 2.08f, 0);
  Text(vg, x + 470, hy, "\xC3\x98", "Saira", 14.4f, Grey(88), 0, 1);
  Text(vg, x + 534, hy, "MEASUREMENT", "Saira", 12.8f, Grey(88), 1.04f, 1);
  Text(vg, L.onColumnX, hy, "ON", "Saira", 13.6f, Grey(88), 2.08f, 1);
  Text(vg, L.spectralColumnX, hy, "SPECTRAL", "Saira", 13.6f, Grey(88), 1.56f, 1);
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const float t = L.firstRowY + float(i) * L.rowHeight;
    if (t + L.rowHeight > L.correctionButton.y - 6) break;
    const TrackRow& row = s.rows[i];
    const float mid = t + L.rowHeight / 2;
    if (int(i) == hotRow || row.selected)
      FillRoundRect(vg, {x + 8, t + 2, W.w - 16, L.rowHeight - 4}, 5,
                    row.selected ? WithAlpha(kCyan, 22 / 255.f) : Rgb(40, 42, 46));
    if (row.group > 0) {
      FillRoundRect(vg, {x + 16, mid - 7, 14, 14}, 3, WithAlpha(GroupColour(row.group), 150 / 255.f));
      Text(vg, x + 23, mid + 0.5f, GroupLabel(row.group), "Saira", 13.6f, kWhite, 0, 1);
    }
    Text(vg, x + 38, mid + 0.5f, row.name, "Saira", 16.8f, row.selected ? kWhite : Rgb(214, 216, 220), 0.78f, 0);
    // The row's status counts only when a result exists. In other states it is treated as 0, so
    // the row shows a dash and leftover values from an earlier run stay hidden.
    const int role = s.phaseState == 2 ? row.phaseStatus : 0;
    if (role <= 0) {
      Text(vg, x + 210, mid + 0.5f, "\xE2\x80\x94", "Saira", 15.2f, Grey(140), 1.82f, 0);
      continue;
    }
    if (role == 1) {
      Text(vg, x + 210, mid + 0.5f, "NOT IN KIT", "Saira", 15.2f, Grey(140), 1.82f, 0);
      Text(vg, x + 312, mid + 0.5f, "NO BLEED WITH THE KIT \xC2\xB7 LEFT AS IT IS", "Saira", 13.6f, Grey(88), 1.56f, 0);
      continue;
    }
    // Statuses 0 and 1 have already left the loop body, so 2 is the key track and anything higher
    // is shown as aligned.
    Text(vg, x + 210, mid + 0.5f, role == 2 ? "KEY" : "ALIGNED", "Saira", 15.2f, kCyan, 1.82f, 0);
    // An advance below 0.05 samples would round to 0.0, so it prints a plain "0" without a sign.
    // Others get a minus because the track is read earlier: 12.34 samples and 0.257 ms show as
    // 12.3 and 0.26, both with the minus.
    const std::string shift = role == 2 || row.advanceSamples < 0.05f
                                  ? std::string("0")
                                  : kelvara::ui::FormatC("\xE2\x88\x92%.1f  (\xE2\x88\x92%.2f MS)",
                                                         double(row.advanceSamples), double(row.advanceMs));
    // The shift is bright only when both the overall correction and this row are on; otherwise it
    // stays readable but dimmed.
    Text(vg, x + 312, mid + 0.5f, shift, "Rajdhani", 17.6f,
         s.phaseCorrectionEnabled && row.enabled ? kWhite : Grey(88), 0.39f, 0);
    if (row.invertPolarity) Text(vg, x + 470, mid + 0.5f, "\xC3\x98", "Saira", 19.2f, kAmber, 0, 1);
    Dot(vg, x + 534, mid, 4, row.light >= 2 ? Rgb(80, 220, 120) : row.light == 1 ? Rgb(236, 196, 64) : Rgb(255, 110, 90));
    DrawSmallSwitch(vg, L.onColumnX, mid, row.enabled, true);
    // Tracks without bands get a dash in place of the switch. The spectral switch also receives
    // row.enabled, where the ON switch gets a constant true, as it depends on the row being on.
    if (row.hasBands)
      DrawSmallSwitch(vg, L.spectralColumnX, mid, row.spectral, row.enabled);
    else
      Text(vg, L.spectralColumnX, mid, "\xE2\x80\x94", "Saira", 14.4f, Grey(88), 0, 1);
  }
  // The label follows the setting alone, but the button lights up only when a finished measurement
  // exists for the correction to use.
  DrawPillButton(vg, L.correctionButton, s.phaseCorrectionEnabled ? "CORRECTION ON" : "CORRECTION OFF",
                 s.phaseCorrectionEnabled && s.phaseState == 2, s.phaseState == 2);
  const Rect& m = L.measureButton;
  FillRoundRect(vg, m, 6, Rgb(30, 32, 36));
  StrokeRoundRect(vg, m, 6, Rgb(70, 73, 78));
  // While measuring, the label turns into a progress figure, clamped so that it stays between 0
  // and 100: 0.426 shows 43%.
  if (s.phaseState == 1)
    Text(vg, m.x + m.w / 2, m.y + m.h / 2 + 0.5f,
         kelvara::ui::FormatC("MEASURING %d%%", int(std::lround(100 * std::clamp(s.phaseProgress, 0.f, 1.f)))), "Saira",
         16, Grey(88), 2.08f, 1);
  else
    Text(vg, m.x + m.w / 2, m.y + m.h / 2 + 0.5f, s.phaseState == 2 ? "MEASURE AGAIN" : "MEASURE", "Saira", 16,
         Rgb(214, 216, 220), 2.08f, 1);
  Text(vg, x + W.w - 16, L.correctionButton.y + 15.5f, "LATER TRACKS ARE READ EARLIER  \xC2\xB7  NO LATENCY", "Saira",
       12.8f, Grey(88), 1.56f, 2);
}

}  // namespace brakkor::ui
