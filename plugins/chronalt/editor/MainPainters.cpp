// The background layer (frame, header, footer, main page, side panel, compact view) and the two main buttons.
#include <algorithm>
#include <cmath>

#include "EditorColours.h"
#include "EditorPainters.h"
#include "PaintHelpers.h"
#include "PageText.h"
#include "Translations.h"
#include "shared/ui/DrawingHelpers.h"

namespace chronalt {

using namespace colours;
using namespace paint;
using kelvara::ui::DrawGlowDot;
using kelvara::ui::DrawLetterSpacedText;
using kelvara::ui::DrawLogoBars;
using kelvara::ui::LetterSpacedTextWidth;

// Spells out the values of Red, Mid, Grey, Dim and Bright because those helpers take no alpha. The
// final return serves only a value outside the enum.
NVGcolor ToneColour(Tone tone, int alpha)
{
  switch (tone) {
    case Tone::Grey: return Rgba(140, 143, 149, alpha);
    case Tone::Mid: return Rgba(176, 179, 185, alpha);
    case Tone::Amber: return Amber(alpha);
    case Tone::Red: return Rgba(255, 90, 80, alpha);
    case Tone::Cyan: return Cyan(alpha);
    case Tone::Dim: return Rgba(88, 91, 97, alpha);
    case Tone::Bright: return Rgba(240, 241, 243, alpha);
  }
  return Grey();
}

namespace {

// The big clock: every character in a fixed cell (digits the widest digit, a colon 0.42 of it) so nothing jumps.
void DrawCellClock(NVGcontext* vg, const std::string& text, float size, float gap, float startCentre, float y,
                   NVGcolor colour)
{
  // Face and size must be set before the digits are measured, since the cell width u comes from
  // the current font.
  nvgFontFace(vg, "SairaMedium");
  nvgFontSize(vg, size);
  float u = 0.f;
  for (char c = '0'; c <= '9'; ++c) {
    const char digit[2] = {c, 0};
    u = std::max(u, nvgTextBounds(vg, 0.f, 0.f, digit, nullptr, nullptr));
  }
  float total = 0.f;
  for (char c : text) total += c == ':' ? 0.42f * u : u;
  // Gaps lie only between characters: "00:00:00" takes 6 digits and 2 colons, 6.84 u, plus 7 gaps.
  // The empty check stops size() - 1 from wrapping around.
  total += gap * float(text.empty() ? 0 : text.size() - 1);
  float x = startCentre - total / 2.f;
  nvgFillColor(vg, colour);
  nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
  for (char c : text) {
    const float cell = c == ':' ? 0.42f * u : u;
    const char one[2] = {c, 0};
    nvgText(vg, x + cell / 2.f, y, one, nullptr);
    x += cell + gap;
  }
}

NVGcolor ClockColour(const DisplayState& d, bool over)
{
  const int alpha = d.running ? 255 : 170;
  return over ? Rgba(255, 90, 80, alpha) : Amber(alpha);
}

}  // namespace

void DrawEditorFrame(NVGcontext* vg, const DisplayState& d)
{
  // The ground is the graphics' background colour (a clear, not a fill: software GL pays for every filled pixel).
  nvgBeginPath(vg);
  // The shadow box sits 6 units lower than the card, and its feather of 22 fades out 11 units
  // beyond its edge. The rectangle has to reach further than that, or the fade would end in a hard
  // line.
  nvgRect(vg, 4, 19, 832, 449);
  nvgFillPaint(vg, nvgBoxGradient(vg, 24, 35, 792, 409, 10, 22, Rgba(0, 0, 0, 150), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 24, 29, 792, 409, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 29, 0, 438, Rgba(45, 47, 51), Rgba(35, 37, 40)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgba(62, 65, 70));
  nvgStrokeWidth(vg, 1.f);
  nvgStroke(vg);

  DrawLogoBars(vg, 53, 54, 26, Bright(), Amber());
  const float makerWidth = Spaced(vg, 101.09375f, 55, "KELVARA", "Michroma", 19, 3, Bright(), 0);
  Spaced(vg, 101.09375f + makerWidth + 14.f, 55, "CHRONALT", "Michroma", 19, 3, Mid(), 0);

  const bool lit = ModeLit(d);
  const NVGcolor modeColour = lit ? Cyan() : Grey();
  // Right-aligned at 750, so the measured width places the dot 16 units left of the text whatever
  // the length of the translation.
  const float modeWidth = Spaced(vg, 750, 55.5f, ModeText(d), "Saira", 17, 3, modeColour, 2);
  DrawGlowDot(vg, 750 - modeWidth - 16, 55.5f, 5, modeColour, lit);
  DrawViewToggleIcon(vg, 764, 41, 29, 29, true, d.viewToggleHover);

  Line(vg, 25, 403, 815, 403, Rgba(22, 23, 26), 1);
  Line(vg, 25, 404, 815, 404, Rgba(52, 54, 58), 1);
  const FooterStatus footer = MakeFooterStatus(d);
  // The line is drawn in two pieces because only the team part changes tone. The second starts
  // where the first ended, plus the same 3 units used as letter spacing.
  float footerX = 46;
  if (!footer.team.empty())
    footerX += Spaced(vg, footerX, 420, footer.team, "Saira", 14.5f, 3, ToneColour(footer.teamTone), 0) + 3;
  Spaced(vg, footerX, 420, footer.rest, "Saira", 14.5f, 3, Grey(), 0);
  const float versionWidth = SpacedWidth(vg, d.versionText, "Michroma", 13, 2.5f);
  Spaced(vg, 792, 420.5f, d.versionText, "Michroma", 13, 2.5f, Grey(), 2);
  // The right half of the footer is laid out from right to left: a version text 60 wide ends at
  // 792, so the maker's name ends at 710 and the logo goes left of that.
  const float makerEnd = 792 - versionWidth - 22;
  const float makerTextWidth = Spaced(vg, makerEnd, 420.5f, "KELVARA AUDIO", "Michroma", 13, 2.5f, Mid(), 2);
  DrawLogoBars(vg, makerEnd - makerTextWidth - 28.75f, 420, 16, Mid(), Amber(220));
}

void DrawViewToggleIcon(NVGcontext* vg, float x, float y, float w, float h, bool inward, bool hover)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 6);
  nvgFillColor(vg, Rgba(30, 32, 36, 230));
  nvgFill(vg);
  nvgStrokeColor(vg, hover ? Rgba(130, 134, 140) : Rgba(62, 65, 70));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  // The arrows scale with the width but not the height: at 29 wide, a is 7.54 and b is 3.48.
  const float cx = x + w / 2, cy = y + h / 2, a = 0.26f * w, b = 0.12f * w;
  const float d = inward ? 1.f : -1.f;
  nvgLineCap(vg, NVG_ROUND);
  nvgLineJoin(vg, NVG_ROUND);
  nvgStrokeColor(vg, hover ? Bright() : Mid());
  nvgStrokeWidth(vg, 1.7f);
  // One pass per arrow: -1 draws the lower left one, 1 the upper right one, both on the same
  // diagonal.
  for (float s : {-1.f, 1.f}) {
    const float innerX = cx + 2 * s, innerY = cy - 2 * s, outerX = cx + s * a, outerY = cy - s * a;
    nvgBeginPath(vg);
    nvgMoveTo(vg, outerX, outerY);
    nvgLineTo(vg, innerX, innerY);
    nvgStroke(vg);
    // The head sits on the inner end for inward arrows and on the outer end otherwise. The sign d
    // turns its two arms so that they run back along the shaft in both cases.
    const float px = inward ? innerX : outerX, py = inward ? innerY : outerY;
    nvgBeginPath(vg);
    nvgMoveTo(vg, px + s * d * b, py);
    nvgLineTo(vg, px, py);
    nvgLineTo(vg, px, py - s * d * b);
    nvgStroke(vg);
  }
  // Back to NanoVG's defaults, since DrawEditorFrame goes on drawing in the same state after the
  // icon.
  nvgLineCap(vg, NVG_BUTT);
  nvgLineJoin(vg, NVG_MITER);
}

void DrawMainPage(NVGcontext* vg, const DisplayState& d)
{
  kelvara::ui::DrawPanel(vg, 44, 78, 532, 185);
  const ClockReading clock = ReadClock(d);
  Spaced(vg, 71, 105, clock.label, "Saira", 18.5f, 4, ToneColour(clock.labelTone), 0);
  DrawCellClock(vg, clock.clock, 150, 3, 312, 171, ClockColour(d, clock.over));

  const BudgetLine budget = MakeBudgetLine(d);
  if (budget.shown) {
    const NVGcolor colour = ToneColour(budget.tone);
    Spaced(vg, 71, 240.5f, budget.text, "Saira", 15, 2.6f, colour, 0);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 71, 251, 230, 3, 1.5f);
    nvgFillColor(vg, Rgba(50, 52, 56));
    nvgFill(vg);
    // The fill is a fraction of the 230-unit track. MakeBudgetLine rounds it to 920 steps, four
    // per unit, so a change of the track's width concerns that rounding too.
    if (budget.fill > 0.f) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, 71, 251, budget.fill * 230.f, 3, 1.5f);
      nvgFillColor(vg, colour);
      nvgFill(vg);
    }
  }

  const StatusWord status = MakeStatusWord(d.status);
  const NVGcolor statusColour = ToneColour(status.tone);
  const float statusWidth = Spaced(vg, 547, 240.5f, status.text, "Saira", 15.5f, 2.8f, statusColour, 2);
  DrawGlowDot(vg, 547 - statusWidth - 16, 240.5f, 4.5f, statusColour, status.halo);

  kelvara::ui::DrawPanel(vg, 591, 78, 207, 185);
  if (d.showEarnings) DrawEarningsPanel(vg, d);
  else DrawProjectPanel(vg, d);
  // Drawn after either panel, so the eye lies on top and keeps its place when the panels swap.
  DrawEarningsEye(vg, 752, 91, 34, 28, d.showEarnings);
}

void DrawProjectPanel(NVGcontext* vg, const DisplayState& d)
{
  Spaced(vg, 614, 105, Tr("PROJECT"), "Saira", 18.5f, 4, Mid(), 0);
  const std::string name = ProjectNameText(d);
  nvgFontFace(vg, "Saira");
  nvgFillColor(vg, d.projectName.empty() ? Dim() : Bright());
  nvgFontSize(vg, 28);
  const float advance = nvgTextBounds(vg, 0, 0, name.c_str(), nullptr, nullptr);
  if (advance * 28.f / 21.f <= 172.f || name.find(' ') == std::string::npos) {
    DrawFittedText(vg, 614, 151, 172, name, 28, 17);
  } else {
    nvgFontSize(vg, 20);
    // Two lines are drawn, but room for three rows is needed to notice a longer name. With n == 3
    // the second line takes everything from rows[1].start to the end of the name and leaves the
    // fitting to DrawFittedText.
    NVGtextRow rows[3];
    const int n = nvgTextBreakLines(vg, name.c_str(), nullptr, 172, rows, 3);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    if (n >= 1) nvgText(vg, 614, 140, rows[0].start, rows[0].end);
    if (n >= 2) {
      const char* end = n == 3 ? name.c_str() + name.size() : rows[1].end;
      DrawFittedText(vg, 614, 162, 172, std::string(rows[1].start, end), 20, 20);
    }
  }

  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, 12);
  const char* rename = Tr("RENAME");
  // Capped at 90 like the fitted text drawn next, so r is the left edge of the label as drawn. A
  // label 50 wide gives r = 730, the mark centred at 718 and 92 units for the source label on the
  // left.
  const float renameWidth = std::min(LetterSpacedTextWidth(vg, rename, 2.4f), 90.f);
  DrawSpacedTextFitted(vg, 780, 180, rename, 12, Grey(), 2.4f, 90, 2, "Saira");
  const float r = 780 - renameWidth;
  DrawSpacedTextFitted(vg, 614, 180, Tr(d.nameFromDaw ? "FROM DAW" : "CUSTOM NAME"), 12, Dim(), 2.4f,
                       r - 24 - 614, 0, "Saira");
  const float p = r - 12;
  Line(vg, p - 4, 184, p + 4, 176, Grey(), 2.2f);
  Line(vg, p - 5, 185, p - 3, 183, Amber(), 2.2f);
  Line(vg, 614, 196.5f, 780, 196.5f, Rgba(48, 50, 55), 1);
  Spaced(vg, 614, 216, Tr("TODAY"), "Saira", 13, 2.6f, Grey(), 0);
  Spaced(vg, 614, 242, Tr("SESSION"), "Saira", 13, 2.6f, Grey(), 0);
  Spaced(vg, 780, 216, FormatClock(d.todaySeconds), "Saira", 17, 1.2f, Light(), 2);
  Spaced(vg, 780, 242, FormatClock(d.sessionSeconds), "Saira", 17, 1.2f, Light(), 2);
}

void DrawEarningsPanel(NVGcontext* vg, const DisplayState& d)
{
  Spaced(vg, 614, 105, Tr("EARNINGS"), "Saira", 18.5f, 4, Mid(), 0);
  const std::string amount = EarningsAmountText(d);
  nvgFontFace(vg, "Rajdhani");
  nvgFontSize(vg, 68);
  const float advance = nvgTextBounds(vg, 0, 0, amount.c_str(), nullptr, nullptr);
  // Text width grows in proportion to the font size, so an amount 200 wide at size 68 is set at
  // 57.8 to come out at 170.
  if (advance > 170.f) nvgFontSize(vg, 170.f / advance * 68.f);
  nvgFillColor(vg, Amber(d.running ? 255 : 170));
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  nvgText(vg, 613, 175, amount.c_str(), nullptr);
  Line(vg, 614, 217.5f, 780, 217.5f, Rgba(48, 50, 55), 1);
  Spaced(vg, 614, 237, RateText(d), "Saira", 23, 1, Light(), 0);
}

void DrawEarningsEye(NVGcontext* vg, float x, float y, float w, float h, bool open)
{
  // The given rectangle only sets the centre; the eye itself has a fixed size. The control points
  // lie 13 units away, but a quadratic curve gets halfway there, so the lids rise 6.5.
  const float cx = x + w / 2, cy = y + h / 2;
  const NVGcolor colour = open ? Amber() : Grey();
  nvgBeginPath(vg);
  nvgMoveTo(vg, cx - 11, cy);
  nvgQuadTo(vg, cx, cy - 13, cx + 11, cy);
  nvgQuadTo(vg, cx, cy + 13, cx - 11, cy);
  nvgClosePath(vg);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.6f);
  nvgStroke(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, 3.2f);
  nvgFillColor(vg, colour);
  nvgFill(vg);
  if (!open) {
    // A wide dark stroke goes under the thin grey one to cut a gap into the outline, so the slash
    // stands out from it.
    Line(vg, cx - 9, cy + 8, cx + 9, cy - 8, Rgba(16, 18, 21), 4);
    Line(vg, cx - 9, cy + 8, cx + 9, cy - 8, Grey(), 1.6f);
  }
}

void DrawCompactView(NVGcontext* vg, const DisplayState& d)
{
  // This view paints its own card across the full 330 x 96, as it does not go through
  // DrawEditorFrame.
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 0, 0, 330, 96, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 0, 96, Rgba(45, 47, 51), Rgba(35, 37, 40)));
  nvgFill(vg);
  kelvara::ui::DrawPanel(vg, 8, 8, 314, 80);
  const ClockReading clock = ReadClock(d);
  DrawCellClock(vg, clock.clock, 66, 1.5f, 159, 50, ClockColour(d, clock.over));
  nvgBeginPath(vg);
  nvgCircle(vg, 22, 21, 3.5f);
  // Uses the tones MakeStatusWord gives for the same status, without its word or halo; a change
  // there has to be repeated here.
  nvgFillColor(vg, d.status == 0 ? Cyan() : d.status == 1 ? Amber() : Grey());
  nvgFill(vg);
  DrawViewToggleIcon(vg, 294, 14, 22, 22, false, d.viewToggleHover);
}

void DrawMainButton(NVGcontext* vg, float x, float y, float w, float h, bool running, bool hover, bool pressed)
{
  const NVGcolor accent = running ? Cyan() : Amber();
  auto accentAlpha = [&](int a) { return running ? Cyan(a) : Amber(a); };
  if (running) {
    nvgBeginPath(vg);
    // The feather of 26 fades 13 units beyond the button, well inside the 30-unit margin, so the
    // glow is not clipped.
    nvgRect(vg, x - 30, y - 30, w + 60, h + 60);
    nvgFillPaint(vg, nvgBoxGradient(vg, x, y, w, h, 12, 26, Cyan(hover ? 55 : 40), Cyan(0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 12);
  nvgFillPaint(vg, running ? nvgLinearGradient(vg, 0, y, 0, y + h, Rgba(16, 44, 48), Rgba(12, 32, 35))
                           : nvgLinearGradient(vg, 0, y, 0, y + h, Rgba(44, 36, 24), Rgba(33, 28, 20)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 12);
  // Transparent in the middle and tinted towards the edge, which makes the accent glow inwards.
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y, w, h, 12, 18, accentAlpha(0), accentAlpha(running ? 20 : 25)));
  nvgFill(vg);
  nvgBeginPath(vg);
  // Inset so that the 2.5-unit stroke stays within the button: it covers 0.25 to 2.75 units from
  // the edge.
  nvgRoundedRect(vg, x + 1.5f, y + 1.5f, w - 3, h - 3, 11);
  nvgStrokeColor(vg, accentAlpha(running || pressed ? 255 : hover ? 230 : 190));
  nvgStrokeWidth(vg, 2.5f);
  nvgStroke(vg);

  const char* label = Tr(running ? "STOP TIMER" : "START TIMER");
  float size = 37, spacing = 5.5f;
  // Room for the label: 61 units go to the symbol and its gap, 60 to the margins. With w = 300
  // that leaves 179, so a label 250 wide drops to size 26.5 and spacing 3.94. Scaling both alike
  // makes the width shrink in proportion; q > 0 keeps the size positive on a very narrow button.
  const float q = w - 121;
  const float width = SpacedWidth(vg, label, "Saira", size, spacing);
  if (q > 0 && q < width) {
    size = q * 37 / width;
    spacing = size * 5.5f / 37;
  }
  const float v = SpacedWidth(vg, label, "Saira", size, spacing);
  // Centres symbol and label as one block of v + 61 units, then moves it 6 to the left. Both
  // symbols fit the 61-unit column, so the label starts at bx + 61 in either state.
  const float bx = x + w / 2 - (v + 61) / 2 - 6, my = y + h / 2;
  nvgBeginPath(vg);
  if (running) {
    nvgRoundedRect(vg, bx, my - 16.5f, 33, 33, 2);
  } else {
    nvgMoveTo(vg, bx + 4, my - 18.15f);
    nvgLineTo(vg, bx + 35, my);
    nvgLineTo(vg, bx + 4, my + 18.15f);
    nvgClosePath(vg);
  }
  nvgFillColor(vg, accent);
  nvgFill(vg);
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, size);
  // The label is drawn twice, first blurred as a glow and then sharp on top. Blur is part of the
  // drawing state and must return to 0 before the second pass.
  nvgFontBlur(vg, 8);
  nvgFillColor(vg, accentAlpha(running ? 55 : 70));
  DrawLetterSpacedText(vg, bx + 61, my + 1, label, spacing, 0);
  nvgFontBlur(vg, 0);
  nvgFillColor(vg, accent);
  DrawLetterSpacedText(vg, bx + 61, my + 1, label, spacing, 0);
}

void DrawSettingsButton(NVGcontext* vg, float x, float y, float w, float h, bool hover, bool pressed)
{
  nvgBeginPath(vg);
  // The shadow is shifted down by 4 and fades 6 units past its box, ending 10 below the button;
  // the rectangle reaches 14 below.
  nvgRect(vg, x - 10, y - 10, w + 20, h + 24);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 4, w, h, 12, 12, Rgba(0, 0, 0, 110), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 12);
  // Pressed takes precedence over hover, and its top is darker than its bottom, which reverses the
  // gradient and makes the button look sunk.
  const NVGcolor top = pressed ? Rgba(36, 38, 42) : hover ? Rgba(52, 54, 59) : Rgba(46, 48, 52);
  const NVGcolor bottom = pressed ? Rgba(40, 42, 46) : Rgba(38, 40, 44);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, y, 0, y + h, top, bottom));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgba(20, 21, 24));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  Line(vg, x + 12, y + 1.5f, x + w - 12, y + 1.5f, Rgba(70, 72, 77), 1);

  const char* label = Tr("SETTINGS");
  const float k = w - 76;
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, 24);
  const float l = nvgTextBounds(vg, 0, 0, label, nullptr, nullptr);
  // Taking at least 1 before subtracting keeps an empty label from wrapping around.
  const float gaps = float(std::max<size_t>(std::char_traits<char>::length(label), 1) - 1);
  // Spacing gives way before the font size does. With k = 124, a label 100 wide and 7 gaps, a
  // spacing of 4 would need 128, so it becomes 24 / 7 = 3.43. It stops at 1.5, and from there the
  // size shrinks.
  float spacing = k >= 4 * gaps + l ? 4.f : std::max((k - l) / std::max(gaps, 1.f), 1.5f);
  float size = 24;
  const float spacedWidth = LetterSpacedTextWidth(vg, label, spacing);
  if (k > 0 && k < spacedWidth) {
    // A label 120 wide in 100 units goes from size 24 to 20, and its spacing from 1.5 to 1.25.
    size = k * 24 / spacedWidth;
    spacing *= size / 24;
  }
  const float r = SpacedWidth(vg, label, "Saira", size, spacing);
  const float bx = x + w / 2 - (r + 48) / 2, my = y + h / 2;
  // The offset equals the gear's outer radius, so the gear fills bx to bx + 34 and leaves 14 units
  // before the label.
  const float gx = bx + 17;
  nvgBeginPath(vg);
  for (int i = 0; i < 32; ++i) {
    const float angle = float(i) * 2.f * float(M_PI) / 32.f - float(M_PI) / 32.f;
    // Points take the two radii in pairs: 1 and 2 lie outside, 3 and 4 inside, and so on, with 31
    // and 0 closing the last inner pair. The 32 points make eight flat-topped teeth.
    const float radius = ((i - 1) & 2) == 0 ? 17.f : 13.26f;
    const float px = gx + radius * std::cos(angle), py = my + radius * std::sin(angle);
    if (i == 0) nvgMoveTo(vg, px, py);
    else nvgLineTo(vg, px, py);
  }
  nvgClosePath(vg);
  nvgCircle(vg, gx, my, 6.12f);
  // Winding applies to the latest subpath, so this must directly follow the circle; otherwise the
  // hub would be filled instead of cut out.
  nvgPathWinding(vg, NVG_HOLE);
  nvgFillColor(vg, Rgba(150, 153, 158));
  nvgFill(vg);
  Spaced(vg, bx + 48, my + 1, label, "Saira", size, spacing, Light(), 0);
}

}  // namespace chronalt
