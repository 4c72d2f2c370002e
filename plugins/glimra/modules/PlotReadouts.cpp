/*
 * Maps the pointer back through a plot's axes to a frequency, a note and a level or balance, and
 * draws the result. The two Draw functions work alike: PointerOver decides whether to draw, a text
 * builder turns the position into strings, then the crosshair, dot and box are drawn clipped to
 * the plot. The builders need no drawing context, but they divide by the plot's size, so they rely
 * on a plot that is not empty, which PointerOver has checked for the drawers.
 */
#include "PlotReadouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PianoKeyboard.h"
#include "StereoSpectrumScales.h"
#include "ViewDrawing.h"
#include "shared/ui/DrawingHelpers.h"

namespace glimra_modules {

using glimra_draw::Rgb;

namespace {

// The format must take exactly one double. Longer results are cut to 47 characters.
std::string Format(const char* format, double v)
{
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Rounds to the nearest semitone and gives the remainder in cents, from -50 to +50. With a4 = 440,
// 450 Hz has note value 69.389 and reads "A4 +39".
std::string NoteText(double f, double a4)
{
  const double m = NoteValue(f, a4);
  const long n = std::lround(m);
  char text[48];
  std::snprintf(text, sizeof text, "%s %+d", FormatNoteName(int(n)).c_str(), int(std::lround((m - double(n)) * 100)));
  return text;
}

// The right and bottom edges are excluded, and an empty plot never matches.
bool PointerOver(const ViewState& s, const ViewRect& p)
{
  const bool inside = s.pointerInPlot || s.hoveredModule >= 0;
  return inside && p.w > 0 && p.h > 0 && s.pointerX >= p.x && s.pointerX < p.x + p.w && s.pointerY >= p.y &&
         s.pointerY < p.y + p.h;
}

// One text of the box. The string is borrowed and must outlive the drawing; the width is filled in
// by DrawReadoutBox.
struct BoxText {
  const std::string* text;
  const char* font;
  float size, spacing;
  NVGcolor colour;
  float width = 0;
};

// The box beside the pointer with its texts left to right, 8 px apart.
void DrawReadoutBox(NVGcontext* vg, const ViewRect& p, float px, float py, BoxText* texts, int count)
{
  // 20 is the padding of 10 px at each end.
  float W = 20;
  for (int i = 0; i < count; ++i) {
    texts[i].width = glimra_draw::TextWidth(vg, texts[i].font, texts[i].size, texts[i].spacing, texts[i].text->c_str());
    W += texts[i].width + (i > 0 ? 8 : 0);
  }
  // Flips to the left of the pointer when the box would cross the right edge: with the edge at
  // 400, px 350 and W 120, it starts at 220.
  float bx = px + 10 + W > p.x + p.w ? px - 10 - W : px + 10;
  bx = std::max(bx, p.x + 2);
  // The box is 24 high, so 32 above leaves a gap of 8. Near the top edge it goes 8 below instead.
  const float by = py - 32 < p.y ? py + 8 : py - 32;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, bx, by, W, 24, 6);
  nvgFillColor(vg, Rgb(16, 17, 20, 225));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgb(70, 73, 78));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  float x = bx + 10;
  for (int i = 0; i < count; ++i) {
    glimra_draw::Text(vg, x, by + 12.5f, texts[i].font, texts[i].size, texts[i].spacing, 0, texts[i].colour,
                      texts[i].text->c_str());
    x += texts[i].width + 8;
  }
}

void Line(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, x0, y0);
  nvgLineTo(vg, x1, y1);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
}

}  // namespace

std::string FormatReadoutFrequency(double f) { return f < 1000 ? Format("%.0f Hz", f) : Format("%.2f kHz", f / 1000); }

PlotReadoutTexts SpectrogramReadoutTexts(const ViewState& s, const SpectrogramImage* im, const ViewRect& p, float px,
                                         float py)
{
  const bool waterfall = std::clamp(s.ParamInt(45), 0, 1) == 1;
  // These spans must match the table in SpectrogramImage::Update, read through the same parameter,
  // or the ages would disagree with the scrolling.
  static constexpr double kSeconds[4] = {5, 10, 20, 60};
  const double span = kSeconds[std::clamp(s.ParamInt(31), 0, 3)];
  // u runs along frequency from 20 Hz at 0 to 20 kHz at 1, and a along age from newest at 0.
  // Waterfall swaps the two screen axes.
  const double u = std::clamp(waterfall ? (px - p.x) / p.w : (p.y + p.h - py) / p.h, 0.0f, 1.0f);
  const double a = std::clamp(waterfall ? (py - p.y) / p.h : (p.x + p.w - px) / p.w, 0.0f, 1.0f);
  const double f = 20.0 * std::pow(1000.0, u), age = a * span;
  double level = -400;
  if (im && im->T > 0 && im->F > 0 && im->history.size() >= size_t(im->T) * size_t(im->F)) {
    const int r = std::clamp(int(std::lroundf(float((im->F - 1) * (1 - u)))), 0, im->F - 1);
    const int b = std::clamp(int(std::lroundf(float((im->T - 1) * a))), 0, im->T - 1);
    // Steps back b columns from the newest, writeColumn - 1. The remainder can be negative, hence
    // the added T: with T 100, writeColumn 3 and b 5, -3 becomes column 97.
    const int c = (im->T + (im->writeColumn - b - 1) % im->T) % im->T;
    // The stored level, without the lift that the picture adds.
    level = im->history[size_t(r) * size_t(im->T) + size_t(c)];
  }
  PlotReadoutTexts t;
  t.frequency = FormatReadoutFrequency(f);
  t.note = NoteText(f, TuningA4(s.Param(10)));
  t.third = level > -200 ? Format("%.1f dB", level) : "-- dB";
  // Below 0.05 s the format would print "-0.0 s".
  t.fourth = age < 0.05 ? "now" : Format("-%.1f s", age);
  return t;
}

double StereoBalanceAt(const ViewRect& p, float px)
{
  const double v = std::clamp((px - (p.x + p.w / 2)) / (p.w / 2), -1.0f, 1.0f);
  // copysign restores the side, since a fractional power needs a positive base. Halfway to the
  // right q is 0.277, which gives 4.9 dB; the clamp keeps the quotient finite, at about 86 dB.
  const double q = std::clamp(std::copysign(std::pow(std::fabs(v), 1.8518518518518516), v), -0.9999, 0.9999);
  return 20.0 * std::log10((1 + q) / (1 - q));
}

PlotReadoutTexts StereoSpectrumReadoutTexts(const ViewState& s, const ViewRect& p, float px, float py)
{
  const double t = std::clamp((p.y + p.h - py) / p.h, 0.0f, 1.0f);
  const double f = StereoFrequencyAxis().ValueAt(t);
  const double D = StereoBalanceAt(p, px);
  PlotReadoutTexts out;
  out.frequency = FormatReadoutFrequency(f);
  out.note = NoteText(f, TuningA4(s.Param(10)));
  char text[48];
  const char side = D < 0 ? 'L' : 'R';
  if (std::fabs(D) < 0.5) std::snprintf(text, sizeof text, "C");
  else if (std::fabs(D) > 40) std::snprintf(text, sizeof text, "%c only", side);
  else std::snprintf(text, sizeof text, "%c +%.1f dB", side, std::fabs(D));
  out.third = text;
  return out;
}

void DrawSpectrogramReadout(NVGcontext* vg, const ViewState& s, const ViewRect& p, const SpectrogramImage* image)
{
  if (!PointerOver(s, p)) return;
  const float px = s.pointerX, py = s.pointerY;
  const PlotReadoutTexts t = SpectrogramReadoutTexts(s, image, p, px, py);
  nvgSave(vg);
  nvgIntersectScissor(vg, p.x, p.y, p.w, p.h);
  // The half pixel centres the 1 px line on a pixel row.
  Line(vg, p.x, std::round(py) + 0.5f, p.x + p.w, std::round(py) + 0.5f, Rgb(255, 255, 255, 60));
  Line(vg, std::round(px) + 0.5f, p.y, std::round(px) + 0.5f, p.y + p.h, Rgb(255, 255, 255, 60));
  kelvara::ui::DrawGlowDot(vg, px, py, 3.5f, Rgb(245, 247, 250), true);
  BoxText texts[4] = {{&t.frequency, "Rajdhani", 13, 0.6f, Rgb(214, 216, 220)},
                      {&t.note, "Saira", 11, 0.8f, Rgb(255, 183, 74)},
                      {&t.third, "Rajdhani", 11, 0.8f, Rgb(214, 216, 220)},
                      {&t.fourth, "Rajdhani", 11, 0.8f, Rgb(140, 143, 149)}};
  DrawReadoutBox(vg, p, px, py, texts, 4);
  nvgRestore(vg);
}

void DrawStereoSpectrumReadout(NVGcontext* vg, const ViewState& s, const ViewRect& p)
{
  if (!PointerOver(s, p)) return;
  const float px = s.pointerX, py = s.pointerY;
  const PlotReadoutTexts t = StereoSpectrumReadoutTexts(s, p, px, py);
  nvgSave(vg);
  nvgIntersectScissor(vg, p.x, p.y, p.w, p.h);
  Line(vg, p.x, std::round(py) + 0.5f, p.x + p.w, std::round(py) + 0.5f, Rgb(255, 255, 255, 70));
  kelvara::ui::DrawGlowDot(vg, px, py, 3.5f, Rgb(245, 247, 250), true);
  // The entries point into t, which lives until the box is drawn.
  BoxText texts[3] = {{&t.frequency, "Rajdhani", 13, 0.6f, Rgb(214, 216, 220)},
                      {&t.note, "Saira", 11, 0.8f, Rgb(255, 183, 74)},
                      {&t.third, "Rajdhani", 11, 0.8f, Rgb(140, 143, 149)}};
  DrawReadoutBox(vg, p, px, py, texts, 3);
  nvgRestore(vg);
}

}  // namespace glimra_modules
