// The colours side of a module's settings: the look, the module light, and either the five colours of the
// module's group (picker, swatches, saved sets) or, in the vintage look, the vintage details.
#include <algorithm>
#include <string>

#include "ColourEditor.h"
#include "ViewDrawing.h"
#include "ViewText.h"
#include "shared/ui/CNumbers.h"

namespace glimra_draw {

namespace {

// In this namespace plain Rgb is the function that makes an NVGcolor, so the stored colour type
// has to be written ::Rgb.
NVGcolor Nvg(const ::Rgb& c, int a = 255) { return Rgb(c.r, c.g, c.b, a); }

// Five names for each of the five groups, in the order of the colour indices: "Target" has index
// 7, which is row 2 of group 1, both counted from 0. Moving a name would label a different stored
// colour.
const char* const kColourNames[kColourCount] = {
    "L / Mid",  "R / Side", "Peak hold",    "Glow",        "Grid",        "Short-term", "Momentary",
    "Target",   "In target", "Too loud",    "Needle",      "Scale",       "Red zone",   "Face",
    "Peak LED", "Quiet",    "Middle",       "Loud",        "Peak",        "Hottest",    "In phase",
    "Wide",     "Out of phase", "Lowest hold", "Grid"};

void Hint(NVGcontext* vg, const ViewLayout& l, const char* text)
{
  const ViewRect& F = l.settingsDefaults;
  Text(vg, l.moduleArea.x + 27, F.y + F.h / 2, "Saira", 13.5f, 0.4f, 0, Rgb(88, 91, 97), text);
}

void DrawVintageDetails(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  // The first control stands for the whole block: without a width there, neither heading nor rows
  // are drawn.
  if (l.vintageChoices[0].w <= 0) return;
  static const char* const kLabels[4] = {"Wear", "LED glow", "Meter lamps", "Lamp flicker"};
  static const char* const kTexts[4][3] = {
      {"LIGHT", "NORMAL", "HEAVY"}, {"SOFT", "NORMAL", "STRONG"}, {"DIM", "NORMAL", "BRIGHT"}, {"OFF", "RARE", "OFTEN"}};
  // Same order as the fields in AnalyzerView::ColourPageAction, so that a click on row r changes
  // the value shown in row r.
  const int values[4] = {s.colours.vintageWear, s.colours.vintageGlow, s.colours.vintageLamp, s.colours.vintageFlicker};
  Text(vg, l.vintageLabelX, l.vintageHeadingY, "Saira", 15, 4, 0, kAccent, "VINTAGE DETAILS");
  for (int r = 0; r < 4; ++r) {
    const ViewRect& c = l.vintageChoices[r];
    Text(vg, l.vintageLabelX, c.y + c.h / 2, "Saira", 17, 0.5f, 0, Rgb(214, 216, 220), kLabels[r]);
    DrawSegmentedControl(vg, c, kTexts[r], 3, std::clamp(values[r], 0, 2),
                         s.hoverItem == 65 && s.hoverIndex == r ? s.hoverPart : -1, 15);
  }
}

void DrawSavedColourSets(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  Text(vg, l.gridRightColumnX, l.colourSetsY, "Saira", 15, 4, 0, kAccent, "MY COLOURS");
  // Rectangles come from the layout and sets from the view state, so the loop ends with the
  // shorter of the two. An entry without width is skipped but keeps its index, because hoverIndex
  // counts the full list.
  for (size_t i = 0; i < l.colourSetRects.size() && i < s.savedColourSets.size(); ++i) {
    const ViewRect& b = l.colourSetRects[i];
    if (b.w <= 0) continue;
    const ModuleColourSet& set = s.savedColourSets[i];
    // 62 is the entry and 63 its delete cross. Both count as hovering the entry, otherwise the
    // cross would vanish as soon as the pointer reached it.
    const bool hovered = (s.hoverItem == 62 || s.hoverItem == 63) && s.hoverIndex == int(i);
    FillRoundRect(vg, b, 6, Rgb(255, 255, 255, hovered ? 14 : 6));
    StrokeRoundRect(vg, b, 6, hovered ? Rgb(62, 232, 242, 180) : Rgb(60, 63, 68), 1);
    const float mid = b.y + b.h / 2;
    for (int c = 0; c < 5; ++c) FillRoundRect(vg, {b.x + 8 + 9.0f * float(c), mid - 8, 7, 16}, 2, Nvg(set.colours[size_t(c)]));
    // The last colour chip ends at 8 + 4 * 9 + 7 = 51, which leaves a gap of 10 before the name.
    // Hovering takes 20 more from the right for the cross: an entry 160 wide has room for 91, or
    // 71 while hovered.
    const float nameX = b.x + 61, room = b.x + b.w - (hovered ? 28.0f : 8.0f) - nameX;
    // The measuring function must use the same font, size and spacing as the Text call below, or
    // the shortened name would not fit its room.
    const std::string name = FitWithEllipsis(
        ToUpperCopy(set.name), room, [&](const std::string& t) { return TextWidth(vg, "Saira", 12, 1.2f, t.c_str()); },
        "...");
    Text(vg, nameX, mid, "Saira", 12, 1.2f, 0, hovered ? Rgb(240, 241, 243) : Rgb(214, 216, 220), name.c_str());
    if (hovered) {
      const ViewRect& d = l.colourSetDeleteButtons[i];
      const float cx = d.x + d.w / 2 - 2, cy = d.y + d.h / 2;
      nvgBeginPath(vg);
      nvgMoveTo(vg, cx - 4.5f, cy - 4.5f);
      nvgLineTo(vg, cx + 4.5f, cy + 4.5f);
      nvgMoveTo(vg, cx + 4.5f, cy - 4.5f);
      nvgLineTo(vg, cx - 4.5f, cy + 4.5f);
      nvgStrokeColor(vg, s.hoverItem == 63 ? Rgb(255, 92, 80) : Rgb(140, 143, 149));
      nvgStrokeWidth(vg, 1.6f);
      nvgStroke(vg);
    }
  }
  const ViewRect& add = l.saveColourSetSlot;
  if (add.w > 0) {
    const bool hovered = s.hoverItem == 64;
    StrokeRoundRect(vg, add, 6, hovered ? kAccent : Rgb(70, 73, 78), 1);
    Text(vg, add.x + add.w / 2, add.y + add.h / 2, "Saira", 12, 1.3f, 1, hovered ? kAccent : Rgb(140, 143, 149),
         "+ SAVE AS ...");
  }
}

}  // namespace

// Draws the look row first and then one of three bodies: the vintage details, a short notice for a
// module without a colour group, or the full editor. The first two return early, so what follows
// them can count on a modern look and a valid group.
void DrawColoursPage(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const int m = std::clamp(s.settingsModule, 0, kColourKinds - 1);
  const ViewRect& F = l.settingsDefaults;
  const bool vintage = s.IsVintage(m);
  const bool hasGroup = ModuleColourSlot(m) >= 0;
  if (hasGroup) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, l.gridCentreX, l.gridRowY[0] - 22);
    nvgLineTo(vg, l.gridCentreX, F.y - 18);
    nvgStrokeColor(vg, Rgb(42, 44, 48));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  }
  const ViewRect& light = l.moduleLightSwitch;
  if (light.w > 0) {
    Text(vg, light.x - 12, light.y + light.h / 2, "Saira", 12, 2, 2, Rgb(140, 143, 149), "MODULE LIGHT");
    static const char* const kOffOn[2] = {"OFF", "ON"};
    DrawSegmentedControl(vg, light, kOffOn, 2, s.colours.surfaceLight ? 1 : 0, s.hoverItem == 11 ? s.hoverPart : -1,
                         13);
  }
  const ViewRect& look = l.lookChoices;
  Text(vg, l.gridLeftX, look.y + look.h / 2, "Saira", 15, 4, 0, kAccent, "LOOK");
  const int count = int(l.lookChoiceCodes.size());
  if (count > 0) {
    const char* names[7] = {};
    const int chosen = SelectedLookChoice(s.colours, s.params, m);
    int selected = -1, hovered = -1;
    for (int i = 0; i < count && i < 7; ++i) {
      // The layout decides which choices a module offers, so the position of a segment and its
      // choice code can differ. With codes 0, 2, 3 and choice 3 in force, segment 2 is selected.
      // hoverPart carries the code and is translated in the same way.
      const int code = l.lookChoiceCodes[size_t(i)];
      names[i] = LookChoiceName(code);
      if (code == chosen) selected = i;
      if (s.hoverItem == 67 && code == s.hoverPart) hovered = i;
    }
    DrawSegmentedControl(vg, look, names, std::min(count, 7), selected, hovered, 13);
  }
  // Vintage shows no colour rows, so the mark for own colours is left out there.
  if (!vintage && hasGroup && HasOwnColours(s.colours, m))
    Text(vg, look.x + look.w + 14, look.y + look.h / 2, "Saira", 11, 1.3f, 0, kAmber, "+ OWN COLOURS");
  if (vintage) {
    DrawVintageDetails(vg, s, l);
    Hint(vg, l, "Vintage details apply to every module in the vintage look.");
    DrawPanelButton(vg, F, "NORMAL DETAILS", s.hoverItem == 3, false);
    return;
  }
  if (!hasGroup) {
    Text(vg, l.gridLeftX, l.gridRowY[0], "Saira", 17, 0.5f, 0, Rgb(140, 143, 149),
         "This module takes its colours from the look above.");
    return;
  }
  const ColourSet& U = s.colours.moduleColours[size_t(m)];
  const int g = std::clamp(s.colourGroup, 0, 4);
  Text(vg, l.gridLeftX, l.gridRowY[0], "Saira", 15, 4, 0, kAccent, "COLOURS");
  for (int k = 0; k < 5; ++k) {
    // Group 2 shows the indices 10 to 14. If colourIndex lies in another group, no row is
    // highlighted, while the editor on the right still shows that colour.
    const int i = 5 * g + k;
    const bool selected = i == s.colourIndex;
    if (selected) {
      FillRoundRect(vg, l.colourRows[k], 6, Rgb(255, 255, 255, 8));
      StrokeRoundRect(vg, l.colourRows[k], 6, Rgb(70, 73, 78), 1);
    }
    // gridRowY[0] belongs to the heading, so colour row k sits at k + 1.
    const float y = l.gridRowY[k + 1];
    Text(vg, l.gridLeftX, y, "Saira", 17, 0.5f, 0, selected ? Rgb(240, 241, 243) : Rgb(214, 216, 220),
         kColourNames[i]);
    const ViewRect& chip = l.colourPreviewBoxes[k];
    FillRoundRect(vg, chip, 4, Nvg(U[size_t(i)]));
    StrokeRoundRect(vg, chip, 4,
                    selected                                 ? Rgb(240, 241, 243)
                    : s.hoverItem == 36 && s.hoverIndex == i ? Rgb(200, 203, 208)
                                                             : Rgb(0, 0, 0, 120),
                    selected ? 2.0f : 1.0f);
    for (int n = 0; n < 12; ++n) {
      const ViewRect sw{l.swatchGridX + float(n) * (l.swatchCell + l.swatchGap), y - l.swatchCell / 2, l.swatchCell,
                        l.swatchCell};
      FillRoundRect(vg, sw, 4, Nvg(kSwatchColours[n]));
      // Compared by value: a swatch is also marked when the picker or a theme happened to give
      // exactly this colour.
      const bool same = kSwatchColours[n] == U[size_t(i)];
      const bool hover = s.hoverItem == 37 && s.hoverIndex == i && s.hoverPart == n;
      StrokeRoundRect(vg, sw, 4, same ? Rgb(240, 241, 243) : hover ? Rgb(200, 203, 208) : Rgb(0, 0, 0, 120),
                      same ? 2.0f : 1.0f);
    }
  }
  const int chosenIndex = std::clamp(s.colourIndex, 0, kColourCount - 1);
  Text(vg, l.gridRightColumnX, l.gridRowY[0], "Saira", 15, 3, 0, kAccent,
       ToUpperCopy(kColourNames[chosenIndex]).c_str());
  const ViewRect& sq = l.colourField;
  // Three layers make the field: the pure hue, white fading out to the right, and black growing
  // downwards. Together they show HsvToRgb with x as saturation and the height above the lower
  // edge as value. Black comes last because it has to darken the white as well.
  FillRoundRect(vg, sq, 4, Nvg(HsvToRgb(s.editorHue, 1, 1)));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, sq.x, sq.y, sq.w, sq.h, 4);
  nvgFillPaint(vg, nvgLinearGradient(vg, sq.x, sq.y, sq.x + sq.w, sq.y, Rgb(255, 255, 255), Rgb(255, 255, 255, 0)));
  nvgFill(vg);
  // nvgFill keeps the current path, so this second gradient covers the same rounded rectangle.
  nvgFillPaint(vg, nvgLinearGradient(vg, sq.x, sq.y, sq.x, sq.y + sq.h, Rgb(0, 0, 0, 0), Rgb(0, 0, 0)));
  nvgFill(vg);
  StrokeRoundRect(vg, sq, 4, Rgb(70, 73, 78), 1);
  // The inverse of PickColour: in a field of 200 by 100, saturation 0.25 and value 0.8 put the
  // marker 50 from the left and 20 from the top.
  const float mx = sq.x + s.editorSaturation * sq.w, my = sq.y + (1 - s.editorValue) * sq.h;
  // The wide dark ring goes under the thin light one, so the marker stays visible on bright and on
  // dark colours.
  for (const auto& [colour, width] : {std::pair{Rgb(0, 0, 0, 160), 3.0f}, {Rgb(240, 241, 243), 1.5f}}) {
    nvgBeginPath(vg);
    nvgCircle(vg, mx, my, 6);
    nvgStrokeColor(vg, colour);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
  }
  const ViewRect& hb = l.hueBar;
  // Between two multiples of 1/6 only one colour part changes, and it does so linearly. Six strips
  // with plain gradients therefore follow the hue exactly, where a single gradient from end to end
  // would run from red to red.
  for (int n = 0; n < 6; ++n) {
    const float y0 = hb.y + float(n) * hb.h / 6, y1 = hb.y + float(n + 1) * hb.h / 6;
    nvgBeginPath(vg);
    // The extra half unit lets each strip overlap the next, which hides the seam of the smoothed
    // edges.
    nvgRect(vg, hb.x, y0, hb.w, y1 - y0 + 0.5f);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, y0, 0, y1, Nvg(HsvToRgb(float(n) / 6, 1, 1)),
                                       Nvg(HsvToRgb(float(n + 1) / 6, 1, 1))));
    nvgFill(vg);
  }
  StrokeRoundRect(vg, hb, 3, Rgb(70, 73, 78), 1.5f);
  StrokeRoundRect(vg, {hb.x - 3, hb.y + s.editorHue * hb.h - 3, hb.w + 6, 6}, 2, Rgb(240, 241, 243), 1.5f);
  // The preview and the hex text come from the stored bytes, not from the editor's hue, saturation
  // and value, so they show exactly what the module uses.
  const ::Rgb chosen = U[size_t(chosenIndex)];
  const ViewRect& box = l.colourPreview;
  FillRoundRect(vg, box, 6, Nvg(chosen));
  StrokeRoundRect(vg, box, 6, Rgb(70, 73, 78), 1.5f);
  Text(vg, box.x, box.y + box.h + 20, "Rajdhani", 22, 1, 0, kAmber,
       kelvara::ui::FormatC("#%02X%02X%02X", chosen.r, chosen.g, chosen.b).c_str());
  DrawSavedColourSets(vg, s, l);
  Hint(vg, l, "Click a row, then pick a colour. SAVE AS keeps them for later and other projects.");
  DrawPanelButton(vg, F, "RESET TO THEME", s.hoverItem == 3, false);
}

}  // namespace glimra_draw
