// The header with the title and the settings button, the status line, the module frames' own buttons, the
// "+ MODULE" button with its menu, the presets button with its menu, and the about card.
#include <algorithm>
#include <cmath>
#include <string>

#include "FactoryPresets.h"
#include "MakerLinks.h"
#include "ViewDrawing.h"
#include "ViewText.h"
#include "shared/ui/DrawingHelpers.h"

namespace glimra_draw {

// Draws a gear as one 32-point outline. In each group of four points, those with i % 4 equal to 1
// or 2 sit at radius c and the other two at 0.78c, which gives eight teeth 45 degrees apart. c is
// the outer radius, so every part of the icon scales with it.
void DrawGearIcon(NVGcontext* vg, float cx, float cy, float c, NVGcolor colour)
{
  nvgBeginPath(vg);
  for (int i = 0; i < 32; ++i) {
    const float a = float(i) * 2 * NVG_PI / 32 - NVG_PI / 32;
    const float r = (i % 4 == 1 || i % 4 == 2) ? c : 0.78f * c;
    if (i == 0) nvgMoveTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
    else nvgLineTo(vg, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  nvgClosePath(vg);
  nvgCircle(vg, cx, cy, 0.36f * c);
  // The winding applies to the sub-path added last, so this has to follow the circle directly. It
  // turns the circle into a hole, and whatever was painted behind the gear shows through its
  // centre.
  nvgPathWinding(vg, NVG_HOLE);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

// Paints the strip above the module area, the title, the settings button and the status line at
// the foot. Both rows of text are placed from measured widths: the title runs left to right, each
// part starting after the width of the one before, while the footer is built from the right edge
// inwards.
void DrawHeader(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect R{0, 0, s.width, l.moduleArea.y};
  nvgBeginPath(vg);
  nvgRect(vg, R.x, R.y, R.w, R.h);
  nvgFillPaint(vg, nvgLinearGradient(vg, R.x, R.y, R.x, R.y + R.h, Rgb(15, 16, 19), Rgb(11, 12, 14)));
  nvgFill(vg);
  nvgBeginPath(vg);
  // The half-unit inset puts the one-unit stroke wholly inside the strip. On the edge itself, half
  // of its width would fall outside.
  nvgRect(vg, R.x + 0.5f, R.y + 0.5f, R.w - 1, R.h - 1);
  nvgStrokeColor(vg, Rgb(0, 0, 0));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  const float titleY = l.gearCentreY;
  kelvara::ui::DrawLogoBars(vg, R.x + 18, titleY, 20, Rgb(240, 241, 243), kAmber);
  // The title starts 12 after the logo's allotted width, which is 1.234375 times the size given to
  // DrawLogoBars: 20 gives 24.6875 here, and 12 gives the 14.8125 used in the footer. Change the
  // size and this number has to change with it.
  const float x1 = R.x + 18 + 24.6875f + 12;
  const float w = Text(vg, x1, titleY, "Michroma", 18, 2.6f, 0, Rgb(240, 241, 243), "KELVARA");
  Text(vg, x1 + w + 12, titleY, "Michroma", 18, 2.6f, 0, Rgb(176, 179, 185), "Glimra");

  const float cx = l.gearCentreX, cy = l.gearCentreY, r = l.gearRadius;
  const bool open = s.settingsOpen, hovered = s.hoverItem == 1;
  // The halo goes down before the disc, which then covers its middle. The gradient starts at 0.8r,
  // under the disc, and reaches zero alpha at 2.2r, exactly the radius of the filled circle, so no
  // rim shows.
  if (open || hovered) {
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, 2.2f * r);
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, 0.8f * r, 2.2f * r, Rgb(62, 232, 242, open ? 70 : 35),
                                       Rgb(62, 232, 242, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillPaint(vg, open ? nvgLinearGradient(vg, cx, cy - r, cx, cy + r, Rgb(16, 52, 57), Rgb(12, 36, 40))
                        : nvgLinearGradient(vg, cx, cy - r, cx, cy + r, Rgb(52, 54, 59), Rgb(36, 38, 42)));
  nvgFill(vg);
  // Open takes precedence over hovered, here and in the fill, so a settings button that is open
  // looks the same whether or not the pointer is on it, and hover only shows while it is closed.
  nvgStrokeColor(vg, open ? kAccent : hovered ? Rgb(62, 232, 242, 160) : Rgb(20, 21, 24));
  nvgStrokeWidth(vg, open ? 1.6f : 1.2f);
  nvgStroke(vg);
  DrawGearIcon(vg, cx, cy, 8.5f, open || hovered ? kAccent : Rgb(170, 173, 178));

  // The status line runs along the foot of the editor.
  const float statusY = l.footerTextY;
  nvgBeginPath(vg);
  nvgMoveTo(vg, R.x + 1, l.footerTop + 0.5f);
  nvgLineTo(vg, R.x + R.w - 1, l.footerTop + 0.5f);
  nvgStrokeColor(vg, Rgb(28, 30, 34));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const StatusText status = MakeStatusText(s);
  const NVGcolor colour = status.severity == 2 ? kRed : status.severity == 1 ? kAmber : Rgb(140, 143, 149);
  Text(vg, R.x + 18, statusY, "Saira", 11.5f, 2.6f, 0, colour, status.text.c_str());
  // The version text ends 30 from the right edge, so its width must be known before it is drawn.
  // Font, size and spacing must match the Text call below, or the right margin drifts. The maker's
  // name then ends 16 to the left of the version, and the logo's allotted width ends 8 to the left
  // of the name, so a longer version string pushes both along.
  const float vw = TextWidth(vg, "Michroma", 10.5f, 2.2f, s.versionText.c_str());
  Text(vg, R.x + R.w - 30 - vw, statusY + 0.5f, "Michroma", 10.5f, 2.2f, 0, Rgb(140, 143, 149),
       s.versionText.c_str());
  const float mw = TextWidth(vg, "Michroma", 10.5f, 2.2f, "KELVARA AUDIO");
  const float x2 = R.x + R.w - 30 - vw - 16 - mw;
  Text(vg, x2, statusY + 0.5f, "Michroma", 10.5f, 2.2f, 0, Rgb(176, 179, 185), "KELVARA AUDIO");
  kelvara::ui::DrawLogoBars(vg, x2 - 14.8125f - 8, statusY, 12, Rgb(176, 179, 185), Rgb(255, 183, 74, 220));
}

// Draws one small frame button: 3 is the gear, 2 a cross, and any other value four corner
// brackets, where 0 differs from the rest. Hover beats emphasis for the ink, and emphasis is the
// accent colour at reduced alpha.
void DrawFrameIconButton(NVGcontext* vg, const ViewRect& r, int icon, bool hovered, bool emphasised)
{
  FillRoundRect(vg, r, 5, hovered ? Rgb(42, 46, 50, 235) : Rgb(24, 26, 30, 200));
  const NVGcolor ink = hovered ? kAccent : emphasised ? Rgb(62, 232, 242, 191) : Rgb(176, 179, 185);
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  if (icon == 3) {
    DrawGearIcon(vg, cx, cy, 6.5f, ink);
    return;
  }
  nvgBeginPath(vg);
  if (icon == 2) {
    nvgMoveTo(vg, cx - 4.5f, cy - 4.5f);
    nvgLineTo(vg, cx + 4.5f, cy + 4.5f);
    nvgMoveTo(vg, cx + 4.5f, cy - 4.5f);
    nvgLineTo(vg, cx - 4.5f, cy + 4.5f);
  } else {
    // d is the distance of each bracket's corner from the centre and f the direction of its arms.
    // For icon 0 the right-hand corners sit at +6 and their arms run back to +2.5, so the brackets
    // frame the centre. Otherwise the corners sit at +2 and the arms run out to +5.5, so the
    // brackets turn away from it.
    const float d = icon == 0 ? 6.0f : 2.0f, f = icon == 0 ? 1.0f : -1.0f;
    for (int i : {-1, 1})
      for (int j : {-1, 1}) {
        const float px = cx + d * float(i), py = cy + d * float(j);
        nvgMoveTo(vg, px - 3.5f * float(i) * f, py);
        nvgLineTo(vg, px, py);
        nvgLineTo(vg, px, py - 3.5f * float(j) * f);
      }
  }
  nvgLineCap(vg, NVG_ROUND);
  nvgLineJoin(vg, NVG_ROUND);
  nvgStrokeColor(vg, ink);
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  // The cap is context state that outlives this call. Strokes elsewhere, such as the header's
  // rules, don't set it themselves and would get round ends if it stayed round.
  nvgLineCap(vg, NVG_BUTT);
}

// Draws the grip and settings button on every laid-out module, and the close button only on the
// one under the pointer. Nothing is drawn while a module is being moved. Hover is matched by
// module kind: hoverIndex has to equal the kind as well as hoverItem naming the part.
void DrawModuleFrameControls(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  if (s.movingModule >= 0) return;
  for (const ModuleRect& m : l.modules) {
    const int k = m.kind;
    // The kind indexes the layout's per-kind rectangles below, so a value outside the range must
    // be skipped before any of them is read.
    if (k < 0 || k >= kModuleKindCount) continue;
    const ViewRect& H = l.moduleMoveHandle[k];
    nvgBeginPath(vg);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 2; ++j) nvgCircle(vg, H.x + H.w / 2 - 12.5f + 5 * float(i), H.y + 5 + 4 * float(j), 1.2f);
    NVGcolor dots = Rgb(150, 155, 162, k == s.hoveredModule ? 150 : 70);
    // The grip has four levels: accent when the pointer is on the grip itself, a fainter accent
    // when it is elsewhere in that module's header, then grey at alpha 150 for the hovered module
    // and 70 for the others.
    if (s.hoverItem == 52 && s.hoverIndex == k) dots = Rgb(62, 232, 242, 235);
    else if (k == s.hoveredModule && s.pointerInModuleHeader) dots = Rgb(62, 232, 242, 170);
    nvgFillColor(vg, dots);
    nvgFill(vg);
    const ViewRect& S = l.moduleSettingsButton[k];
    const bool settingsHovered = s.hoverItem == 50 && s.hoverIndex == k;
    FillRoundRect(vg, S, 5, settingsHovered ? Rgb(42, 46, 50, 235) : Rgb(24, 26, 30, 200));
    DrawGearIcon(vg, S.x + S.w / 2, S.y + S.h / 2, 6.5f, settingsHovered ? kAccent : Rgb(176, 179, 185));
    if (k == s.hoveredModule)
      DrawFrameIconButton(vg, l.moduleCloseButton[k], 2, s.hoverItem == 48 && s.hoverIndex == k,
                          s.pointerInModuleHeader);
  }
}

// Draws the icon for a module kind in a box of roughly 20 units around cx, cy. The sizes are
// fixed, so a caller wanting another size scales the context and passes 0, 0, as the presets menu
// does. Stroke and fill colours are both set up front because some kinds stroke, some fill and
// some do both. An unknown kind draws nothing.
void DrawModuleIcon(NVGcontext* vg, int kind, float cx, float cy, NVGcolor colour)
{
  nvgStrokeColor(vg, colour);
  nvgFillColor(vg, colour);
  nvgStrokeWidth(vg, 1.4f);
  nvgLineCap(vg, NVG_ROUND);
  nvgLineJoin(vg, NVG_ROUND);
  // n counts points, not floats: pts holds n pairs of x and y relative to the icon's centre, so
  // the twelve numbers of kind 0 are passed as 6.
  auto polyline = [&](const float* pts, int n) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, cx + pts[0], cy + pts[1]);
    for (int i = 1; i < n; ++i) nvgLineTo(vg, cx + pts[2 * i], cy + pts[2 * i + 1]);
    nvgStroke(vg);
  };
  switch (kind) {
    case 0: {
      const float p[] = {-9, 6, -5, -1, -2, 2, 2, -6, 6, 1, 9, 4};
      polyline(p, 6);
      break;
    }
    case 1:
      nvgBeginPath(vg);
      // The top is written as the baseline minus the height, so the three bars of 5, 9 and 13 all
      // stand on cy + 7.
      nvgRect(vg, cx - 8, cy + 7 - 5, 4, 5);
      nvgRect(vg, cx - 2, cy + 7 - 9, 4, 9);
      nvgRect(vg, cx + 4, cy + 7 - 13, 4, 13);
      nvgFill(vg);
      break;
    case 2:
      nvgBeginPath(vg);
      nvgArc(vg, cx, cy + 7, 10, -2.4f, -0.74f, NVG_CW);
      // The move starts a new sub-path, so the needle runs from the arc's centre without a line
      // joining it to the arc's end.
      nvgMoveTo(vg, cx, cy + 7);
      nvgLineTo(vg, cx + 5, cy - 2);
      nvgStroke(vg);
      break;
    case 3:
      nvgBeginPath(vg);
      nvgRect(vg, cx - 6, cy - 2, 4, 9);
      nvgRect(vg, cx + 2, cy - 5, 4, 12);
      nvgFill(vg);
      break;
    case 4:
      nvgBeginPath(vg);
      nvgMoveTo(vg, cx, cy - 8);
      nvgLineTo(vg, cx + 8, cy);
      nvgLineTo(vg, cx, cy + 8);
      nvgLineTo(vg, cx - 8, cy);
      nvgClosePath(vg);
      nvgStroke(vg);
      nvgBeginPath(vg);
      nvgEllipse(vg, cx, cy, 2.5f, 5);
      nvgFill(vg);
      break;
    case 5:
    case 9: {
      if (kind == 9) {
        const float axis[] = {-9, 0, 9, 0};
        polyline(axis, 2);
      }
      // Nineteen points, one per unit from -9 to 9, need 38 floats, so the array size and the loop
      // bound must change together. Kind 5 traces one full sine cycle. Kind 9 traces about one and
      // a half cosine cycles, since 9.4 is close to three times pi, over the axis line drawn
      // first.
      float p[38];
      for (int i = 0; i <= 18; ++i) {
        p[2 * i] = -9 + float(i);
        p[2 * i + 1] = kind == 5 ? -6 * std::sin(float(i) / 18 * 6.283f) : -6 * std::cos(float(i) / 18 * 9.4f);
      }
      polyline(p, 19);
      break;
    }
    case 6:
      nvgBeginPath(vg);
      for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row)
          if ((col + row) % 2 == 0 || col == 2) nvgRect(vg, cx - 9 + 5 * float(col), cy - 7 + 5 * float(row), 4, 4);
      nvgFill(vg);
      break;
    case 7: {
      const float line[] = {0, -8, 0, 8};
      polyline(line, 2);
      nvgBeginPath(vg);
      nvgEllipse(vg, cx - 4, cy + 4, 3.5f, 2);
      nvgEllipse(vg, cx + 3, cy - 1, 4, 2);
      nvgEllipse(vg, cx + 6, cy - 6, 2.5f, 1.5f);
      nvgFill(vg);
      break;
    }
    case 8:
      nvgBeginPath(vg);
      nvgCircle(vg, cx, cy + 1, 1.8f);
      for (const auto& [x, y] : {std::pair{-8.f, -8.f}, {-1.5f, -9.f}, {5.f, -8.f}, {-9.f, 5.f}, {6.f, 5.f}})
        nvgRect(vg, cx + x, cy + y, 3, 3);
      nvgFill(vg);
      break;
    default: break;
  }
  nvgLineCap(vg, NVG_BUTT);
}

// Draws the pill that opens the module menu; a corner radius of half the height rounds its ends
// fully. The plus sign is two bars in one path, both centred on B.x + 21: 16 plus half of 10, and
// 20.25 plus half of 1.5.
void DrawAddModuleButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& B = l.addModuleButton;
  const bool open = s.addMenuOpen, hovered = s.hoverItem == 46;
  FillRoundRect(vg, B, B.h / 2, open ? Rgb(16, 52, 57) : hovered ? Rgb(52, 54, 59) : Rgb(38, 40, 44));
  StrokeRoundRect(vg, B, B.h / 2, open ? kAccent : hovered ? Rgb(62, 232, 242, 170) : Rgb(20, 21, 24), 1.2f);
  const NVGcolor ink = open || hovered ? kAccent : Rgb(214, 216, 220);
  nvgBeginPath(vg);
  nvgRect(vg, B.x + 16, B.y + B.h / 2 - 0.75f, 10, 1.5f);
  nvgRect(vg, B.x + 20.25f, B.y + B.h / 2 - 5, 1.5f, 10);
  nvgFillColor(vg, ink);
  nvgFill(vg);
  Text(vg, B.x + 36, B.y + B.h / 2 + 0.5f, "Saira", 12, 2.4f, 0, ink, "MODULE");
}

// Lists every module kind, whether or not it is in the layout, with the row number being the kind
// itself. Kinds in the layout get the accent colour and a tick, which gives way to a red cross
// while the row is hovered. The others stop after their name.
void DrawModulePicker(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& M = l.addMenu;
  // The shadow also covers the menu's own area, so it must be painted before the panel.
  MenuShadow(vg, M);
  FillRoundRect(vg, M, 10, Rgb(30, 32, 36, 250));
  StrokeRoundRect(vg, M, 10, Rgb(70, 73, 78), 1);
  for (int k = 0; k < kModuleKindCount; ++k) {
    const ViewRect& R = l.addMenuRows[k];
    const bool shown = LayoutShows(s.layout, k), hovered = s.hoverItem == 47 && s.hoverIndex == k;
    if (hovered) FillRoundRect(vg, {R.x, R.y + 2, R.w, R.h - 4}, 6, Rgb(255, 255, 255, 12));
    const float mid = R.y + R.h / 2;
    DrawModuleIcon(vg, k, R.x + 22, mid, shown ? kAccent : Rgb(140, 143, 149));
    Text(vg, R.x + 46, mid + 0.5f, "Saira", 13, 2, 0, shown ? Rgb(240, 241, 243) : Rgb(214, 216, 220),
         ModuleCatalogue(k).name);
    if (!shown) continue;
    const float cx = R.x + R.w - 20;
    nvgBeginPath(vg);
    if (hovered) {
      nvgMoveTo(vg, cx - 4, mid - 4);
      nvgLineTo(vg, cx + 4, mid + 4);
      nvgMoveTo(vg, cx + 4, mid - 4);
      nvgLineTo(vg, cx - 4, mid + 4);
    } else {
      nvgMoveTo(vg, cx - 5, mid);
      nvgLineTo(vg, cx - 1.5f, mid + 4);
      nvgLineTo(vg, cx + 5, mid - 4);
    }
    nvgStrokeColor(vg, hovered ? kRed : kAccent);
    nvgStrokeWidth(vg, 1.6f);
    nvgStroke(vg);
  }
  Text(vg, M.x + 18, M.y + M.h - 19, "Saira", 11, 0.3f, 0, Rgb(88, 91, 97), "Drag a module by its top edge to move it");
}

namespace {
// Compares upper-cased copies, so names differing only in case count as the same preset. With no
// current preset nothing matches, not even a preset whose own name is empty.
bool IsCurrentPreset(const ViewState& s, const std::string& name)
{
  return !s.currentPresetName.empty() && ToUpperCopy(s.currentPresetName) == ToUpperCopy(name);
}

// Shortens text to a width by giving FitWithEllipsis a way to measure candidates. Font, size and
// spacing must be those the result is then drawn with, or the fit is wrong.
std::string FitText(NVGcontext* vg, const std::string& text, const char* font, float size, float spacing, float width)
{
  return FitWithEllipsis(text, width, [&](const std::string& t) { return TextWidth(vg, font, size, spacing, t.c_str()); });
}
}  // namespace

// Draws the button with the current preset's name in capitals, or PRESETS when there is none. It
// draws nothing if the layout gave it no place.
void DrawPresetsButton(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& R = l.presetsButton;
  if (!R.Present()) return;
  const bool open = s.presetsMenuOpen, hovered = s.hoverItem == 55;
  FillRoundRect(vg, R, R.h / 2, open ? Rgb(16, 52, 57) : hovered ? Rgb(52, 54, 59) : Rgb(38, 40, 44));
  StrokeRoundRect(vg, R, R.h / 2, open ? kAccent : hovered ? Rgb(62, 232, 242, 170) : Rgb(20, 21, 24), 1.2f);
  const NVGcolor ink = open || hovered ? kAccent : Rgb(214, 216, 220);
  const float mid = R.y + R.h / 2;
  nvgBeginPath(vg);
  for (int i = 0; i < 3; ++i) nvgRect(vg, R.x + 15, mid - 4.75f + 4 * float(i), 10, 1.5f);
  nvgFillColor(vg, ink);
  nvgFill(vg);
  const std::string label = s.currentPresetName.empty() ? "PRESETS" : ToUpperCopy(s.currentPresetName);
  // The label starts at 34 and leaves 26 free on the right for the arrow, whose left tip is 18.5
  // from the edge. A button 160 wide therefore gives the text 100. The temporary string lives
  // until the end of the statement, so its pointer stays valid throughout the Text call.
  Text(vg, R.x + 34, mid + 0.5f, "Saira", 12, 2, 0, ink, FitText(vg, label, "Saira", 12, 2, R.w - 34 - 26).c_str());
  const float x = R.x + R.w - 15;
  nvgBeginPath(vg);
  // With y growing downwards, the open state puts the tip above the two ends and the closed state
  // puts it below.
  if (open) {
    const float c = mid - 1.5f;
    nvgMoveTo(vg, x - 3.5f, c + 2);
    nvgLineTo(vg, x, c - 2);
    nvgLineTo(vg, x + 3.5f, c + 2);
  } else {
    const float c = mid + 1;
    nvgMoveTo(vg, x - 3.5f, c - 2);
    nvgLineTo(vg, x, c + 2);
    nvgLineTo(vg, x + 3.5f, c - 2);
  }
  nvgStrokeColor(vg, ink);
  nvgStrokeWidth(vg, 1.4f);
  nvgStroke(vg);
}

// Draws the menu over rows already placed by the layout: factory presets first, then the user's,
// all in one list. The headings, the empty note and the save row are drawn outside that loop, so
// they appear however many rows there are.
void DrawPresetsMenu(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& M = l.presetsMenu;
  MenuShadow(vg, M);
  FillRoundRect(vg, M, 10, Rgb(30, 32, 36, 250));
  StrokeRoundRect(vg, M, 10, Rgb(70, 73, 78), 1);
  Text(vg, M.x + 18, l.factoryHeadingY, "Saira", 10, 2.4f, 0, Rgb(88, 91, 97), "FACTORY");
  Text(vg, M.x + 18, l.userHeadingY, "Saira", 10, 2.4f, 0, Rgb(88, 91, 97), "MY PRESETS");
  const auto& factory = FactoryPresets();
  for (size_t i = 0; i < l.presetRows.size(); ++i) {
    const bool isUser = i >= factory.size();
    // u is the index into the user's presets and has meaning only when isUser is true. For a
    // factory row the unsigned subtraction wraps round, so every use has to be guarded. With 6
    // factory presets, row 8 is user preset 2.
    const size_t u = i - factory.size();
    // The layout may hold more rows than there are presets now, and stopping here keeps the index
    // inside userPresets.
    if (isUser && u >= s.userPresets.size()) break;
    const AnalyzerPreset& p = isUser ? s.userPresets[u] : factory[i];
    const ViewRect& E = l.presetRows[i];
    // The two hover codes count differently: 57, the delete cross, carries the user index u, while
    // 56, the row, carries the row index i. Pointing at the cross also counts as hovering the row;
    // otherwise the highlight and the cross itself would vanish under the pointer.
    const bool overDelete = isUser && s.hoverItem == 57 && s.hoverIndex == int(u);
    const bool hovered = (s.hoverItem == 56 && s.hoverIndex == int(i)) || overDelete;
    const bool current = IsCurrentPreset(s, p.name);
    const float mid = E.y + E.h / 2;
    if (hovered) FillRoundRect(vg, {E.x, E.y + 2, E.w, E.h - 4}, 6, Rgb(255, 255, 255, 12));
    if (current) kelvara::ui::DrawGlowDot(vg, E.x + 14, mid, 2.5f, kAccent, false);
    const NVGcolor ink = current ? kAccent : hovered ? Rgb(240, 241, 243) : Rgb(214, 216, 220);
    Text(vg, E.x + 28, mid + 0.5f, "Saira", 13, 2, 0, ink,
         FitText(vg, ToUpperCopy(p.name), "Saira", 13, 2, E.w - 28 - 90).c_str());
    if (isUser && hovered && u < l.presetDeleteButtons.size()) {
      const ViewRect& D = l.presetDeleteButtons[u];
      const float cx = D.x + D.w / 2, cy = D.y + D.h / 2;
      nvgBeginPath(vg);
      nvgMoveTo(vg, cx - 4, cy - 4);
      nvgLineTo(vg, cx + 4, cy + 4);
      nvgMoveTo(vg, cx + 4, cy - 4);
      nvgLineTo(vg, cx - 4, cy + 4);
      nvgStrokeColor(vg, overDelete ? kRed : Rgb(140, 143, 149));
      nvgStrokeWidth(vg, 1.6f);
      nvgStroke(vg);
      // The cross takes the place of the module icons, so the rest of the row is skipped.
      continue;
    }
    std::vector<int> kinds;
    LayoutNode::CollectKinds(p.layout.root, kinds);
    float x = E.x + E.w - 14;
    // Icons are laid from right to left in reverse order, so they read left to right in the order
    // collected. Starting 14 from the right edge and stepping 15, positions 14, 29, 44, 59, 74 and
    // 89 pass the limit and 104 does not, so at most six are drawn, and a larger layout shows only
    // its last six.
    for (auto it = kinds.rbegin(); it != kinds.rend() && x > E.x + E.w - 100; ++it, x -= 15) {
      // The save and restore around each icon undo the move and the scale, which would otherwise
      // add up from icon to icon, and also the line cap, join and colours that DrawModuleIcon
      // sets.
      nvgSave(vg);
      nvgTranslate(vg, x, mid);
      nvgScale(vg, 0.55f, 0.55f);
      DrawModuleIcon(vg, *it, 0, 0, current ? Rgb(62, 232, 242, 200) : Rgb(88, 91, 97));
      nvgRestore(vg);
    }
  }
  if (s.userPresets.empty())
    Text(vg, M.x + 34, l.userHeadingY + 30, "Saira", 12, 0.3f, 0, Rgb(88, 91, 97), "None saved yet");
  const ViewRect& S = l.savePresetRow;
  nvgBeginPath(vg);
  nvgMoveTo(vg, M.x + 12, S.y - 5 + 0.5f);
  nvgLineTo(vg, M.x + M.w - 12, S.y - 5 + 0.5f);
  nvgStrokeColor(vg, Rgb(52, 55, 60));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const bool hovered = s.hoverItem == 58;
  const float mid = S.y + S.h / 2;
  if (hovered) FillRoundRect(vg, {S.x, S.y + 2, S.w, S.h - 4}, 6, Rgb(255, 255, 255, 12));
  nvgBeginPath(vg);
  nvgRect(vg, S.x + 9, mid - 0.75f, 10, 1.5f);
  nvgRect(vg, S.x + 13.25f, mid - 5, 1.5f, 10);
  nvgFillColor(vg, kAccent);
  nvgFill(vg);
  Text(vg, S.x + 28, mid + 0.5f, "Saira", 12, 2, 0, hovered ? kAccent : Rgb(214, 216, 220), "SAVE CURRENT AS ...");
}

// Dims the whole editor, then draws the card in its own units, 540 by 372, with the layout's
// position and scale applied through the context. Every number between the outer save and restore
// is in card units, so anything that tests the pointer against this card has to apply the same
// position and scale.
void DrawAboutCard(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, s.width, s.height);
  nvgFillColor(vg, Rgb(6, 7, 9, 190));
  nvgFill(vg);
  nvgSave(vg);
  nvgTranslate(vg, l.aboutCard.x, l.aboutCard.y);
  nvgScale(vg, l.aboutScale, l.aboutScale);
  nvgBeginPath(vg);
  nvgRect(vg, -30, -30, 600, 432);
  nvgFillPaint(vg, nvgBoxGradient(vg, 0, 6, 540, 372, 10, 26, Rgb(0, 0, 0, 170), Rgb(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 0, 0, 540, 372, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 0, 372, Rgb(34, 36, 40), Rgb(22, 23, 26)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgb(66, 69, 74));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  // This inner save exists for the clipping alone. It is restored before the closing hint, which
  // sits at y 388, below the card's 372, and would be cut off otherwise.
  nvgSave(vg);
  nvgIntersectScissor(vg, 0, 0, 540, 372);
  nvgBeginPath(vg);
  nvgRect(vg, 24, 0, 492, 2);
  nvgFillPaint(vg, nvgLinearGradient(vg, 24, 0, 516, 0, Rgb(62, 232, 242, 0), Rgb(62, 232, 242, 230)));
  nvgFill(vg);
  kelvara::ui::DrawLogoBars(vg, 36, 48, 30, Rgb(240, 241, 243), kAmber);
  // The left margin 36, plus the logo's width of 30 times 1.234375, which is 37.03125, plus a gap
  // of 16.
  const float nameX = 89.03125f;
  const float kw = Text(vg, nameX, 48, "Michroma", 25, 3, 0, Rgb(240, 241, 243), "KELVARA");
  Text(vg, nameX + kw + 14, 48, "Michroma", 25, 3, 0, Rgb(176, 179, 185), "Glimra");
  Text(vg, nameX, 76, "Saira", 11, 3.2f, 0, Rgb(140, 143, 149), "AUDIO ANALYZER");
  Text(vg, 36, 106, "Saira", 15, 0.6f, 0, Rgb(214, 216, 220), ("Version " + s.version).c_str());
  if (!s.buildDate.empty())
    Text(vg, 504, 106, "Saira", 11.5f, 0.5f, 2, Rgb(140, 143, 149), ("Build " + s.buildDate).c_str());
  const bool siteHovered = s.hoverItem == 16, mailHovered = s.hoverItem == 17;
  const float sw = Text(vg, 36, 134, "Saira", 14, 0.6f, 0, Rgb(62, 232, 242, siteHovered ? 255 : 205),
                        MakerLinks::kWebsiteText);
  const float ew = Text(vg, 504, 134, "Saira", 14, 0.6f, 2, Rgb(62, 232, 242, mailHovered ? 255 : 205),
                        MakerLinks::kMailText);
  // Takes a left edge and a width. The mail text is aligned to end at 504, so its line has to
  // start at 504 minus the width Text returned.
  auto underline = [&](float x0, float w) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, 143.5f);
    nvgLineTo(vg, x0 + w, 143.5f);
    nvgStrokeColor(vg, Rgb(62, 232, 242, 160));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  };
  if (siteHovered) underline(36, sw);
  if (mailHovered) underline(504 - ew, ew);
  nvgBeginPath(vg);
  nvgMoveTo(vg, 36, 162.5f);
  nvgLineTo(vg, 504, 162.5f);
  nvgMoveTo(vg, 36, 228.5f);
  nvgLineTo(vg, 504, 228.5f);
  nvgStrokeColor(vg, Rgb(58, 61, 66));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  struct Line {
    std::string text;
    bool heading;
  };
  std::vector<Line> lines;
  if (s.formatName == "VST3") {
    lines = {{"VST3 Plug-in for " + s.platformName, true},
             {"VST Plug-In Technology by Steinberg Media Technologies GmbH", true},
             {"VST is a trademark of Steinberg Media Technologies GmbH.", false}};
  } else if (s.formatName == "CLAP") {
    lines = {{"CLAP Plug-in for " + s.platformName, true},
             {"Built on the CLAP audio plug-in standard, an open-source project under the MIT licence.", false}};
  } else {
    // Any format name other than the two tested above, an empty one included, ends up with this
    // text.
    lines = {{"Standalone Application for " + s.platformName, true},
             {"Linux is the registered trademark of Linus Torvalds in the U.S. and other countries.", false}};
  }
  // Lines are 19 apart, so the three VST3 lines fall at 278, 297 and 316.
  float y = 278;
  for (const Line& line : lines) {
    Text(vg, 36, y, "Saira", line.heading ? 13.0f : 12.0f, 0.2f, 0,
         line.heading ? Rgb(176, 179, 185) : Rgb(140, 143, 149), line.text.c_str());
    y += 19;
  }
  nvgRestore(vg);
  Text(vg, 526, 388, "Saira", 10.5f, 2.4f, 2, Rgb(140, 143, 149), "CLICK ANYWHERE TO CLOSE");
  nvgRestore(vg);
}

}  // namespace glimra_draw
