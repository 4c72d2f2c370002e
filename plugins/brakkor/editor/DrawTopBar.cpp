// The frame and header, the top bar's selectors and buttons, their drop-down menus, the settings menu and the
// about page.
#include <algorithm>
#include <cmath>

#include "EditorDrawing.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace brakkor::ui {

namespace {
// The inner braces reach the rgba array inside NVGcolor's union, so this off-white is a plain
// constant that needs no NanoVG call at start-up.
const NVGcolor kWhite = {{{240 / 255.f, 241 / 255.f, 243 / 255.f, 1.f}}};

NVGcolor Grey(int v) { return Rgb(v, v + 3, v + 9); }  // the 88/140/176 greys: 88,91,97 · 140,143,149 · 176,179,185

// Strokes an open line through three points with the middle one as the tip, so the caller picks
// the direction: a middle point with a larger y points down, a smaller one points up.
void Chevron(NVGcontext* vg, float x0, float y0, float x1, float y1, float x2, float y2, NVGcolor c, float width)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y0);
  nvgLineTo(vg, x1, y1);
  nvgLineTo(vg, x2, y2);
  nvgStrokeColor(vg, c);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

// The switch of a menu row: track and, unless disabled, a knob at the end that shows its state.
void RowSwitch(NVGcontext* vg, const Rect& q, bool on, bool disabled, NVGcolor colour)
{
  const float mq = q.y + q.h / 2;
  // The track is 36 wide and starts 44 left of the row's right edge, which leaves a margin of 8.
  // In a row ending at x = 292 it runs from 248 to 284.
  const Rect track{q.Right() - 44, mq - 8, 36, 16};
  FillRoundRect(vg, track, 8, on ? WithAlpha(colour, 150 / 255.f) : Rgb(34, 36, 40));
  StrokeRoundRect(vg, track, 8, disabled ? Rgb(48, 50, 54) : on ? colour : Rgb(80, 84, 90));
  // A disabled row keeps its dim track but gets no knob, so it shows neither state.
  if (disabled) return;
  nvgBeginPath(vg);
  nvgCircle(vg, on ? track.Right() - 8 : track.x + 8, mq, 5.5f);
  nvgFillColor(vg, on ? kWhite : Rgb(150, 154, 160));
  nvgFill(vg);
}

// One row of the bypass or solo menu.
void MenuRow(NVGcontext* vg, const Rect& q, const char* word, const std::string& detail, bool on, bool disabled,
             bool hot, bool current, NVGcolor colour)
{
  const float mq = q.y + q.h / 2;
  // A disabled row does not light up under the pointer, in line with the press code, which ignores
  // the GROUP row when there is no group.
  if (hot && !disabled) FillRoundRect(vg, q, 5, Rgb(255, 255, 255, 12));
  // The thin bar at the left edge marks the scope that the button itself acts on. It is separate
  // from the switch, since a row can be on without being the current scope.
  if (current) kelvara::ui::FillRect(vg, q.x, q.y + 6, 2, q.h - 12, kWhite);
  Text(vg, q.x + 12, mq + 0.5f, word, "Saira", 16, disabled ? Grey(88) : on ? colour : kWhite, 2.08f, 0);
  Text(vg, q.x + 74, mq + 0.5f, detail, "Saira", 14.4f, disabled ? Grey(88) : Grey(140), 0.78f, 0);
  RowSwitch(vg, q, on, disabled, colour);
}

// The panel hangs 6 below its button and is aligned to the button's right edge.
// EditorControl::PressMain repeats the 300 width, the 6 gap and the heights 84 and 136 for its own
// hit test, so a change here must be made there too.
Rect MenuPanel(const Rect& button, float height) { return {button.Right() - 300, button.Bottom() + 6, 300, height}; }
// Rows are 30 high at a pitch of 34, which leaves a gap of 4 that belongs to no row. Row 2 starts
// 8 + 68 = 76 below the panel's top, and the width of 284 is the panel's 300 less 8 at both sides.
Rect MenuRowRect(const Rect& panel, int i) { return {panel.x + 8, panel.y + 8 + 34.0f * float(i), 284, 30}; }

std::string GroupDetail(const Snapshot& s)
{
  // An id of zero or below means no group. The clamp keeps the letter within A to H whatever the
  // id is: 3 gives 'C', 12 gives 'H'.
  if (s.groupId <= 0) return "NO GROUP";
  return kelvara::ui::FormatC("GROUP %c  \xC2\xB7  %d TRACKS", char('A' + std::clamp(s.groupId, 1, 8) - 1),
                              int(s.memberCount));
}
}  // namespace

void DrawFrame(NVGcontext* vg)
{
  const EditorLayout& l = SharedLayout();
  const float W = l.width, H = l.height;
  // The background covers the whole editor first, so the soft shadow below blends onto a known
  // colour.
  kelvara::ui::FillRect(vg, 0, 0, W, H, Rgb(17, 19, 23));
  const Rect& f = l.frameRect;
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, W, H);
  // The shadow is the frame's box moved 6 down and blurred over 22. It has to come before the
  // body, which then covers its middle and leaves just the outer fringe visible.
  nvgFillPaint(vg, nvgBoxGradient(vg, f.x, f.y + 6, f.w, f.h, 10, 22, Rgb(0, 0, 0, 150), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, f.x, f.y, f.w, f.h, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, f.y, 0, f.Bottom(), Rgb(45, 47, 51), Rgb(35, 37, 40)));
  nvgFill(vg);
  StrokeRoundRect(vg, f, 10, Rgb(62, 65, 70));
  kelvara::ui::DrawLogoBars(vg, 26, 38, 26, kWhite, kAmber);
  // Equals 26 + 26 * 79 / 64 + 14: the logo's x, its size times the ratio that the about page also
  // uses, and a gap. Changing the logo's size in the call above means working this out again.
  const float wordsX = 72.09375f;
  if (l.wideHeader) {
    const float w = Text(vg, wordsX, 38.5f, "BRAK", "Michroma", 20.8f, kWhite, 2.86f, 0);
    Text(vg, wordsX + w + 10, 38.5f, "KOR", "Michroma", 20.8f, kAmber, 2.86f, 0);
  } else {
    // In the narrow header the two words are stacked, and BRAK gets the letter spacing that makes
    // it as wide as KOR. The spacing is found by bisection, because the width comes from measuring
    // the text.
    const float kor = TextWidth(vg, "KOR", "Michroma", 13.6f, 2.6f);
    float lo = 0, hi = 30;
    // Eighteen halvings shrink the range of 30 to about 0.0001. The search relies on the text
    // growing wider with its spacing; lo stays at a value where BRAK is still narrower than KOR,
    // or at 0 if none was found.
    for (int i = 0; i < 18; ++i) {
      const float mid = (lo + hi) / 2;
      if (kor > TextWidth(vg, "BRAK", "Michroma", 13.6f, 1.3f * mid))
        lo = mid;
      else
        hi = mid;
    }
    Text(vg, wordsX, 46, "KOR", "Michroma", 13.6f, kAmber, 2.6f, 0);
    Text(vg, wordsX, 31, "BRAK", "Michroma", 13.6f, kWhite, 1.3f * lo, 0);
  }
  // A dark line directly above a light one reads as a groove between header and content.
  kelvara::ui::FillRect(vg, 9, 68, W - 18, 1, Rgb(22, 23, 26));
  kelvara::ui::FillRect(vg, 9, 69, W - 18, 1, Rgb(52, 54, 58));
}

void DrawSegmentedSelector(NVGcontext* vg, const Rect& r, const char* const* labels, int count, int selected,
                           int hovered, float size, NVGcolor accent)
{
  FillRoundRect(vg, r, 6, Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 6, Rgb(64, 67, 72));
  // Leaves the empty frame standing and avoids dividing by zero below.
  if (count < 1) return;
  const float s = r.w / float(count);
  for (int i = 0; i < count; ++i) {
    // The fill is inset by 2.5 on each side of its share. With a width of 250 and 5 labels the
    // segments start 50 apart and are drawn 45 wide; the click test in EditorControl divides the
    // full width, so the gaps react as well.
    const Rect seg{r.x + float(i) * s + 2.5f, r.y + 2.5f, s - 5, r.h - 5};
    // Selection outranks hover, so pointing at the chosen segment does not change it. An index of
    // -1 matches no segment and is how a caller says that nothing is hovered.
    if (i == selected) {
      // A darkened accent at full opacity instead of a transparent one, so the frame's fill does
      // not show through.
      const NVGcolor fill = nvgRGBAf(accent.r * 0.22f, accent.g * 0.26f, accent.b * 0.27f, 1.0f);
      FillRoundRect(vg, seg, 4, fill);
      StrokeRoundRect(vg, seg, 4, WithAlpha(accent, 0.8f));
    } else if (i == hovered) {
      FillRoundRect(vg, seg, 4, Rgb(40, 42, 46));
    }
    Text(vg, seg.x + seg.w / 2, seg.y + seg.h / 2 + 0.5f, labels[i], "Saira", 1.6f * size,
         i == selected ? accent : Grey(176), 2.08f, 1);
  }
}

// Draws nine equal segments, where index 0 is NONE and 1 to 8 are the groups, the same numbers
// that PressMain passes to SetTrackGroup. Returns the width of one segment including its gap.
float DrawGroupSelector(NVGcontext* vg, const Rect& r, int selectedGroup, int hoveredGroup, float labelSize)
{
  FillRoundRect(vg, r, 6, Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 6, Rgb(64, 67, 72));
  const float S = r.w / 9;
  for (int i = 0; i < 9; ++i) {
    const Rect seg{r.x + float(i) * S + 2.5f, r.y + 2.5f, S - 5, r.h - 5};
    const NVGcolor c = GroupColour(i);
    const bool selected = i == selectedGroup;
    if (selected) {
      // NONE is tinted at half the strength of a real group, 60 against 120 of 255.
      FillRoundRect(vg, seg, 4, WithAlpha(c, (i == 0 ? 60 : 120) / 255.f));
      StrokeRoundRect(vg, seg, 4, WithAlpha(c, 230 / 255.f));
    } else {
      if (i == hoveredGroup) FillRoundRect(vg, seg, 4, Rgb(40, 42, 46));
      // A group that is not selected still shows its colour as a short underline. NONE has none.
      if (i > 0) kelvara::ui::FillRect(vg, seg.x + seg.w / 2 - 6, seg.Bottom() - 4, 12, 2, WithAlpha(c, 170 / 255.f));
    }
    const float cy = seg.y + seg.h / 2 + 0.5f;
    if (i == 0)
      Text(vg, seg.x + seg.w / 2, cy, "NONE", "Saira", 0.85f * 1.6f * labelSize, selected ? kWhite : Grey(176), 0.78f, 1);
    else
      Text(vg, seg.x + seg.w / 2, cy, GroupLabel(i), "Saira", 1.6f * labelSize, selected ? kWhite : c, 2.08f, 1);
  }
  return S;
}

// Draws a circular arrow and, if there is room for one, a label beside it. A null or empty label
// is allowed and moves the icon to the middle of the button; the compact top bar uses this by
// passing an empty string.
void DrawAnalyseButton(NVGcontext* vg, const Rect& r, const char* label, bool hot, NVGcolor accent)
{
  FillRoundRect(vg, r, 6, hot ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, 6, hot ? WithAlpha(accent, 0.85f) : Rgb(64, 67, 72));
  const bool labelled = label && *label;
  const float cx = labelled ? r.x + 18 : r.x + r.w / 2, cy = r.y + r.h / 2;
  nvgBeginPath(vg);
  // Angles are in radians and y grows downwards, so the arc runs clockwise from 0.6 to 5.6 and
  // leaves its opening at the right.
  nvgArc(vg, cx, cy, 6, 0.6f, 5.6f, NVG_CW);
  nvgStrokeColor(vg, accent);
  nvgStrokeWidth(vg, 1.6f);
  nvgStroke(vg);
  // The arrow head sits on the arc's end: 5.6 radians at radius 6 is about 4.7 right of the centre
  // and 3.8 above it. Change the end angle in both places.
  const float ax = cx + 6 * std::cos(5.6f), ay = cy + 6 * std::sin(5.6f);
  nvgBeginPath(vg);
  nvgMoveTo(vg, ax + 3.5f, ay - 1);
  nvgLineTo(vg, ax - 0.5f, ay - 3.5f);
  nvgLineTo(vg, ax - 0.5f, ay + 1.5f);
  nvgClosePath(vg);
  nvgFillColor(vg, accent);
  nvgFill(vg);
  if (labelled) Text(vg, r.x + 32, cy, label, "Saira", 19.2f, Grey(176), 2.34f, 0);
}

void DrawBypassButton(NVGcontext* vg, const Rect& r, const Snapshot& s, bool hot, bool chevronHot)
{
  const bool live = s.insertMode;
  // In insert mode there is no choice of scope and the group flag alone decides. Otherwise the
  // flag of the chosen scope does: 0 is the track, 2 is all, and other values are read as the
  // group.
  const bool on = live ? s.groupBypass
                       : (s.bypassScope == 0 ? s.trackBypass : s.bypassScope == 2 ? s.bypassAll : s.groupBypass);
  // Turns the icon red when a scope other than the shown one is bypassed. With TRACK chosen and
  // ALL switched on, the pill stays grey but its icon is red, so the user can see that something
  // is bypassed.
  const bool any = s.groupBypass || s.trackBypass || s.bypassAll;
  const float cy = r.y + r.h / 2;
  FillRoundRect(vg, r, r.h / 2, on ? WithAlpha(kRed, 46 / 255.f) : hot ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, r.h / 2, on ? WithAlpha(kRed, 230 / 255.f) : hot ? Rgb(120, 123, 129) : Rgb(64, 67, 72));
  const NVGcolor icon = on || any ? kRed : hot ? Rgb(214, 216, 220) : Grey(140);
  nvgLineCap(vg, NVG_ROUND);
  nvgBeginPath(vg);
  // The arc leaves a gap centred on the top, where the short vertical line below completes the
  // power symbol.
  nvgArc(vg, r.x + 15, cy + 0.5f, 5, -1.15f, 4.29f, NVG_CW);
  nvgStrokeColor(vg, icon);
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  Line(vg, r.x + 15, cy - 6, r.x + 15, cy - 0.5f, icon, 1.5f);
  // The line cap is context state, so it is put back for the strokes that follow in this frame.
  nvgLineCap(vg, NVG_BUTT);
  // The compact top bar has no room for both words and keeps the scope. In insert mode no scope is
  // drawn, so the word stays.
  if (live || !SharedLayout().compactTopBar)
    Text(vg, r.x + 28, cy, "BYPASS", "Saira", 16.8f, on ? kRed : hot ? Rgb(214, 216, 220) : Grey(176), 2.34f, 0);
  if (live) return;
  static const char* const words[] = {"TRACK", "GROUP", "ALL"};
  Text(vg, r.Right() - 30, cy, words[std::clamp(s.bypassScope, 0, 2)], "Saira", 12.8f,
       on ? WithAlpha(kRed, 230 / 255.f) : Grey(140), 1.56f, 2);
  // The divider starts the chevron's zone. EditorControl uses the same 24 to tell a press that
  // opens the menu from one that toggles bypass. The extra 0.5 puts the one-pixel stroke on a
  // pixel's centre.
  Line(vg, r.Right() - 24 + 0.5f, r.y + 7, r.Right() - 24 + 0.5f, r.Bottom() - 7, Rgb(64, 67, 72), 1);
  Chevron(vg, r.Right() - 16, cy - 2, r.Right() - 12, cy + 2, r.Right() - 8, cy - 2,
          chevronHot || s.bypassMenuOpen ? kWhite : Grey(140), 1.5f);
}

// Returns the row under the point, or -1 in the gaps and outside. It does not look at whether the
// menu is open, so callers check that first.
int BypassMenuRowAt(float x, float y)
{
  const Rect& b = SharedLayout().bypassButton;
  for (int i = 0; i < 3; ++i) {
    // The same geometry as MenuRowRect written out: 6 below the button plus 8 inside the panel
    // gives 14, then 34 per row.
    const float top = b.Bottom() + 14 + 34.0f * float(i);
    if (x >= b.Right() - 292 && x < b.Right() - 8 && y >= top && y < top + 30) return i;
  }
  return -1;
}

void DrawBypassMenu(NVGcontext* vg, const Snapshot& s, int hotRow)
{
  if (!s.bypassMenuOpen || s.insertMode) return;
  const Rect p = MenuPanel(SharedLayout().bypassButton, 136);
  FillRoundRect(vg, p, 8, Rgb(16, 18, 21, 248));
  StrokeRoundRect(vg, p, 8, Rgb(80, 84, 90));
  // The three arrays share one order, track, group, all, which is also the numbering of
  // bypassScope and of BypassMenuRowAt.
  const std::string details[3] = {s.trackName, GroupDetail(s),
                                  kelvara::ui::FormatC("%d BRAKKOR TRACKS", int(s.trackCount))};
  const bool on[3] = {s.trackBypass, s.groupBypass, s.bypassAll};
  static const char* const words[] = {"TRACK", "GROUP", "ALL"};
  for (int i = 0; i < 3; ++i)
    MenuRow(vg, MenuRowRect(p, i), words[i], details[i], on[i], i == 1 && s.groupId <= 0, i == hotRow,
            i == s.bypassScope, kRed);
  // The rows take up 8 + 3 * 34 = 110 of the panel's 136, which leaves the rest for this note.
  Text(vg, p.x + 16, p.y + 123, "A ROW SWITCHES IT AND BECOMES THE BUTTON'S SCOPE", "Saira", 12, Grey(88), 1.3f, 0);
}

void DrawSoloButton(NVGcontext* vg, const Rect& r, const Snapshot& s, bool hot, bool chevronHot)
{
  const bool on = s.soloHere;
  const float mid = r.y + r.h / 2;
  FillRoundRect(vg, r, r.h / 2, on ? WithAlpha(kYellow, 46 / 255.f) : hot ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  StrokeRoundRect(vg, r, r.h / 2, on ? WithAlpha(kYellow, 230 / 255.f) : hot ? Rgb(120, 123, 129) : Rgb(64, 67, 72));
  const NVGcolor icon = on ? kYellow : hot ? Rgb(214, 216, 220) : Grey(140);
  const Rect box{r.x + 9, mid - 8, 16, 16};
  if (on) FillRoundRect(vg, box, 3, kYellow);
  StrokeRoundRect(vg, box, 3, icon, 1.2f);
  Text(vg, r.x + 17, mid + 0.5f, "S", "Saira", 16, on ? Rgb(20, 22, 25) : icon, 0, 1);
  if (!SharedLayout().compactTopBar)
    Text(vg, r.x + 33, mid + 0.5f, "SOLO", "Saira", 16.8f, on ? kYellow : hot ? Rgb(214, 216, 220) : Grey(176), 2.34f, 0);
  // Any scope other than 0 is shown as GROUP, so no clamp is needed here.
  Text(vg, r.Right() - 30, mid + 0.5f, s.soloScope != 0 ? "GROUP" : "TRACK", "Saira", 12.8f,
       on ? WithAlpha(kYellow, 230 / 255.f) : Grey(140), 1.56f, 2);
  const float X = r.Right() - 24;
  Line(vg, X + 0.5f, r.y + 7, X + 0.5f, r.Bottom() - 7, Rgb(64, 67, 72), 1);
  Chevron(vg, X + 8, mid - 2, X + 12, mid + 2, X + 16, mid - 2, chevronHot || s.soloMenuOpen ? kWhite : Grey(140), 1.5f);
}

int SoloMenuRowAt(float x, float y)
{
  // The height of 84 is two rows at a pitch of 34 plus 8 above and below. DrawSoloMenu has to use
  // the same value for the drawn rows to match this test.
  const Rect p = MenuPanel(SharedLayout().soloButton, 84);
  for (int i = 0; i < 2; ++i)
    if (MenuRowRect(p, i).Contains(x, y)) return i;
  return -1;
}

void DrawSoloMenu(NVGcontext* vg, const Snapshot& s, int hotRow)
{
  if (!s.soloMenuOpen || s.insertMode) return;
  const Rect p = MenuPanel(SharedLayout().soloButton, 84);
  FillRoundRect(vg, p, 8, Rgb(16, 18, 21, 248));
  StrokeRoundRect(vg, p, 8, Rgb(80, 84, 90));
  // Without a group there is no solo inside a group to report, so the row falls back to the
  // general solo flag of this track.
  const bool on0 = s.trackSoloedInGroup || (s.groupId <= 0 && s.soloHere);
  MenuRow(vg, MenuRowRect(p, 0), "TRACK", s.trackName, on0, false, hotRow == 0, s.soloScope == 0, kYellow);
  MenuRow(vg, MenuRowRect(p, 1), "GROUP", GroupDetail(s), s.groupSoloed, s.groupId <= 0, hotRow == 1,
          s.soloScope == 1, kYellow);
}

void DrawPhaseButton(NVGcontext* vg, const Rect& r, int phaseState, float progress, bool correction, bool hovered,
                     bool chevronHot, bool windowOpen)
{
  // State 1 is a running measurement and state 2 a finished one. The button lights up in cyan only
  // when a result exists and the correction is switched on.
  const bool active = phaseState == 2 && correction, measuring = phaseState == 1;
  const float mid = r.y + r.h / 2;
  FillRoundRect(vg, r, 6, active ? WithAlpha(kCyan, 40 / 255.f) : hovered ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  if (measuring) {
    nvgSave(vg);
    // The progress bar is the full rounded button clipped to a part of its width, so its left
    // corners stay round. At 0.4 on a button 100 wide, 40 are filled. Save and restore keep the
    // clip from cutting off what is drawn next.
    nvgScissor(vg, r.x, r.y, std::clamp(progress, 0.0f, 1.0f) * r.w, r.h);
    FillRoundRect(vg, r, 6, WithAlpha(kAmber, 60 / 255.f));
    nvgRestore(vg);
  }
  StrokeRoundRect(vg, r, 6,
                  active      ? WithAlpha(kCyan, 220 / 255.f)
                  : measuring ? WithAlpha(kAmber, 200 / 255.f)
                  : hovered   ? Rgb(120, 123, 129)
                              : Rgb(64, 67, 72));
  const NVGcolor wave = measuring ? kAmber : active ? kCyan : Grey(140);
  for (int k = 0; k < 2; ++k) {
    // Two sine waves stand for two tracks. Until state 2 is reached the second lags by 3 of 18
    // steps, a sixth of a period; after that both lie on top of each other.
    const float shift = phaseState == 2 || k == 0 ? 0.0f : 3.0f;
    nvgBeginPath(vg);
    for (int j = 0; j <= 18; ++j) {
      const float x = r.x + 10 + float(j);
      const float y = mid + 5 * std::sin(2 * float(M_PI) * (float(j) - shift) / 18);
      j == 0 ? nvgMoveTo(vg, x, y) : nvgLineTo(vg, x, y);
    }
    nvgStrokeColor(vg, k == 0 ? wave : WithAlpha(wave, wave.a * 0.55f));
    nvgStrokeWidth(vg, 1.4f);
    nvgStroke(vg);
  }
  if (measuring)
    Text(vg, r.x + 36, mid + 0.5f, kelvara::ui::FormatC("%d%%", int(std::lround(100 * std::clamp(progress, 0.f, 1.f)))),
         "Saira", 17.6f, kAmber, 2.08f, 0);
  else
    Text(vg, r.x + 36, mid + 0.5f, "PHASE", "Saira", 17.6f,
         active ? kCyan : hovered && !chevronHot ? Rgb(214, 216, 220) : Grey(176), 2.08f, 0);
  Line(vg, r.Right() - 26 + 0.5f, r.y + 7, r.Right() - 26 + 0.5f, r.Bottom() - 7,
       active ? WithAlpha(kCyan, 90 / 255.f) : Rgb(64, 67, 72), 1);
  // A sign of -1 mirrors the chevron about the middle line, so it points up while the window is
  // open.
  const float cx = r.Right() - 13, m = windowOpen ? -1.0f : 1.0f;
  Chevron(vg, cx - 4.5f, mid - 2 * m, cx, mid + 2.5f * m, cx + 4.5f, mid - 2 * m,
          windowOpen ? kCyan : chevronHot ? kWhite : Grey(140), 1.6f);
}

// Draws a centred label in a rounded button and returns what Text reports for it. The enabled flag
// dims the label alone; an active button keeps its cyan frame even when disabled.
float DrawPillButton(NVGcontext* vg, const Rect& r, const char* label, bool active, bool enabled)
{
  FillRoundRect(vg, r, 6, active ? WithAlpha(kCyan, 40 / 255.f) : Rgb(30, 32, 36));
  StrokeRoundRect(vg, r, 6, active ? WithAlpha(kCyan, 220 / 255.f) : Rgb(70, 73, 78));
  return Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, label, "Saira", 16,
              !enabled ? Grey(88) : active ? kCyan : Rgb(214, 216, 220), 2.08f, 1);
}

void DrawSmallSwitch(NVGcontext* vg, float cx, float cy, bool on, bool enabled)
{
  const Rect track{cx - 14, cy - 7, 28, 14};
  const bool lit = on && enabled;
  FillRoundRect(vg, track, 7, lit ? WithAlpha(kCyan, 150 / 255.f) : Rgb(44, 47, 52));
  StrokeRoundRect(vg, track, 7, lit ? WithAlpha(kCyan, 230 / 255.f) : enabled ? Rgb(90, 93, 99) : Rgb(56, 59, 64));
  nvgBeginPath(vg);
  // The knob's place follows the stored state even when the switch is disabled, while the cyan
  // light needs both flags. A setting that is on but has no effect can therefore still be read.
  nvgCircle(vg, on ? cx + 7 : cx - 7, cy, 4.5f);
  nvgFillColor(vg, enabled ? kWhite : Grey(88));
  nvgFill(vg);
}

void DrawTextButton(NVGcontext* vg, const Rect& r, const char* label, bool active, NVGcolor accent, bool hovered)
{
  if (active) {
    FillRoundRect(vg, r, 6, Rgb(40, 42, 46));
    // Scaling the accent's own alpha keeps a colour that is already translucent in proportion.
    StrokeRoundRect(vg, r, 6, WithAlpha(accent, accent.a * 0.95f));
  } else if (hovered) {
    FillRoundRect(vg, r, 6, WithAlpha(accent, accent.a * 0.12f));
    StrokeRoundRect(vg, r, 6, WithAlpha(accent, accent.a * 0.6f));
  } else {
    FillRoundRect(vg, r, 6, Rgb(26, 28, 31));
    StrokeRoundRect(vg, r, 6, Rgb(64, 67, 72));
  }
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, label, "Saira", 12.8f, active || hovered ? accent : Grey(176), 2.08f, 1);
}

// Hands out a reference to one flag for the whole process, so the settings menu can flip it in
// place and other editors of the plug-in in this process see the change. It starts as true and is
// not stored here.
bool& TooltipsEnabled()
{
  static bool enabled = true;
  return enabled;
}

// The one source of the menu's geometry for drawing, hit testing and the test for a press outside.
// It hangs off the settings button, so the editor layout must be computed first. The two buttons
// fill the width exactly: 8 + 138 + 8 + 138 + 8 = 300.
SettingsMenuLayout ComputeSettingsMenuLayout()
{
  const Rect& b = SharedLayout().settingsButton;
  SettingsMenuLayout m;
  m.panel = {b.Right() - 300, b.Bottom() + 6, 300, 176};
  m.tooltipRow = {m.panel.x + 8, m.panel.y + 8, 284, 36};
  m.manualButton = {m.panel.x + 8, m.panel.y + 104, 138, 30};
  m.aboutButton = {m.panel.x + 154, m.panel.y + 104, 138, 30};
  return m;
}

// Returns 1 for the tooltip row, 3 for the manual, 4 for the about page and 0 for none. PressMain
// and DrawSettingsMenu compare against these numbers, so they must change together.
int SettingsMenuHit(float x, float y)
{
  const SettingsMenuLayout m = ComputeSettingsMenuLayout();
  if (m.tooltipRow.Contains(x, y)) return 1;
  if (m.manualButton.Contains(x, y)) return 3;
  if (m.aboutButton.Contains(x, y)) return 4;
  return 0;
}

void DrawSettingsButton(NVGcontext* vg, bool open, bool hovered)
{
  const Rect& b = SharedLayout().settingsButton;
  const bool lit = open || hovered;
  const float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
  FillRoundRect(vg, b, b.h / 2, lit ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  StrokeRoundRect(vg, b, b.h / 2, open ? kWhite : hovered ? Rgb(120, 123, 129) : Rgb(64, 67, 72));
  const NVGcolor c = lit ? kWhite : Grey(140);
  for (int i = 0; i < 8; ++i) {
    // Eight teeth at 45 degrees, which is 0.785398 radians. They start at radius 5, under the ring
    // of radius 5.5 drawn afterwards, so their inner ends are hidden.
    const float a = float(i) * 0.785398f;
    Line(vg, cx + 5 * std::cos(a), cy + 5 * std::sin(a), cx + 8 * std::cos(a), cy + 8 * std::sin(a), c, 2.2f);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, 5.5f);
  nvgStrokeColor(vg, c);
  nvgStrokeWidth(vg, 1.6f);
  nvgStroke(vg);
}

void DrawSettingsMenu(NVGcontext* vg, const Snapshot& s, int hotRow)
{
  const SettingsMenuLayout m = ComputeSettingsMenuLayout();
  const Rect& p = m.panel;
  const Rect& t = m.tooltipRow;
  const float tm = t.y + t.h / 2;
  FillRoundRect(vg, p, 8, Rgb(16, 18, 21, 248));
  StrokeRoundRect(vg, p, 8, Rgb(80, 84, 90));
  Text(vg, t.x + 10, tm - 5, "TOOLTIPS", "Saira", 16, kWhite, 2.08f, 0);
  Text(vg, t.x + 10, tm + 8, "SHOW WHAT A CONTROL DOES", "Saira", 12, Grey(140), 1.3f, 0);
  const bool on = TooltipsEnabled();
  const Rect sw{t.Right() - 44, tm - 8, 36, 16};
  FillRoundRect(vg, sw, 8, on ? WithAlpha(kCyan, 120 / 255.f) : Rgb(34, 36, 40));
  StrokeRoundRect(vg, sw, 8, on ? kCyan : Rgb(80, 84, 90));
  nvgBeginPath(vg);
  nvgCircle(vg, on ? sw.Right() - 8 : sw.x + 8, tm, 5.5f);
  nvgFillColor(vg, on ? kWhite : Rgb(150, 154, 160));
  nvgFill(vg);
  Line(vg, p.x + 14, p.y + 47, p.Right() - 14, p.y + 47, Rgb(46, 49, 54), 1);
  Line(vg, p.x + 14, p.y + 99, p.Right() - 14, p.y + 99, Rgb(46, 49, 54), 1);
  // The hovered button is passed as active, which gives it the stronger of the two highlights.
  DrawTextButton(vg, m.manualButton, "MANUAL", hotRow == 3, kCyan, false);
  DrawTextButton(vg, m.aboutButton, "ABOUT", hotRow == 4, kCyan, false);
  const float y = m.manualButton.Bottom() + 16;
  Text(vg, p.x + 18, y, "AUDIO", "Saira", 10.4f, Grey(88), 1.82f, 0);
  // An empty status shows a dash, so the AUDIO line does not look cut off.
  Text(vg, p.x + 52, y, s.statusText.empty() ? "\xE2\x80\x94" : s.statusText, "Saira", 8.8f, Grey(140), 0.52f, 0);
}

namespace {
Rect AboutCard()
{
  // Centres the 560 by 368 card and rounds to whole pixels to keep its thin lines sharp: a width
  // of 1001 gives 220.5, rounded to 221.
  const EditorLayout& l = SharedLayout();
  return {std::round((l.width - 560) / 2), std::round((l.height - 368) / 2), 560, 368};
}
}  // namespace

int AboutPageHit(float x, float y)
{
  const Rect c = AboutCard();
  // The link's area is a fixed 230 by 24 centred on the text line at 134, independent of the
  // measured text width. The result 1 is the value that the drawing code and the press code take
  // for the link.
  return Rect{c.x + 36, c.y + 122, 230, 24}.Contains(x, y) ? 1 : 0;
}

void DrawAboutPage(NVGcontext* vg, const AboutInfo& about, int hot)
{
  const EditorLayout& l = SharedLayout();
  const Rect c = AboutCard();
  const float cx = c.x, cy = c.y;
  kelvara::ui::FillRect(vg, 0, 0, l.width, l.height, Rgb(6, 7, 9, 200));
  nvgBeginPath(vg);
  // The painted area reaches 30 past the card on each side, enough for the blur of 26 to fade out
  // without a hard edge.
  nvgRect(vg, cx - 30, cy - 30, 620, 428);
  nvgFillPaint(vg, nvgBoxGradient(vg, cx, cy + 6, 560, 368, 10, 26, Rgb(0, 0, 0, 170), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, cx, cy, 560, 368, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, cy, 0, cy + 368, Rgb(34, 36, 40), Rgb(22, 23, 26)));
  nvgFill(vg);
  StrokeRoundRect(vg, c, 10, Rgb(66, 69, 74));
  nvgBeginPath(vg);
  nvgRect(vg, cx + 24, cy, 512, 2);
  nvgFillPaint(vg, nvgLinearGradient(vg, cx + 24, 0, cx + 536, 0, WithAlpha(kAmber, 0), WithAlpha(kAmber, 230 / 255.f)));
  nvgFill(vg);

  kelvara::ui::DrawLogoBars(vg, cx + 36, cy + 46, 30, kWhite, kAmber);
  // The words start after the logo: 36 + 30 * 79 / 64 + 16 puts them about 89 from the card's left
  // edge.
  const float wx = cx + 36 + 30 * 79.0f / 64.0f + 16;
  const float brak = Text(vg, wx, cy + 46, "BRAK", "Michroma", 24, kWhite, 3.38f, 0);
  Text(vg, wx + brak + 12, cy + 46, "KOR", "Michroma", 24, kAmber, 3.38f, 0);
  Text(vg, wx, cy + 74, "ARA DRUM LEVELLER", "Saira", 11.2f, Grey(140), 3.38f, 0);
  Text(vg, cx + 36, cy + 104, "KV Brakkor \xC2\xB7 Version " + about.versionText, "Saira", 15.2f, Rgb(214, 216, 220),
       0.65f, 0);
  if (!about.buildText.empty()) Text(vg, cx + 524, cy + 104, "Build " + about.buildText, "Saira", 12, Grey(140), 0.52f, 2);
  // The returned width sets the length of the hover underline, so it fits whatever address is
  // shown.
  const float lw = Text(vg, cx + 36, cy + 134, kWebAddress, "Saira", 14.4f,
                        WithAlpha(kCyan, (hot == 1 ? 255 : 205) / 255.f), 0.52f, 0);
  if (hot == 1) kelvara::ui::FillRect(vg, cx + 36, cy + 144, lw, 1, WithAlpha(kCyan, 160 / 255.f));
  Line(vg, cx + 36, cy + 160.5f, cx + 524, cy + 160.5f, Rgb(58, 61, 66), 1);
  Line(vg, cx + 36, cy + 226.5f, cx + 524, cy + 226.5f, Rgb(58, 61, 66), 1);
  Text(vg, cx + 36, cy + 190, "\xC2\xA9 2026 Kelvara Audio. All rights reserved.", "Saira", 12, Grey(140), 0.26f, 0);

  std::vector<std::pair<std::string, bool>> lines;
  if (about.pluginFormat == "AU") {
    lines = {{"Audio Units Plug-in for macOS", true}, {"Audio Units and macOS are trademarks of Apple Inc.", false}};
  } else if (about.pluginFormat == "CLAP") {
    lines = {{"CLAP Plug-in for " + about.osName, true},
             {"CLAP (CLever Audio Plug-in API) by the free-audio project, MIT license.", false}};
  } else {
    // This branch also takes a format name that matches neither of the two above, including an
    // empty one.
    lines = {{"VST3 Plug-in with ARA 2 for " + about.osName, true},
             {"VST PlugIn Technology by Steinberg Media Technologies GmbH", true},
             {"VST is a registered trademark of Steinberg Media Technologies GmbH.", false},
             {"ARA Audio Random Access is a trademark of Celemony Software GmbH.", false}};
  }
  // Lines are 19 apart. The longest list has four, at 276, 295, 314 and 333, which still ends
  // inside the card's 368.
  float y = cy + 276;
  for (const auto& [text, emphasised] : lines) {
    Text(vg, cx + 36, y, text, "Saira", emphasised ? 12.8f : 12.0f, emphasised ? Grey(176) : Grey(140), 0.26f, 0);
    y += 19;
  }
  Text(vg, cx + 546, cy + 384, "CLICK ANYWHERE TO CLOSE", "Saira", 11.2f, Grey(140), 2.6f, 2);
}

}  // namespace brakkor::ui
