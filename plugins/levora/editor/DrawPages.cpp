// The frame every page stands on, the track page and the master page backgrounds, and the small primitives the
// panels share.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {
// Paints the fixed layer of the track page and the master page with NanoVG, plus the buttons,
// pills, cards and icons that panels reuse. Drawing is immediate, so call order is stacking order:
// a page function calls DrawEditorFrame first, because that fills the whole window, and then lays
// panels, colour and text on top. Numbers and names arrive as finished text or plain values in the
// ViewModel, and positions are either constants or taken from the MasterLayout.
// DrawTrackColourBand also hands back the text colour that stays readable on it, which the title
// drawing then uses. No state of its own survives between calls.
NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}
// Begins its own path, so an unfinished path of the caller is dropped. A radius of 0 gives a plain
// rectangle, which is how dividers and thin lines are drawn here.
void RoundRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor fill)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, fill);
  nvgFill(vg);
}
// Scales the 0 to 255 channels of a track colour to the 0 to 1 range that nvgRGBAf takes. The
// opacity comes from the caller, on the same 0 to 1 scale.
NVGcolor Host(int32_t colour, float alpha = 1.0f)
{
  const Rgba c = TrackColour(colour, 0);
  return nvgRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
}
}  // namespace

// Here alpha runs from 0 to 255, unlike the 0 to 1 used by WithAlpha and Host. It is clamped
// before the cast to int.
void DrawDivider(NVGcontext* vg, float x, float y, float height, float alpha)
{
  RoundRect(vg, x, y, 1.0f, height, 0.0f, Rgb(52, 54, 58, int(std::clamp(alpha, 0.0f, 255.0f))));
}

void DrawPanelFrame(NVGcontext* vg, const Rect& r) { kelvara::ui::DrawPanel(vg, r.x, r.y, r.w, r.h); }

void DrawChevron(NVGcontext* vg, float x, float y, bool up, NVGcolor colour)
{
  // The sign mirrors the shape about y. Pointing up, the tip is at y - 2.5 and the arms end at y +
  // 2; pointing down, the tip is at y + 2.5 and the arms end at y - 2.
  const float s = up ? 1.0f : -1.0f;
  nvgBeginPath(vg);
  nvgMoveTo(vg, x - 4.5f, y + 2.0f * s);
  nvgLineTo(vg, x, y - 2.5f * s);
  nvgLineTo(vg, x + 4.5f, y + 2.0f * s);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.6f);
  nvgLineCap(vg, NVG_ROUND);
  nvgLineJoin(vg, NVG_ROUND);
  nvgStroke(vg);
}

void DrawCornerGrip(NVGcontext* vg, float width, float height)
{
  // Three parallel 45 degree strokes share the corner point (width - 10, height - 10). For c = 6
  // the line runs from (width - 16, height - 10) to (width - 10, height - 16).
  for (float c : {6.0f, 10.0f, 14.0f}) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, width - 10 - c, height - 10);
    nvgLineTo(vg, width - 10, height - 10 - c);
    nvgStrokeColor(vg, Rgb(88, 91, 97));
    nvgStrokeWidth(vg, 1.0f);
    nvgStroke(vg);
  }
}

void DrawStatusLabel(NVGcontext* vg, const Rect& r, const std::string& text, NVGcolor colour, int state)
{
  const float cy = r.y + r.h / 2;
  // State 2 lights the dot in red, and other values leave it grey and unlit. DrawTrackPage passes
  // 2 while learning and 1 otherwise.
  if (state == 2)
    kelvara::ui::DrawGlowDot(vg, r.x + 4, cy, 3.5f, Rgb(255, 110, 90), true);
  else
    kelvara::ui::DrawGlowDot(vg, r.x + 4, cy, 3.5f, Rgb(110, 113, 118), false);
  DrawSpacedText(vg, r.x + 14, cy + 0.5f, text, 11.5f, colour, 1.8f, 0, "Saira");
}

namespace {
// Saira at `size` with `spacing`, shrinking until the sizing text fits `room`.
void FitLabel(NVGcontext* vg, const std::string& sizing, float room, float& size, float& spacing)
{
  // The first pass tightens the spacing and takes half a point off together, so a label that
  // already fits keeps both. The loop stops at size 9 even if the text is still too wide; nothing
  // is cut off here.
  while (TextWidth(vg, sizing, size, spacing, "Saira") > room && size > 9.0f) {
    spacing = 1.2f;
    size -= 0.5f;
  }
}
}  // namespace

void DrawButton(NVGcontext* vg, const Rect& r, const std::string& label, bool hovered, bool active, int style,
                bool danger, bool enabled, const std::string& sizingText)
{
  // Later conditions win: danger over active, active over hover. Reordering these lines changes
  // which state shows when several hold.
  NVGcolor fill = Rgb(37, 39, 43);
  if (hovered && enabled) fill = Rgb(46, 48, 53);
  if (active) fill = Rgb(18, 52, 57);
  if (danger) fill = Rgb(66, 34, 31);
  RoundRect(vg, r.x, r.y, r.w, r.h, 3.0f, fill);
  float size = 12.0f, spacing = 1.8f;
  // The sizing text sets the type size while the label is what gets drawn. Passing the longest
  // possible label here keeps the size steady when the shown one changes.
  FitLabel(vg, sizingText.empty() ? label : sizingText, r.w - 10, size, spacing);
  // The same last-one-wins rule applies, with disabled at the end so that its grey replaces the
  // hover, active, style and danger colours.
  NVGcolor text = Rgb(176, 179, 185);
  if (hovered) text = Rgb(214, 216, 220);
  if (active) text = kCyan();
  if (style == 1) text = kAmber();
  if (danger) text = Rgb(255, 110, 90);
  if (!enabled) text = Rgb(88, 91, 97);
  DrawSpacedText(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, label, size, text, spacing, 1, "Saira");
}

void DrawSmallButton(NVGcontext* vg, const Rect& r, const std::string& label, bool active, bool hovered, bool pressed,
                     int style, bool enabled, int dot)
{
  NVGcolor fill = Rgb(26, 28, 31), border = Rgb(64, 67, 72), text = Rgb(176, 179, 185);
  // Styles 1 to 3 bring their own colours and ignore active; styles 2 and 3 also ignore hover and
  // press. The remaining values take the neutral look, where active or pressed outranks hover.
  switch (style) {
    case 1:
      fill = pressed ? Rgb(90, 62, 20) : Rgb(64, 44, 14);
      border = Rgb(255, 183, 74, hovered ? 255 : 204);
      text = kAmber();
      break;
    case 2:
      fill = Rgb(72, 30, 25);
      border = Rgb(255, 110, 90, 217);
      text = Rgb(255, 110, 90);
      break;
    case 3:
      fill = Rgb(70, 60, 18);
      border = Rgb(240, 205, 70, 230);
      text = Rgb(245, 212, 80);
      break;
    default:
      if (active || pressed) {
        fill = Rgb(14, 60, 66);
        border = Rgb(62, 232, 242, 204);
      } else if (hovered) {
        fill = Rgb(40, 42, 46);
        border = Rgb(62, 232, 242, 219);
      }
      text = active ? kCyan() : hovered ? Rgb(214, 216, 220) : Rgb(176, 179, 185);
  }
  // Disabling fades the border and greys the text but leaves the fill as the style chose it.
  if (!enabled) {
    border.a *= 0.45f;
    text = Rgb(88, 91, 97);
  }
  nvgBeginPath(vg);
  // The outline is 1.2 wide and centred on the path, so 0.6 lies outside it. The 0.75 inset keeps
  // the stroke within r.
  nvgRoundedRect(vg, r.x + 0.75f, r.y + 0.75f, r.w - 1.5f, r.h - 1.5f, 6.0f);
  nvgFillColor(vg, fill);
  nvgFill(vg);
  nvgStrokeColor(vg, border);
  nvgStrokeWidth(vg, 1.2f);
  nvgStroke(vg);
  float size = 13.5f, spacing = 2.0f;
  // A dot reserves 16 units when fitting although it takes up 12 when drawn, which leaves a little
  // extra margin beside it.
  FitLabel(vg, label, r.w - 14 - (dot ? 16.0f : 0.0f), size, spacing);
  // Dot and label are centred as one group. With r.w = 100 and a 48 wide label, w is 60, so the
  // group starts at r.x + 20, the dot sits at r.x + 23.5 and the text at r.x + 32.
  const float w = TextWidth(vg, label, size, spacing, "Saira") + (dot ? 12.0f : 0.0f);
  float x = r.x + (r.w - w) / 2;
  if (dot) {
    kelvara::ui::DrawGlowDot(vg, x + 3.5f, r.y + r.h / 2, 3.5f, dot == 2 ? Rgb(255, 110, 90) : Rgb(110, 113, 118), dot == 2);
    x += 12.0f;
  }
  DrawSpacedText(vg, x, r.y + r.h / 2 + 0.5f, label, size, text, spacing, 0, "Saira");
}

void DrawUndoArrow(NVGcontext* vg, const Rect& r, bool redo, NVGcolor colour)
{
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2 + 1, s = redo ? -1.0f : 1.0f;
  nvgBeginPath(vg);
  // NanoVG angles grow clockwise because y points down. Undo sweeps 0.8 pi clockwise from the left
  // over the top to the upper right; redo is its mirror image, which needs both the other angles
  // and the other winding direction.
  nvgArc(vg, cx, cy, 5.5f, redo ? float(M_PI) * 0.05f : float(M_PI) * 0.95f, redo ? float(M_PI) * 1.25f : -float(M_PI) * 0.25f,
         redo ? NVG_CCW : NVG_CW);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.5f);
  nvgLineCap(vg, NVG_ROUND);
  nvgStroke(vg);
  // The head sits at the open end of the arc, left for undo and right for redo, and points down.
  // It reuses the stroke colour, width and cap set above, since nvgBeginPath clears just the path.
  const float ax = cx - 5.5f * s, ay = cy;
  nvgBeginPath(vg);
  nvgMoveTo(vg, ax - 3 * s, ay - 3);
  nvgLineTo(vg, ax, ay + 0.5f);
  nvgLineTo(vg, ax + 3 * s, ay - 3);
  nvgStroke(vg);
}

void DrawGear(NVGcontext* vg, float cx, float cy, NVGcolor colour)
{
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.6f);
  nvgLineCap(vg, NVG_ROUND);
  // Eight teeth stand 45 degrees apart, from radius 5.5 to 7.5. Their round caps reach inwards to
  // 4.7 and so join the ring, whose 1.6 wide stroke extends from 3.7 to 5.3.
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * float(M_PI) / 4;
    nvgBeginPath(vg);
    nvgMoveTo(vg, cx + 5.5f * std::cos(a), cy + 5.5f * std::sin(a));
    nvgLineTo(vg, cx + 7.5f * std::cos(a), cy + 7.5f * std::sin(a));
    nvgStroke(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, 4.5f);
  nvgStroke(vg);
}

void DrawPill(NVGcontext* vg, const Rect& r, const std::string& label, bool on, bool hovered, bool enabled)
{
  // The saved state keeps the dimming of a disabled pill from leaking into whatever is drawn next,
  // so an early return must not skip nvgRestore.
  nvgSave(vg);
  if (!enabled) nvgGlobalAlpha(vg, 0.45f);
  nvgBeginPath(vg);
  // A radius of half the inset height turns the ends into full half circles.
  nvgRoundedRect(vg, r.x + 0.75f, r.y + 0.75f, r.w - 1.5f, r.h - 1.5f, (r.h - 1.5f) / 2);
  nvgFillColor(vg, on ? Rgb(14, 60, 66) : hovered ? Rgb(40, 42, 46) : Rgb(26, 28, 31));
  nvgFill(vg);
  nvgStrokeColor(vg, on ? Rgb(62, 232, 242, hovered ? 255 : 204) : hovered ? Rgb(110, 113, 118) : Rgb(64, 67, 72));
  nvgStrokeWidth(vg, 1.2f);
  nvgStroke(vg);
  const float dotX = r.x + r.h / 2 + 2;
  kelvara::ui::DrawGlowDot(vg, dotX, r.y + r.h / 2, 3.5f, on ? kCyan() : Rgb(110, 113, 118), on);
  // The label starts 9 after the dot centre and the 16 taken off the room leaves 7 free at the
  // right. For r.w = 100 and r.h = 24 the dot is at r.x + 14 and the text may run from r.x + 23 to
  // r.x + 93.
  DrawFittedText(vg, dotX + 9, r.y + r.h / 2 + 0.5f, label, 11.5f, r.x + r.w - dotX - 16,
                 on ? kCyan() : hovered ? Rgb(214, 216, 220) : Rgb(176, 179, 185), 1.6f, 0, "Saira");
  nvgRestore(vg);
}

// A switch with a two-line caption. The value text at the right appears just while the switch is
// on and the text is not empty.
void DrawOriginalMatchToggle(NVGcontext* vg, const Rect& r, bool on, const std::string& valueText, bool hovered)
{
  const Rect b{r.x + 0.75f, r.y + 0.75f, r.w - 1.5f, r.h - 1.5f};
  const float yc = b.y + b.h / 2;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, b.x, b.y, b.w, b.h, 6);
  nvgFillColor(vg, Rgb(26, 28, 31));
  nvgFill(vg);
  nvgStrokeColor(vg, on ? Rgb(62, 232, 242, hovered ? 255 : 150) : hovered ? Rgb(62, 232, 242, 219) : Rgb(64, 67, 72));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const float sx = b.x + 12;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, sx, yc - 8, 28, 16, 8);
  nvgFillColor(vg, on ? Rgb(14, 60, 66) : Rgb(36, 38, 42));
  nvgFill(vg);
  nvgStrokeColor(vg, on ? Rgb(62, 232, 242, 209) : Rgb(70, 73, 78));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  // The knob rests 8 units from either end of the 28 wide track: at sx + 8 when off and at sx + 20
  // when on.
  kelvara::ui::DrawGlowDot(vg, on ? sx + 20 : sx + 8, yc, 4, on ? kCyan() : Rgb(130, 133, 138), on);
  const NVGcolor label = on ? kCyan() : Rgb(176, 179, 185);
  DrawSpacedText(vg, sx + 38, yc - 6, "LUFS MATCH", 11.5f, label, 1.4f, 0, "Saira");
  DrawSpacedText(vg, sx + 38, yc + 7.5f, "ORIGINAL", 10, WithAlpha(label, 0.75f), 1.0f, 0, "Saira");
  if (on && !valueText.empty())
    DrawSpacedText(vg, b.x + b.w - 9, yc + 7.5f, valueText, 11, kCyan(), 0.2f, 2, "Rajdhani");
}

namespace {

// The raised card behind the fold section and the settings.
void DrawCard(NVGcontext* vg, const Rect& r, int shadowAlpha)
{
  // Half a unit of inset puts the 1 wide outline on whole pixels when r has whole coordinates at
  // scale 1.
  const Rect c{r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1};
  // The shadow has to come first. The card then covers it except for the strip that its 3 unit
  // downward shift leaves showing.
  RoundRect(vg, c.x, c.y + 3, c.w, c.h, 9, Rgb(0, 0, 0, shadowAlpha));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, c.x, c.y, c.w, c.h, 8);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, c.y, 0, c.y + c.h, Rgb(40, 42, 46), Rgb(31, 33, 36)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgb(62, 232, 242, 140));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
}

void DrawCardLabel(NVGcontext* vg, float x, float y, const std::string& text, float maxWidth)
{
  DrawFittedText(vg, x, y, text, 11, maxWidth, Rgb(140, 143, 149), 2.0f, 0, "Saira");
}

}  // namespace

// Draws the card with its title and two captions, not the controls. The captions are 52 apart (17,
// 69, 121), and controls placed between them depend on that spacing.
void DrawFoldPanel(NVGcontext* vg, const Rect& r, const std::string& title)
{
  DrawCard(vg, r, 90);
  // The group note can make the title longer than the card: it shrinks, then ends in "..".
  DrawCardLabel(vg, r.x + 14, r.y + 17, title, r.w - 28);
  DrawCardLabel(vg, r.x + 14, r.y + 69, "PEAK CEILING", r.w - 28);
  DrawCardLabel(vg, r.x + 14, r.y + 121, "MUTE GROUP", r.w - 28);
}

void DrawSettingsCard(NVGcontext* vg, const Rect& r)
{
  DrawCard(vg, r, 120);
  DrawCardLabel(vg, r.x + 14, r.y + 19, "SPURFARBE IM MIXER", r.w - 28);
}

// Paints the colour band from the top of the frame down to B and returns the text colour for
// titles on it. Colour 0 means no track colour: an etched line replaces the band and the light
// text colour is returned.
NVGcolor DrawTrackColourBand(NVGcontext* vg, float W, float B, int32_t colour, float tint)
{
  if (colour == 0) {
    kelvara::ui::DrawEtchedLine(vg, 9, W - 9, B);
    return Rgb(240, 241, 243);
  }
  const Rgba c = TrackColour(colour, 0);
  // The opacity is 1.4 times the tint, capped at 0.92. A tint of 0.5 gives 0.70, and from about
  // 0.66 upwards the cap holds.
  const float g = std::clamp(1.4f * tint, 0.0f, 0.92f);
  if (g > 0.005f) {
    nvgBeginPath(vg);
    // The top corners follow the rounding of the frame body while the bottom ones stay square, so
    // that the band meets the line below it.
    nvgRoundedRectVarying(vg, 9, 9, W - 18, B - 9, 9, 9, 0, 0);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 9, 0, B, Host(colour, g), Host(colour, 0.78f * g)));
    nvgFill(vg);
  }
  // This strip keeps the full track colour whatever the tint, so a track with tint 0 still shows
  // its colour.
  RoundRect(vg, 9, B - 1, W - 18, 3, 0, Host(colour));
  // Brightness of the colour on a 0 to 1 scale, weighted with the Rec. 709 factors because green
  // looks far brighter than blue.
  const float L = 0.2126f * c.r / 255.0f + 0.7152f * c.g / 255.0f + 0.0722f * c.b / 255.0f;
  // Estimates the brightness of the band mixed with the dark body, taken as 0.16, and picks dark
  // text above 0.58. White at g = 0.70 gives 0.70 + 0.048 = 0.748, so dark text; at g = 0.42 it
  // gives about 0.51, so light text.
  return L * g + (1 - g) * 0.16f > 0.58f ? Rgb(22, 24, 28) : Rgb(240, 241, 243);
}

namespace {
// Builds from the right edge leftwards: each piece is right-aligned and its returned width places
// the next. A longer version text therefore pushes the maker name and the logo to the left.
void DrawRightBlock(NVGcontext* vg, float W, float yF, const std::string& version)
{
  const float wVersion = DrawSpacedText(vg, W - 24, yF, version, 8.5f, Rgb(140, 143, 149), 1.6f, 2, "Michroma");
  const float makerRight = W - 24 - wVersion - 10;
  const float wMaker =
      DrawSpacedText(vg, makerRight, yF, "KELVARA AUDIO", 8.5f, Rgb(176, 179, 185), 0.9f, 2, "Michroma");
  kelvara::ui::DrawLogoBars(vg, makerRight - wMaker - 7 - 13.578125f, yF, 11, Rgb(176, 179, 185), Rgb(255, 183, 74, 219));
}
}  // namespace

// There are three footers: wide, compact with the product name centred on one row, and compact
// with two centred rows. The centred flag matters just when compact is set. A null title leaves
// out the band and both title lines.
void DrawEditorFrame(NVGcontext* vg, float W, float H, const std::string& version, bool compact, bool centred,
                     const FrameTitle* title)
{
  RoundRect(vg, 0, 0, W, H, 0, Rgb(17, 19, 23));
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, W, H);
  // A soft shadow shifted down by 6. The body painted next hides its middle, so what remains
  // visible is the rim around the window.
  nvgFillPaint(vg, nvgBoxGradient(vg, 8, 14, W - 16, H - 16, 10, 18, Rgb(0, 0, 0, 150), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 8, 8, W - 16, H - 16, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 8, 0, H - 8, Rgb(45, 47, 51), Rgb(35, 37, 40)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgb(62, 65, 70));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  // F is the line above the footer, and yF the middle between it and the body's lower edge at H -
  // 8. The two-row footer needs 12 more units: with H = 724 it has F = 676 and yF = 696.
  const float F = (!compact || centred) ? H - 36 : H - 48;
  const float yF = (H - 8 + F) / 2;
  if (title) {
    // The band must be painted over the body and under the titles, and its result colours both
    // lines, with the small one at 70 percent of the opacity.
    const NVGcolor text = DrawTrackColourBand(vg, W, 58, title->colour, title->tint);
    DrawSpacedText(vg, 24, 26, "MASTER", 9, WithAlpha(text, text.a * 0.7f), 2.0f, 0, "Michroma");
    DrawFittedText(vg, 23, 43, title->title, 20, title->maxTitleWidth, text, 0.6f, 0, "Saira");
  }
  kelvara::ui::DrawEtchedLine(vg, 9, W - 9, F);
  const NVGcolor light = Rgb(240, 241, 243), grey = Rgb(176, 179, 185);
  if (!compact) {
    DrawSectionTitle(vg, 24, yF, "ITU-R BS.1770", 0);
    DrawRightBlock(vg, W, yF, version);
    const float wMaker = TextWidth(vg, "KELVARA AUDIO", 8.5f, 0.9f, "Michroma");
    const float wVersion = TextWidth(vg, version, 8.5f, 1.6f, "Michroma");
    // Repeats the widths and gaps of DrawRightBlock to find where the logo begins. Change sizes,
    // spacings or gaps in both places, or the product name will drift into the block.
    const float logoLeft = W - 24 - wVersion - 10 - wMaker - 7 - 13.578125f;
    const float wOra = TextWidth(vg, "ORA", 10, 1.6f, "Michroma"), wLev = TextWidth(vg, "LEV", 10, 1.6f, "Michroma");
    const float x = logoLeft - 22 - wOra - 6 - wLev;
    DrawSpacedText(vg, x, yF + 0.5f, "LEV", 10, light, 1.6f, 0, "Michroma");
    DrawSpacedText(vg, x + wLev + 6, yF + 0.5f, "ORA", 10, grey, 1.6f, 0, "Michroma");
  } else if (centred) {
    const float wLev = TextWidth(vg, "LEV", 11, 2.0f, "Michroma"), wOra = TextWidth(vg, "ORA", 11, 2.0f, "Michroma");
    // Both words and the gap of 8 are centred as one unit, and rounding starts them on a whole
    // coordinate.
    const float x = std::round(W / 2 - (wLev + 8 + wOra) / 2);
    DrawSpacedText(vg, x, yF + 0.5f, "LEV", 11, light, 2.0f, 0, "Michroma");
    DrawSpacedText(vg, x + wLev + 8, yF + 0.5f, "ORA", 11, grey, 2.0f, 0, "Michroma");
    DrawRightBlock(vg, W, yF, version);
  } else {
    const float wLev = TextWidth(vg, "LEV", 10, 1.6f, "Michroma"), wOra = TextWidth(vg, "ORA", 10, 1.6f, "Michroma");
    const float x = std::round(W / 2 - (wLev + 6 + wOra) / 2);
    DrawSpacedText(vg, x, yF - 6.5f, "LEV", 10, light, 1.6f, 0, "Michroma");
    DrawSpacedText(vg, x + wLev + 6, yF - 6.5f, "ORA", 10, grey, 1.6f, 0, "Michroma");
    const float wMaker = TextWidth(vg, "KELVARA AUDIO", 7.5f, 0.9f, "Michroma");
    const float wVersion = TextWidth(vg, version, 7.5f, 1.4f, "Michroma");
    // The 17.109375 is the distance from the logo's start to the maker name. It enters the total
    // width here and the text positions below, so these must change together.
    const float x2 = std::round(W / 2 - (wMaker + 17.109375f + 8 + wVersion) / 2);
    kelvara::ui::DrawLogoBars(vg, x2, yF + 8, 9, grey, Rgb(255, 183, 74, 219));
    DrawSpacedText(vg, x2 + 17.109375f, yF + 8, "KELVARA AUDIO", 7.5f, grey, 0.9f, 0, "Michroma");
    DrawSpacedText(vg, x2 + 17.109375f + wMaker + 8, yF + 8, version, 7.5f, Rgb(140, 143, 149), 1.4f, 0, "Michroma");
  }
}

// Uses fixed coordinates on a 380 by 724 page. A pendingZoom of 0 or less means that no zoom badge
// is shown.
void DrawTrackPage(NVGcontext* vg, const ViewModel& vm, const std::string& version, float pendingZoom)
{
  DrawEditorFrame(vg, 380, 724, version, true, false, nullptr);
  DrawCornerGrip(vg, 380, 724);
  if (pendingZoom > 0.0f) {
    RoundRect(vg, 230, 681, 124, 34, 6, Rgb(14, 60, 66));
    nvgBeginPath(vg);
    nvgRect(vg, 230.5f, 681.5f, 123, 33);
    nvgStrokeColor(vg, kCyan());
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    nvgFontFace(vg, "Rajdhani");
    nvgFontSize(vg, 22);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg, kCyan());
    // Rounding matters because a product just under a whole number would otherwise show one
    // percent too little. A factor of 1.25 reads "ZOOM 125 %".
    nvgText(vg, 292, 699, kelvara::ui::FormatC("ZOOM %d %%", int(std::lround(pendingZoom * 100))).c_str(), nullptr);
  }
  NVGcolor band = DrawTrackColourBand(vg, 380, 82, vm.trackColour, vm.colourTint);
  // Amber marks that another track than the own one is shown. The track counter below keeps the
  // band's colour in either case.
  const NVGcolor title = vm.viewingOther ? kAmber() : band;
  DrawFittedText(vg, 22, 32, vm.instanceName, 25, 272, title, 0.6f, 0, "Saira");
  if (vm.trackCount > 1)
    DrawSpacedText(vg, 78, 64.5f, kelvara::ui::FormatC("SPUR %d / %d", vm.trackPosition, vm.trackCount), 10.5f,
                   WithAlpha(band, band.a * 0.75f), 1.6f, 0, "Saira");
  // The text is right-aligned at 258. With one track there is no counter, so the room grows from
  // 100 to 180 and the name may reach back to x = 78, where the counter would start.
  if (!vm.masterName.empty())
    DrawFittedText(vg, 258, 64.5f, "Master: " + vm.masterName, 11, vm.trackCount < 2 ? 180.0f : 100.0f,
                   Rgb(62, 232, 242, 220), 0.3f, 2, "Saira");
  DrawStatusLabel(vg, {20, 166, 164, 14}, "LEARN", Rgb(176, 179, 185), vm.learning ? 2 : 1);
  DrawSpacedText(vg, 198, 173.5f, "GAIN STAGE", 11.5f, kAmber(), 1.8f, 0, "Saira");
  DrawDivider(vg, 190, 166, 52, 255);
  DrawPanelFrame(vg, {20, 260, 340, 104});
  DrawPanelFrame(vg, {20, 376, 340, 288});
  // Must follow the panel frame, which would cover it. The wash scales with the tint and is
  // skipped when barely visible, while the bars at the top and bottom keep full strength.
  if (vm.trackColour != 0) {
    if (vm.colourTint > 0.005f) RoundRect(vg, 23, 379, 131, 282, 5, Host(vm.trackColour, 0.42f * vm.colourTint));
    RoundRect(vg, 31, 379, 115, 4, 2, Host(vm.trackColour));
    RoundRect(vg, 31, 657, 115, 4, 2, Host(vm.trackColour));
  }
  DrawDivider(vg, 156, 388, 264, 255);
  DrawSpacedText(vg, 176, 609.5f, "RESET", 11.5f, Rgb(176, 179, 185), 1.8f, 0, "Saira");
  RoundRect(vg, 174, 587, 184, 1, 0, Rgb(255, 255, 255, 16));
  DrawSpacedText(vg, 103, 401, FormatDb(vm.levelPlane), 17, kAmber(), 0.5f, 1, "Rajdhani");
  // The values are references to the ViewModel's strings, so no text is copied; the table lives no
  // longer than this call. Rows are 44 apart, with each value 21 below its label.
  const struct {
    const char* label;
    float labelY;
    const std::string& value;
    float valueY;
    NVGcolor colour;
  } rows[] = {{"MEASURED", 393, vm.measuredText, 414, Rgb(214, 216, 220)},
              {"APPLIED", 437, vm.appliedGainText, 458, kAmber()},
              {"TOTAL GAIN", 481, vm.gainText, 502, kAmber()}};
  for (const auto& row : rows) {
    DrawSpacedText(vg, 174, row.labelY, row.label, 11.5f, Rgb(140, 143, 149), 2.2f, 0, "Saira");
    DrawSpacedText(vg, 176, row.valueY, row.value, 24, row.colour, 1.0f, 0, "Rajdhani");
  }
  DrawWrappedText(vg, {176, 511, 176, 30}, vm.statusText, 11.5f, Rgb(140, 143, 149), 2, 1.15f);
  DrawSpacedText(vg, 174, 549, "PINK MIX", 11.5f, Rgb(62, 232, 242, 200), 2.2f, 0, "Saira");
  DrawSpacedText(vg, 358, 549.5f, vm.pinkTrimText, 13, Rgb(62, 232, 242, 200), 0.5f, 2, "Rajdhani");
}

// Panels that move with the window size take their place from the layout, while headings near the
// top use fixed heights. Moving one of those areas in the layout means checking the constants here
// too.
void DrawMasterPage(NVGcontext* vg, const MasterLayout& L, const ViewModel& vm, const std::string& version)
{
  const float W = L.width, H = L.height;
  FrameTitle title;
  title.title = vm.masterSlotName;
  title.colour = vm.masterColour;
  title.tint = vm.masterTint;
  // The title starts at 23 and ends 12 before the mode switch; a shown back button takes its width
  // plus 12 more. With the switch at 400 and a 60 wide button, 400 - 35 - 72 leaves 293.
  title.maxTitleWidth = L.modeSwitch.x - 12 - 23 - (vm.masterShown ? L.back.w + 12 : 0.0f);
  DrawEditorFrame(vg, W, H, version, false, false, &title);
  DrawSectionTitle(vg, 22, 75, "SESSION", 0);
  DrawPanelFrame(vg, L.statusStrip);
  const char* labels[4] = {"MIX = NOISE REF", "LARGEST TRIM", "TRACKS MEASURED", "OVERLAP"};
  // Pointers avoid copying the strings. The order must match the labels above, because both arrays
  // share one index.
  const std::string* values[4] = {&vm.pinkReferenceText, &vm.largestTrimText, &vm.measuredCountText, &vm.overlapText};
  for (int i = 0; i < 4; ++i) {
    // Centres each entry in its quarter of the strip. A strip 800 wide puts them 100, 300, 500 and
    // 700 from its left edge.
    const float cx = L.statusStrip.x + (float(i) + 0.5f) * L.statusStrip.w / 4;
    DrawSectionTitle(vg, cx, 145, labels[i], 1);
    DrawSpacedText(vg, cx, 169, *values[i], 22, i == 0 ? Rgb(214, 216, 220) : kAmber(), 1.0f, 1, "Rajdhani");
  }
  DrawSectionTitle(vg, 22, 211, "PINK NOISE TRIM  (OPTIONAL)", 0);
  // The value stands beside the match button, vertically centred on it, and turns grey when the
  // match is not shown.
  DrawSpacedText(vg, L.lufsMatch.x + L.lufsMatch.w + 6, L.lufsMatch.y + L.lufsMatch.h / 2 + 0.5f, vm.lufsMatchText, 14,
                 vm.lufsMatchShown ? kCyan() : Rgb(88, 91, 97), 0.5f, 0, "Rajdhani");
  DrawSpacedText(vg, W - 22, 227, "hell = über dem Rauschen", 11, Rgb(140, 143, 149), 0.5f, 2, "Saira");
  DrawSpacedText(vg, W - 22, 241, "orange Rahmen = Überdeckung", 11, Rgb(255, 183, 74, 204), 0.5f, 2, "Saira");
  DrawPanelFrame(vg, L.mapFrame);
  DrawSectionTitle(vg, 22, L.mixerTop - 9, "MIXER", 0);
  DrawPanelFrame(vg, L.mixerFrame);
  const float M = L.faderColumn, D = L.buttonColumn, top = L.mixerTop, mh = L.mixerHeight;
  // Both lines stand 4 to the left of their column and stop 8 short of the mixer's top and bottom.
  DrawDivider(vg, M - 4, top + 8, mh - 16, 255);
  DrawDivider(vg, D - 4, top + 8, mh - 16, 255);
  DrawSpacedText(vg, M + 48, top + 18, "MASTER", 9, Rgb(240, 241, 243), 1.6f, 1, "Michroma");
  // Centred on M + 48 with 94 of room, so a long name shrinks or is cut between M + 1 and M + 95.
  DrawFittedText(vg, M + 48, top + 33, vm.masterSlotName, 10.5f, 94, Rgb(140, 143, 149), 0, 1, "Saira");
  DrawSpacedText(vg, D + 42, top + 18, "DCA", 9, kAmber(), 1.6f, 1, "Michroma");
  DrawSpacedText(vg, D + 42, top + 33, "all tracks", 10.5f, Rgb(140, 143, 149), 0, 1, "Saira");
  // Measured from the mixer's lower end, so both readings keep their distance from the bottom when
  // the mixer grows taller.
  DrawSpacedText(vg, M + 48, top + mh - 76, FormatDb(vm.masterLevelPlane), 16, kAmber(), 0.5f, 1, "Rajdhani");
  DrawSpacedText(vg, D + 42, top + mh - 76, FormatDb(vm.masterDca), 16, kAmber(), 0.5f, 1, "Rajdhani");
  DrawCornerGrip(vg, W, H);
  (void)H;
}

}  // namespace levora::ui
