// The colours side of a module's settings: the five colours of its group with the saturation/value square, the
// hue bar and the chosen colour, or the sentence for modules that follow the look.
#include <algorithm>

#include "ColourEditor.h"
#include "ViewDrawing.h"
#include "shared/ui/CNumbers.h"

namespace glimra_draw {

namespace {
NVGcolor Nvg(const ::Rgb& c, int a = 255) { return Rgb(c.r, c.g, c.b, a); }
}  // namespace

void DrawColoursPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const int m = std::clamp(s.settingsModule, 0, kColourKinds - 1);
  const ViewRect& F = l.settingsDefaults;
  const bool vintage = s.IsVintage(m);
  if (vintage || ModuleColourSlot(m) < 0) {
    if (!vintage)
      Text(vg, l.gridLeftX, l.gridTitleY, "Saira", 17, 0.5f, 0, Rgb(140, 143, 149),
           "This module takes its colours from the look above.");
    DrawPanelButton(vg, F, vintage ? "NORMAL DETAILS" : "RESET TO THEME", s.hoverItem == 3, false);
    return;
  }
  const ColourSet& U = s.colours.moduleColours[size_t(m)];
  const int g = std::clamp(s.colourGroup, 0, 4);
  Text(vg, l.gridLeftX, l.gridTitleY, "Saira", 15, 4, 0, kAccent, "COLOURS");
  for (int k = 0; k < 5; ++k) {
    const int i = 5 * g + k;
    const bool selected = i == s.colourIndex;
    if (selected) {
      FillRoundRect(vg, l.colourRows[k], 6, Rgb(255, 255, 255, 8));
      StrokeRoundRect(vg, l.colourRows[k], 6, Rgb(70, 73, 78), 1);
    }
    Text(vg, l.gridLeftX, l.gridRowY[k + 1], "Saira", 17, 0.5f, 0,
         selected ? Rgb(240, 241, 243) : Rgb(214, 216, 220), ColourKey(i));
    const ViewRect& chip = l.colourPreviewBoxes[k];
    FillRoundRect(vg, chip, 4, Nvg(U[size_t(i)]));
    StrokeRoundRect(vg, chip, 4,
                    selected                                       ? Rgb(240, 241, 243)
                    : s.hoverItem == 36 && s.hoverIndex == i ? Rgb(200, 203, 208)
                                                                   : Rgb(0, 0, 0, 120),
                    selected ? 2.0f : 1.0f);
  }
  const ViewRect& sq = l.colourField;
  FillRoundRect(vg, sq, 4, Nvg(HsvToRgb(s.editorHue, 1, 1)));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, sq.x, sq.y, sq.w, sq.h, 4);
  nvgFillPaint(vg, nvgLinearGradient(vg, sq.x, sq.y, sq.x + sq.w, sq.y, Rgb(255, 255, 255), Rgb(255, 255, 255, 0)));
  nvgFill(vg);
  nvgFillPaint(vg, nvgLinearGradient(vg, sq.x, sq.y, sq.x, sq.y + sq.h, Rgb(0, 0, 0, 0), Rgb(0, 0, 0)));
  nvgFill(vg);
  StrokeRoundRect(vg, sq, 4, Rgb(70, 73, 78), 1);
  const float mx = sq.x + s.editorSaturation * sq.w, my = sq.y + (1 - s.editorValue) * sq.h;
  for (const auto& [colour, width] : {std::pair{Rgb(0, 0, 0, 160), 3.0f}, {Rgb(240, 241, 243), 1.5f}}) {
    nvgBeginPath(vg);
    nvgCircle(vg, mx, my, 6);
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
  }
  const ViewRect& hb = l.hueBar;
  for (int n = 0; n < 6; ++n) {
    const float y0 = hb.y + float(n) * hb.h / 6, y1 = hb.y + float(n + 1) * hb.h / 6;
    nvgBeginPath(vg);
    nvgRect(vg, hb.x, y0, hb.w, y1 - y0 + 0.5f);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, y0, 0, y1, Nvg(HsvToRgb(float(n) / 6, 1, 1)),
                                       Nvg(HsvToRgb(float(n + 1) / 6, 1, 1))));
    nvgFill(vg);
  }
  StrokeRoundRect(vg, hb, 3, Rgb(70, 73, 78), 1.5f);
  StrokeRoundRect(vg, {hb.x - 3, hb.y + s.editorHue * hb.h - 3, hb.w + 6, 6}, 2, Rgb(240, 241, 243), 1.5f);
  const ::Rgb chosen = U[size_t(std::clamp(s.colourIndex, 0, kColourCount - 1))];
  const ViewRect& box = l.colourPreview;
  FillRoundRect(vg, box, 6, Nvg(chosen));
  StrokeRoundRect(vg, box, 6, Rgb(70, 73, 78), 1.5f);
  Text(vg, box.x, box.y + box.h + 20, "Rajdhani", 22, 1, 0, kAmber,
       kelvara::ui::FormatC("#%02X%02X%02X", chosen.r, chosen.g, chosen.b).c_str());
  Text(vg, l.moduleArea.x + 27, F.y + F.h / 2, "Saira", 13.5f, 0.4f, 0, Rgb(88, 91, 97),
       "Click a row, then pick a colour. SAVE AS keeps them for later and other projects.");
  DrawPanelButton(vg, F, "RESET TO THEME", s.hoverItem == 3, false);
}

}  // namespace glimra_draw
