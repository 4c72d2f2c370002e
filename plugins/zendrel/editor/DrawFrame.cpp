// The frame of the main view, the quality lamp and the order in which the main view is drawn.
#include <array>
#include <cmath>

#include "EditorDrawing.h"
#include "EditorText.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel {

using kelvara::ui::NvgRgba;

namespace {

void FillCircle(NVGcontext* vg, float cx, float cy, float r, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

// The title turns dark over a light header colour.
bool DarkTitle(uint32_t hostColour)
{
  // The colour is read as 0xRRGGBB, each channel scaled to 0..1.
  const float r = float((hostColour >> 16) & 0xFF) / 255.0f;
  const float g = float((hostColour >> 8) & 0xFF) / 255.0f;
  const float b = float(hostColour & 0xFF) / 255.0f;
  // The weighted sum must exceed about 0.654 for a dark title. Pure green 0x00FF00 gives 0.7152 *
  // 0.85 + 0.024 = 0.632 and turns it dark, while grey 0x808080 gives about 0.451 and keeps it
  // bright. The 0.85 equals the opacity at the top of the header band.
  return (0.2126f * r + 0.7152f * g + 0.0722f * b) * 0.85f + 0.024f > 0.58f;
}

void DrawHeader(NVGcontext* vg, const EditorSnapshot& s)
{
  NVGcolor title = colour::Bright();
  // The value 0 means that there is no colour to show, and the header gets a plain etched line
  // instead of the band.
  if (s.hostColour != 0) {
    const int r = int((s.hostColour >> 16) & 0xFF), g = int((s.hostColour >> 8) & 0xFF), b = int(s.hostColour & 0xFF);
    nvgBeginPath(vg);
    nvgRoundedRectVarying(vg, 9, 9, 702, 49, 9, 9, 0, 0);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 9, 0, 58, NvgRgba(r, g, b, int(std::lround(0.85 * 255))),
                                       NvgRgba(r, g, b, int(std::lround(0.663 * 255)))));
    nvgFill(vg);
    kelvara::ui::FillRect(vg, 9, 57, 702, 3, NvgRgba(r, g, b));
    if (DarkTitle(s.hostColour)) title = NvgRgba(22, 24, 28);
  } else {
    kelvara::ui::DrawEtchedLine(vg, 9, 711, 58);
  }
  DrawSpacedText(vg, 24, 34, s.ownName.empty() ? "KV Zendrel" : s.ownName.c_str(), 21, title, 0.6f, 0, "Saira");

  // The group pill needs both an own name and an own group with a label; otherwise the header ends
  // with the title.
  if (s.ownName.empty()) return;
  const TrackGroup* own = OwnGroup(s);
  if (!own || own->label.empty()) return;
  const NVGcolor g = colour::Group(s.ownGroupColour);
  // The extra 34 is 25 for the dot on the left, where the text starts, and 9 of padding on the
  // right. Size, spacing and font must match the drawing call below, or the label no longer fits
  // the pill, whose right edge stays at 694.
  const float w = SpacedTextWidth(vg, own->label.c_str(), 10, 1.6f, "Michroma") + 34;
  const float x = 694 - w;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, 22, w, 26, 13);
  nvgFillColor(vg, NvgRgba(12, 14, 17, 200));
  nvgFill(vg);
  nvgStrokeWidth(vg, 1.2f);
  nvgStrokeColor(vg, colour::Group(s.ownGroupColour, 220));
  nvgStroke(vg);
  FillCircle(vg, x + 14, 35, 4.5f, g);
  DrawSpacedText(vg, x + 25, 35.5f, own->label.c_str(), 10, g, 1.6f, 0, "Michroma");
}

void DrawFooter(NVGcontext* vg, const EditorSnapshot& s)
{
  kelvara::ui::DrawEtchedLine(vg, 9, 711, 544);
  const float kv = DrawSpacedText(vg, 24, 558.5f, "KV", 10, colour::Bright(), 1.8f, 0, "Michroma");
  DrawSpacedText(vg, 24 + kv + 8, 558.5f, "ZENDREL", 10, colour::Amber(), 1.8f, 0, "Michroma");
  // The right side of the footer is laid out from right to left: the version ends at 696, the
  // maker's name ends 10 before it and the logo bars stand left of that. Each width must therefore
  // be measured before the next position is known.
  const float wv = SpacedTextWidth(vg, s.versionText.c_str(), 8.5f, 1.6f, "Michroma");
  DrawSpacedText(vg, 696 - wv, 558, s.versionText.c_str(), 8.5f, colour::Dim(), 1.6f, 0, "Michroma");
  const float wm = SpacedTextWidth(vg, "KELVARA AUDIO", 8.5f, 0.9f, "Michroma");
  const float makerX = 696 - wv - 10 - wm;
  DrawSpacedText(vg, makerX, 558, "KELVARA AUDIO", 8.5f, colour::Mid(), 0.9f, 0, "Michroma");
  kelvara::ui::DrawLogoBars(vg, makerX - 13.578125f - 7, 558, 11, colour::Mid(), colour::Amber(219));
  nvgStrokeWidth(vg, 1);
  nvgStrokeColor(vg, NvgRgba(100, 103, 109));
  // Diagonals of the grip in the lower right corner: the first runs from (705, 569) to (709, 565),
  // the third from (697, 569) to (709, 557).
  for (int i = 1; i <= 3; ++i) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, 709 - 4.0f * float(i), 569);
    nvgLineTo(vg, 709, 569 - 4.0f * float(i));
    nvgStroke(vg);
  }
}

}  // namespace

// The loops run on after a match, which is what makes the last group win. The result points into
// snapshot.groups, so it may be used only while that snapshot lives and its groups stay unchanged.
const TrackGroup* OwnGroup(const EditorSnapshot& snapshot)
{
  const TrackGroup* own = nullptr;
  for (const TrackGroup& group : snapshot.groups)
    for (const TrackEntry& member : group.members)
      if (member.isOwn) own = &group;
  return own;
}

void DrawFrame(NVGcontext* vg, const EditorSnapshot& s)
{
  kelvara::ui::FillRect(vg, 0, 0, 720, 580, NvgRgba(17, 19, 23));
  nvgBeginPath(vg);
  nvgRect(vg, 0, 0, 720, 580);
  // The shadow's box starts 6 lower than the card, so it shows mostly below it. It has to be
  // painted before the card covers its middle.
  nvgFillPaint(vg, nvgBoxGradient(vg, 8, 14, 704, 564, 10, 18, NvgRgba(0, 0, 0, 150), NvgRgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 8, 8, 704, 564, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, 8, 0, 572, NvgRgba(45, 47, 51), NvgRgba(35, 37, 40)));
  nvgFill(vg);
  nvgStrokeWidth(vg, 1);
  nvgStrokeColor(vg, NvgRgba(62, 65, 70));
  nvgStroke(vg);
  DrawHeader(vg, s);
  DrawFooter(vg, s);
}

// a and b are the centre of the lamp and c is the radius of one dot; every other measure scales
// with c.
void DrawQualityLamp(NVGcontext* vg, float a, float b, float c, bool vertical, int activeIndex)
{
  // Dot centres lie 2.6c apart, so the outer dots reach 3.6c from the middle and leave 0.6c to the
  // end of the 8.4c long housing.
  const float f = 2.6f * c;
  nvgBeginPath(vg);
  if (vertical)
    nvgRoundedRect(vg, a - 1.5f * c, b - 4.2f * c, 3 * c, 8.4f * c, 1.5f * c);
  else
    nvgRoundedRect(vg, a - 4.2f * c, b - 1.5f * c, 8.4f * c, 3 * c, 1.5f * c);
  nvgFillColor(vg, NvgRgba(8, 9, 11));
  nvgFill(vg);
  nvgStrokeWidth(vg, 1);
  nvgStrokeColor(vg, NvgRgba(58, 61, 66));
  nvgStroke(vg);
  // Lamp k (0 red, 1 yellow, 2 green): left to right, or from the bottom up when vertical.
  for (int k = 0; k < 3; ++k) {
    const float offset = float(k - 1) * f;
    const float x = vertical ? a : a + offset;
    // y grows downwards, so subtracting the offset puts lamp 0 at the bottom.
    const float y = vertical ? b - offset : b;
    const NVGcolor full = colour::Quality(k);
    if (k == activeIndex) {
      nvgBeginPath(vg);
      nvgCircle(vg, x, y, 3 * c);
      // The glow reaches 3c and so spills over the housing and the neighbouring dots. It is
      // painted before its own dot, which stays crisp on top.
      nvgFillPaint(vg, nvgRadialGradient(vg, x, y, 0.5f * c, 3 * c, colour::WithAlpha(full, 0.45f),
                                         colour::WithAlpha(full, 0.0f)));
      nvgFill(vg);
      FillCircle(vg, x, y, c, full);
    } else {
      FillCircle(vg, x, y, c, colour::WithAlpha(full, 0.13f));
    }
  }
}

// The frame fills the whole background and must come first. The positions of the toggles, the knob
// and the polarity button are repeated as fixed numbers in EditorControl::HitTest, so a change
// here needs the same change there. The table comes last and leaves its click regions in regions
// for later pointer events.
void DrawMainView(NVGcontext* vg, const EditorSnapshot& s, const EditorHit& hover, float scroll,
                  EditorRegions& regions)
{
  DrawFrame(vg, s);
  DrawAlignButton(vg, s, hover.kind == kHitAlignButton);
  DrawTrackStatus(vg, s);
  DrawSpacedText(vg, 26, 310, "CORRECTION", 8.5f, colour::Dim(), 1.8f, 0, "Saira");
  DrawAlignToggle(vg, 24, 322, 100, 30, "ALIGN", s.alignOn, hover.kind == kHitAlignToggle);
  DrawSpectralToggle(vg, 136, 322, 96, 30, "SPECTRAL", s.spectralOn, hover.kind == kHitSpectralToggle);
  // The trim is held in milliseconds: 1.5 ms at 48000 Hz shows as 72.0 samples.
  const std::string value = s.showSamples ? FormatBounded(32, "%.1f", double(s.trim) * s.sampleRate / 1000.0)
                                          : FormatBounded(32, "%.2f", double(s.trim));
  // A maximum of zero would divide by zero, so the knob then rests at its start.
  const float position = s.trimMaximum > 0 ? s.trim / s.trimMaximum : 0.0f;
  DrawTrimKnob(vg, 78, 434, 32, position, value.c_str(), s.showSamples ? "SMP" : "MS", "TRIM",
               hover.kind == kHitTrimKnob);
  DrawPolarityButton(vg, 182, 430, 20, s.polarityOn, hover.kind == kHitPolarityButton);
  DrawTrackTable(vg, s, scroll, hover, regions);
}

}  // namespace zendrel
