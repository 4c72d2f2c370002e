// The ground (background, main panel, the page's panels), the header (product mark, mode switch, BLIND, RESCAN, gear) and the status bar.
#include <cmath>
#include <string>

#include "Drawing.h"
#include "PageTexts.h"
#include "RackTexts.h"
#include "shared/ui/DrawingHelpers.h"

namespace pc {

namespace {

// The face shown follows scanState: 1 gives the lit SCANNING button, 2 a tick with the plug-in
// count, and any other value the plain RESCAN button, the one face that reacts to hovering. The
// labels' x of 853 is the centre of the rectangle, 802 + 102 / 2.
void DrawScanButton(NVGcontext* vg, const ViewState& view)
{
  const Rect r{802, 38, 102, 40};
  if (view.scanState == 1) {
    DrawButton(vg, r, true, false, 8);
    Text(vg, 853, 58.5f, "SCANNING", kFontLabel, 13.5f, TextOnAccent(), 1.5f, 1);
  } else if (view.scanState == 2) {
    FillRounded(vg, r, 8, Rgba(14, 60, 66));
    StrokeRounded(vg, r, 8, Accent(), 1.5f);
    const std::string count = std::to_string(view.pluginCount);
    // Tick and number are centred as one group, the tick and its gap taking 22 units. A number 30
    // wide gives g = 853 - 52 / 2 = 827, so the number runs from 849 to 879.
    const float g = 853 - (TextWidth(vg, count, kFontNumber, 19) + 22) / 2;
    nvgBeginPath(vg);
    nvgMoveTo(vg, g, 58);
    nvgLineTo(vg, g + 5, 63);
    nvgLineTo(vg, g + 14, 52);
    nvgStrokeColor(vg, Accent());
    nvgStrokeWidth(vg, 2.2f);
    nvgLineCap(vg, NVG_ROUND);
    nvgLineJoin(vg, NVG_ROUND);
    nvgStroke(vg);
    Text(vg, g + 22, 59, count, kFontNumber, 19, Accent());
  } else {
    DrawButton(vg, r, false, view.hoverCode == kCodeRescan, 8);
    Text(vg, 853, 58.5f, "RESCAN", kFontLabel, 15, PrimaryText(), 1.8f, 1);
  }
}

void DrawGear(NVGcontext* vg, const ViewState& view)
{
  const bool hovered = view.hoverCode == kCodeSettingsGear;
  if (view.settingsOpen || hovered)
    FillRounded(vg, {914, 38, 40, 40}, 6, view.settingsOpen ? Rgba(14, 60, 66) : Rgba(40, 42, 46));
  const float cx = 934, cy = 58;
  constexpr float kPi = 3.14159265358979f;
  nvgBeginPath(vg);
  for (int i = 0; i < 32; ++i) {
    // Each tooth takes four of the 32 points, two on the outer and two on the inner radius, which
    // makes eight teeth. Taking off half a step puts point 0 at -5.625 degrees and point 1 at
    // +5.625.
    const float angle = float(i) * 2 * kPi / 32 - kPi / 32;
    const float radius = i % 4 == 1 || i % 4 == 2 ? 13.f : 10.14f;
    const float x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
    if (i == 0)
      nvgMoveTo(vg, x, y);
    else
      nvgLineTo(vg, x, y);
  }
  nvgClosePath(vg);
  nvgCircle(vg, cx, cy, 4.68f);
  // The winding applies to the subpath added last, so this has to follow the circle directly; the
  // fill then leaves the hub open.
  nvgPathWinding(vg, NVG_HOLE);
  nvgFillColor(vg, view.settingsOpen ? Accent() : hovered ? PrimaryText() : Rgba(150, 153, 158));
  nvgFill(vg);
}

}  // namespace

// An open browser or settings page wins over a running blind test, whose columns come back once
// the page is closed.
Ground GroundOf(const ViewState& view)
{
  if (view.browser.open || view.settingsOpen) return Ground::Page;
  return view.blindActive ? Ground::ListeningColumns : Ground::Rack;
}

// Takes the ground and no view state, since ContainerControl keeps the result as a picture keyed
// by ground, size and scale. Anything here that depended on other state would go stale until one
// of those changed.
void DrawGround(NVGcontext* vg, Ground ground)
{
  kelvara::ui::FillRect(vg, 0, 0, kEditorWidth, kEditorHeight, Rgba(17, 19, 23));
  nvgBeginPath(vg);
  nvgRect(vg, 4, 14, 992, 752);
  nvgFillPaint(vg, nvgBoxGradient(vg, 24, 30, 952, 712, 10, 22, Rgba(0, 0, 0, 150), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 24, 24, 952, 712, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 24, 0, 736, Rgba(45, 47, 51), Rgba(35, 37, 40)));
  nvgFill(vg);
  StrokeRounded(vg, {24, 24, 952, 712}, 10, Rgba(62, 65, 70));

  switch (ground) {
    case Ground::Rack:
      for (int c = 0; c < kNumChains; ++c) kelvara::ui::DrawPanel(vg, ColumnLeft(c), 96, kColumnWidth, 578);
      break;
    case Ground::ListeningColumns:
      for (int p = 0; p < kNumChains; ++p) {
        const Rect r = BlindColumnRect(p);
        nvgBeginPath(vg);
        nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 10);
        nvgFillPaint(vg, nvgLinearGradient(vg, 0, 96, 0, 674, Rgba(9, 10, 12), Rgba(12, 13, 16)));
        nvgFill(vg);
      }
      break;
    case Ground::Page: {
      const Rect& r = kContentArea;
      kelvara::ui::DrawPanel(vg, r.x, r.y, r.w, r.h);
      StrokeRounded(vg, r, 10, Accent(120), 1.5f);
      break;
    }
  }
}

void DrawHeader(NVGcontext* vg, const ViewState& view)
{
  kelvara::ui::DrawLogoBars(vg, 46, 58, 26, BrightText(), Warning());
  const float kvWidth = Text(vg, 94.09375f, 59, "KV", kFontTitle, 23, BrightText(), 3, 0);
  Text(vg, 94.09375f + kvWidth + 14, 59, "VERSAMO", kFontTitle, 23, SecondaryText(), 3, 0);

  static const char* const kModes[] = {"CHAIN COMPARE", "RACK"};
  // During a blind test the mode switch shows no hover and is dimmed by a translucent fill, which
  // has to be painted after the control to cover it.
  const int hoveredMode = view.blindActive                       ? -1
                          : view.hoverCode == kCodeModeCompare ? 0
                          : view.hoverCode == kCodeModeRack    ? 1
                                                               : -1;
  const Rect modeSwitch{414, 38, 270, 40};
  DrawSegmentedControl(vg, modeSwitch, kModes, 2, view.mode, hoveredMode, 15, 1.8f);
  if (view.blindActive) FillRounded(vg, modeSwitch, 6, Rgba(17, 19, 23, 150));

  DrawButton(vg, {694, 38, 98, 40}, view.blindActive, view.hoverCode == kCodeBlind, 8);
  Text(vg, 743, 58.5f, "BLIND", kFontLabel, 15, view.blindActive ? TextOnAccent() : PrimaryText(), 2.5f, 1);
  DrawScanButton(vg, view);
  DrawGear(vg, view);

  kelvara::ui::FillRect(vg, 25, 689.5f, 950, 1, Rgba(22, 23, 26));
  kelvara::ui::FillRect(vg, 25, 690.5f, 950, 1, Rgba(52, 54, 58));
}

// The middle holds one line: a status text if there is one, else the blind notice, else the
// measurement summary. The first two are shrunk towards a width of 480 around x 500.
void DrawStatusBar(NVGcontext* vg, const ViewState& view)
{
  const float y = 713.5f;
  Text(vg, 46, y, "INPUT", kFontLabel, 14, SecondaryText(), 2, 0);
  Text(vg, 120, 714, InputLoudnessText(view.inputLoudness), kFontNumber, 24, PrimaryText());
  if (view.statusText)
    DrawFittedText(vg, 500, y, *view.statusText, 12.5f, 480, Warning(), 1.5f, 1, kFontLabel);
  else if (view.blindActive)
    DrawFittedText(vg, 500, y, kBlindRunningLine, 12, 480, Warning(), 2, 1, kFontLabel);
  else
    Text(vg, 520, y, MeasurementSummary(view.measure, view.responseSeconds, view.rangeDb), kFontLabel, 14, MutedText(),
         1.5f, 1);
  // The maker's name ends at the right margin unless a version text stands there: a version 50
  // wide moves that end to 954 - 50 - 20 = 884.
  float makerEnd = 954;
  if (!view.versionText.empty()) {
    const float width = Text(vg, 954, y, view.versionText, kFontTitle, 13, MutedText(), 2.5f, 2);
    makerEnd = 954 - width - 20;
  }
  Text(vg, makerEnd, y, "KELVARA AUDIO", kFontTitle, 13, SecondaryText(), 2.5f, 2);
}

}  // namespace pc
