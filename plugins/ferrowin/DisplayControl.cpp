/*
 * Paints the window behind the controls from a DisplayState. Draw lays down the frame first and
 * then one page: the sender page, or for a receiver either the measurements or the settings. The
 * painters take the context and the state as arguments and change neither the state nor a
 * parameter. Coordinates are absolute in a square of 560 units, so they have to agree with the
 * places where the controls are put.
 */
#include "DisplayControl.h"

#include <algorithm>
#include <cmath>

#include "EditorText.h"
#include "StatusTexts.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/DrawingHelpers.h"

namespace ferrowin {

namespace {
using namespace colour;
namespace ui = kelvara::ui;

constexpr float kSize = 560.f;

// Without a default label, a compiler can warn when a new TextColour is not handled. Caption
// leaves the switch and shares the final return, which also covers values outside the enumeration.
NVGcolor ToColour(TextColour c)
{
  switch (c) {
    case TextColour::Cyan: return kCyan;
    case TextColour::Amber: return kAmber;
    case TextColour::Alarm: return kAlarm;
    case TextColour::Light: return kLight;
    case TextColour::Grey: return kGrey;
    case TextColour::Caption: break;
  }
  return kCaption;
}

// Font, size and colour, then the text; returns its width.
float Text(NVGcontext* vg, float x, float y, const std::string& text, const char* font, float size, NVGcolor c,
           float spacing, int align)
{
  nvgFontFace(vg, font);
  SetFontSize(vg, size);
  nvgFillColor(vg, c);
  return DrawSpacedText(vg, x, y, text.c_str(), spacing, align);
}

// Values other than 0 and 1 give "I".
const char* MeasureLetter(int measure) { return measure == 0 ? "M" : measure == 1 ? "S" : "I"; }
}  // namespace

DisplayControl::DisplayControl() : IControl(iplug::igraphics::IRECT(0.f, 0.f, kSize, kSize))
{
  // This control spans the whole window and handles no input, so mouse events are left to the
  // other controls.
  SetIgnoreMouse(true);
}

void DisplayControl::Draw(iplug::igraphics::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  DrawFrame(vg, state);
  if (state.receive) {
    // Both receiver pages expect this panel to be there already, whereas DrawSenderPage draws its
    // own.
    ui::DrawPanel(vg, 40.f, 162.f, 480.f, 240.f);
    if (state.settingsOpen)
      DrawReceiverSettings(vg, state);
    else
      DrawReceiverPage(vg, state);
  } else {
    DrawSenderPage(vg, state);
  }
}

void DrawFrame(NVGcontext* vg, const DisplayState& d)
{
  ui::FillRect(vg, 0.f, 0.f, kSize, kSize, kWindow);
  nvgBeginPath(vg);
  nvgRect(vg, 0.f, 10.f, kSize, kSize);
  nvgFillPaint(vg,
               nvgBoxGradient(vg, 20.f, 26.f, 520.f, 520.f, 10.f, 22.f, nvgRGBA(0, 0, 0, 0), nvgRGBA(0, 0, 0, 150)));
  nvgFill(vg);

  nvgBeginPath(vg);
  nvgRoundedRect(vg, 20.f, 20.f, 520.f, 520.f, 10.f);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0.f, 20.f, 0.f, 540.f, NvgRgba(45, 47, 51), NvgRgba(35, 37, 40)));
  nvgFill(vg);
  nvgStrokeColor(vg, NvgRgba(62, 65, 70));
  nvgStrokeWidth(vg, 1.f);
  nvgStroke(vg);

  ui::DrawLogoBars(vg, 42.f, 52.f, 24.f, kWhite, kAmber);
  const float kvX = 85.625f;
  const float kvWidth = Text(vg, kvX, 53.f, "KV", "Michroma", 12.f, kWhite, 1.8f, kAlignLeft);
  // The second word starts after the measured width of the first, and titleEnd later limits the
  // space for the status text.
  const float nameX = kvX + kvWidth + 9.f;
  const float nameWidth = Text(vg, nameX, 53.f, "FERROWIN", "Michroma", 12.f, kGrey, 1.8f, kAlignLeft);
  const float titleEnd = nameX + nameWidth;

  const StatusLine pill = LinkPill(d);
  const NVGcolor pillColour = ToColour(pill.colour);
  float size = 15.f, spacing = 2.5f;
  nvgFontFace(vg, "Saira");
  SetFontSize(vg, size);
  float width = SpacedTextWidth(vg, pill.text.c_str(), spacing);
  // 34 units stay free between title and text: the dot's centre sits 14 left of the text and its
  // radius is 4.5, which leaves 15.5 to the title.
  const float room = 518.f - titleEnd - 34.f;
  if (width > room && width > 0.f) {
    // Shrinks size and letter spacing by the same ratio: a text 200 wide in a room of 150 gets
    // size 11.25 and spacing 1.875. The width is measured again because the dot is placed from it.
    const float ratio = room / width;
    size *= ratio;
    spacing *= ratio;
    SetFontSize(vg, size);
    width = SpacedTextWidth(vg, pill.text.c_str(), spacing);
  }
  nvgFillColor(vg, pillColour);
  DrawSpacedText(vg, 518.f, 53.f, pill.text.c_str(), spacing, kAlignRight);
  ui::DrawGlowDot(vg, 518.f - width - 14.f, 53.f, 4.5f, pillColour, d.linkState == 1);

  Text(vg, 42.f, 85.f, "MODE", "Saira", 12.5f, kCaption, 2.5f, kAlignLeft);
  Text(vg, 362.f, 85.f, "LINK CHANNEL", "Saira", 12.5f, kCaption, 2.5f, kAlignLeft);

  // Pixel rows, not strokes: a 1-pixel stroke on a whole coordinate smears over two rows.
  ui::DrawEtchedLine(vg, 21.f, 539.f, 492.f);

  Text(vg, 42.f, 515.5f, d.hostOnly ? "BS.1770  |  HOST-ONLY LINK" : "ITU-R BS.1770  |  K-WEIGHTED", "Saira", 12.f,
       kCaption, 2.f, kAlignLeft);
  // The footer is built from right to left, each part placed by the measured width of the one
  // before. A version text 60 wide puts the end of the maker's name at 440.
  const float versionWidth = Text(vg, 518.f, 516.f, d.versionText, "Michroma", 11.f, kCaption, 2.f, kAlignRight);
  const float makerEnd = 518.f - versionWidth - 18.f;
  const float makerWidth = Text(vg, makerEnd, 516.f, "KELVARA AUDIO", "Michroma", 11.f, kGrey, 2.f, kAlignRight);
  ui::DrawLogoBars(vg, makerEnd - makerWidth - 24.05f, 515.5f, 13.f, kGrey, NvgRgba(255, 183, 74, 220));
}

void DrawColumnDividers(NVGcontext* vg, float top, float height)
{
  // The panel from 40 to 520 has three columns of 160, so the lines are centred on 200 and 360,
  // between the readouts at 120, 280 and 440.
  for (int i = 1; i <= 2; ++i) ui::FillRect(vg, float(i) * 160.f + 40.f - 0.5f, top, 1.f, height, kDivider);
}

// x is the centre of the column and y the middle of the label; the number follows 38 below and the
// unit 71 below.
void DrawLoudnessReadout(NVGcontext* vg, float x, float y, const char* label, double value, NVGcolor c, float size,
                         bool glow)
{
  DrawFittedText(vg, x, y, label, 10.5f, kCaption, 1.f, kAlignCentre, 148.f, "Saira");
  const std::string number = LoudnessText(value);
  // Recognises a missing value by its text, so this placeholder must match the one LoudnessText
  // returns.
  const bool none = number == "--";
  nvgFontFace(vg, "Rajdhani");
  SetFontSize(vg, size * 1.1f / CurrentTextStyle().factor);
  // The halo is the same text drawn blurred beneath the sharp one. A missing value gets none.
  if (glow && !none) {
    nvgFontBlur(vg, 10.f);
    NVGcolor halo = c;
    halo.a = 0.55f;
    nvgFillColor(vg, halo);
    DrawSpacedText(vg, x, y + 38.f, number.c_str(), 1.f, kAlignCentre);
    // The blur is context state, so without this reset the sharp number and later text would be
    // blurred too.
    nvgFontBlur(vg, 0.f);
  }
  nvgFillColor(vg, none ? kDim : c);
  DrawSpacedText(vg, x, y + 38.f, number.c_str(), 1.f, kAlignCentre);
  Text(vg, x, y + 71.f, "LUFS", "Saira", 9.f, kCaption, 1.f, kAlignCentre);
}

// Draws the gain as a bar growing from the centre, to the right for a boost and to the left for a
// cut, with full length at rangeDb.
void DrawCorrectionBar(NVGcontext* vg, float x, float y, float w, float h, double gainDb, double rangeDb, bool active)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, h / 2.f);
  nvgFillColor(vg, NvgRgba(26, 28, 31));
  nvgFill(vg);
  nvgStrokeColor(vg, NvgRgba(52, 54, 59));
  nvgStrokeWidth(vg, 1.f);
  nvgStroke(vg);

  // A gain that is not finite shows as no correction, and the lower bound of 0.1 avoids dividing
  // by a range of 0. For example, 3 dB in a range of 12 gives 0.25; at a width of 436, half is 215
  // and the bar is 53.75 long.
  const double ratio = std::isfinite(gainDb) ? gainDb / std::max(rangeDb, 0.1) : 0.0;
  const float v = float(std::clamp(ratio, -1.0, 1.0));
  const float cx = x + w / 2.f, half = w / 2.f - 3.f, end = cx + v * half;
  // Bars of half a unit or less are left out, so a gain near 0 shows an empty track.
  if (std::abs(end - cx) > 0.5f) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, std::min(cx, end), y + 3.f, std::abs(end - cx), h - 6.f, (h - 6.f) / 2.f);
    nvgFillColor(vg, active ? kAmber : kDim);
    nvgFill(vg);
  }
  // Five ticks mark the full range, half of it and zero on both sides; the middle one is taller
  // and brighter.
  for (int i = -2; i <= 2; ++i)
    ui::FillRect(vg, cx + float(i) * half / 2.f - 0.5f, y + h + 3.f, 1.f, i == 0 ? 7.f : 4.f, i == 0 ? kGrey : kDim);
}

void DrawSenderPage(NVGcontext* vg, const DisplayState& d)
{
  TextStyleScope style(true, 1.5f);
  ui::DrawPanel(vg, 40.f, 162.f, 480.f, 240.f);
  // With the settings open, the heading replaces the readouts and the status line.
  if (d.settingsOpen) {
    Text(vg, 62.f, 184.f, "SETTINGS", "Saira", 11.f, kLight, 1.5f, kAlignLeft);
    return;
  }
  Text(vg, 280.f, 188.f, "INPUT LOUDNESS", "Saira", 11.f, kGrey, 1.5f, kAlignCentre);
  DrawLoudnessReadout(vg, 120.f, 228.f, "MOMENTARY", d.momentaryLufs, kCyan, 44.f, true);
  DrawLoudnessReadout(vg, 280.f, 228.f, "SHORT-TERM", d.shortTermLufs, kCyan, 44.f, true);
  DrawLoudnessReadout(vg, 440.f, 228.f, "INTEGRATED", d.integratedLufs, kGrey, 44.f, false);
  DrawColumnDividers(vg, 218.f, 96.f);
  const StatusLine status = SenderStatus(d);
  DrawFittedText(vg, 280.f, 374.f, status.text.c_str(), 10.5f, ToColour(status.colour), 1.f, kAlignCentre, 444.f,
                 "Saira");
}

void DrawReceiverPage(NVGcontext* vg, const DisplayState& d)
{
  TextStyleScope style(true, 1.5f);
  // Link states 1 and 2 both count as live here, while the dot in DrawFrame singles out state 1.
  const bool live = d.linkState == 1 || d.linkState == 2;
  Text(vg, 62.f, 185.5f, "MATCH", "Saira", 10.5f, kGrey, 1.f, kAlignLeft);
  DrawFittedText(vg, 470.f, 185.5f, SettingsSummary(d).c_str(), 9.5f, kCaption, 0.5f, kAlignRight, 252.f, "Saira");

  const char* m = MeasureLetter(d.measure);
  // Without a live link the source shows no value, even if sourceLufs still holds a number. Chain
  // and output are shown regardless.
  DrawLoudnessReadout(vg, 120.f, 224.f, Format("SOURCE %s", m).c_str(), live ? d.sourceLufs : kNoLoudness, kCyan, 40.f,
                      false);
  DrawLoudnessReadout(vg, 280.f, 224.f, Format("CHAIN %s", m).c_str(), d.chainLufs, kGrey, 40.f, false);
  DrawLoudnessReadout(vg, 440.f, 224.f, Format("OUTPUT %s", m).c_str(), d.outputLufs, kCyan, 40.f, true);
  DrawColumnDividers(vg, 214.f, 92.f);

  Text(vg, 62.f, 328.f, "CORRECTION", "Saira", 10.5f, kGrey, 1.f, kAlignLeft);
  const bool active = d.match && live;
  // An inactive correction is dimmed even at the range limit, so the alarm colour appears only
  // while matching is on and the link is live. The number itself is printed in each case.
  const NVGcolor valueColour = !active ? kDim : d.atRangeLimit ? kAlarm : kAmber;
  Text(vg, 498.f, 329.f, FormatSigned(d.gainDb, 1) + " dB", "Rajdhani", 22.f, valueColour, 1.f, kAlignRight);
  DrawCorrectionBar(vg, 62.f, 348.f, 436.f, 12.f, d.gainDb, d.rangeDb, active);

  const StatusLine status = ReceiverStatus(d);
  if (!status.text.empty())
    DrawFittedText(vg, 280.f, 383.f, status.text.c_str(), 10.f, ToColour(status.colour), 0.8f, kAlignCentre, 444.f,
                   "Saira");
}

void DrawReceiverSettings(NVGcontext* vg, const DisplayState& d)
{
  TextStyleScope style(true, 1.5f);
  // Indexed by measure, in the same order as the letters M, S and I.
  static const char* const kHints[] = {"400 ms - OUTPUT FOLLOWS AT ONCE", "3 s - CALMER, FOLLOWS PHRASES",
                                       "SINCE PLAY - NEARLY FIXED GAIN"};
  Text(vg, 62.f, 184.f, "SETTINGS", "Saira", 11.f, kLight, 1.5f, kAlignLeft);
  Text(vg, 64.f, 212.f, "MEASURE", "Saira", 9.5f, kGrey, 1.f, kAlignLeft);
  // The clamp keeps the index inside the three hints, so a measure outside 0 to 2 shows the
  // nearest one.
  DrawFittedText(vg, 280.f, 283.f, kHints[std::clamp(d.measure, 0, 2)], 9.5f, kCaption, 0.6f, kAlignCentre, 436.f,
                 "Saira");
  Text(vg, 64.f, 304.f, "RESPONSE", "Saira", 9.5f, kGrey, 1.f, kAlignLeft);
  Text(vg, 292.f, 304.f, "RANGE", "Saira", 9.5f, kGrey, 1.f, kAlignLeft);
  // Centred under the left half of the panel, as the next caption is under the right half; each
  // may take up to 208 units before it is fitted.
  DrawFittedText(vg, 166.f, 374.f, "GAIN SPEED", 9.f, kCaption, 0.6f, kAlignCentre, 208.f, "Saira");
  DrawFittedText(vg, 394.f, 374.f, "MAX. CORRECTION", 9.f, kCaption, 0.6f, kAlignCentre, 208.f, "Saira");
}

}  // namespace ferrowin
