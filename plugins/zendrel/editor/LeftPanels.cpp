// The left column: the ALIGN button, the THIS TRACK panel and the four correction controls.
#include <algorithm>
#include <cmath>

#include "EditorDrawing.h"
#include "EditorText.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel {

using kelvara::ui::NvgRgba;

namespace {

// The angles are radians with y pointing down, so the arc starts at the lower left and runs
// clockwise over the top to 405 degrees, the lower right.
constexpr float kStartAngle = 2.3561945f;  // 135 degrees; the knob sweeps 270
constexpr float kSweep = 4.712389f;

// Negative values also read as LISTENING, so a caller that must tell "no quality yet" apart has to
// test for it first, as DrawTrackStatus does.
const char* QualityWord(int q) { return q >= 2 ? "READY" : q == 1 ? "ALMOST" : "LISTENING"; }

void FillCircle(NVGcontext* vg, float cx, float cy, float r, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

void StrokeArc(NVGcontext* vg, float a, float b, float r, float from, float to, float width, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgArc(vg, a, b, r, from, to, NVG_CW);
  nvgStrokeWidth(vg, width);
  nvgStrokeColor(vg, c);
  nvgStroke(vg);
}

// Lays its texts out from left to right: the width of each piece places the next, because the
// number and the role word vary in length.
void DrawLinkedStatus(NVGcontext* vg, const EditorSnapshot& s)
{
  const TrackStatus& st = s.ownStatus;
  const DelayTexts texts = MakeDelayTexts(s);
  const char* value = texts.value.c_str();
  const NVGcolor valueColour = s.alignOn ? colour::Accent() : colour::Faint();
  float width = 0;
  if (s.alignOn) {
    DrawGlowText(vg, 38, 212, value, 24, valueColour, kGlowBlur, 0.4f, 0, "Rajdhani");
    // Measured with the same size, spacing and face as the drawing above, so the unit follows the
    // number at the same distance whether ALIGN is on or off.
    width = SpacedTextWidth(vg, value, 24, 0.4f, "Rajdhani");
  } else {
    width = DrawSpacedText(vg, 38, 212, value, 24, valueColour, 0.4f, 0, "Rajdhani");
  }
  DrawSpacedText(vg, 38 + width + 6, 216, texts.unit.c_str(), 8.5f, colour::Dim(), 1.4f, 0, "Saira");
  DrawSpacedText(vg, 38, 238, texts.second.c_str(), 11, colour::Light(), 0.4f, 0, "Rajdhani");

  float x = 38 + DrawSpacedText(vg, 38, 262, st.isReference ? "MASTER" : "ALIGNED", 9.5f,
                                st.isReference ? colour::Amber() : colour::Accent(), 1.6f, 0, "Saira") +
            12;
  // x moves on only when the polarity mark is drawn; without it the SPECTRAL note closes up to the
  // role word.
  if (st.invertPolarity) x += DrawSpacedText(vg, x, 262, "\xC3\x98", 11, colour::Amber(), 0, 0, "Saira") + 12;
  if (st.spectralEnabled && st.bandCount >= 1) {
    const std::string note = FormatBounded(32, "SPECTRAL %d", st.bandCount);
    DrawSpacedText(vg, x, 262, note.c_str(), 9, s.spectralOn ? colour::Mid() : colour::Faint(), 1.2f, 0, "Saira");
  }
  kelvara::ui::DrawGlowDot(vg, 216, 262, 4, colour::Quality(st.quality), true);
}

void DrawThreeLines(NVGcontext* vg, const char* head, NVGcolor headColour, const char* line1, const char* line2)
{
  DrawSpacedText(vg, 38, 214, head, 12, headColour, 1.4f, 0, "Saira");
  DrawSpacedText(vg, 38, 240, line1, 8, colour::Dim(), 1.2f, 0, "Saira");
  DrawSpacedText(vg, 38, 256, line2, 8, colour::Dim(), 1.2f, 0, "Saira");
}

}  // namespace

// Three cases: idle, listening (amber) and ready. Ready needs learning as well as enough seconds,
// so with 10 needed, 12 heard gives ALIGN NOW and 4 heard gives LISTENING. Only the idle case
// returns early, with a sub line that names the focused group or all tracks.
AlignButtonTexts MakeAlignButtonTexts(const EditorSnapshot& s)
{
  AlignButtonTexts t;
  const bool ready = s.learning && s.heard >= s.needed;
  t.amber = s.learning && !ready;
  t.label = !s.learning ? "ALIGN" : ready ? "ALIGN NOW" : "LISTENING";
  t.size = s.learning ? 15.0f : 19.0f;
  if (!s.learning) {
    t.sub = s.focusedGroupLabel.empty() ? "ALL TRACKS" : FormatBounded(96, "%s ONLY", s.focusedGroupLabel.c_str());
    return t;
  }
  // n counts the groups that already have a quality and are marked notOther, g those of them at 2
  // or more. Qualities 2, 1 and -1 therefore read "1 / 2 GREEN".
  int n = 0, g = 0;
  for (const TrackGroup& group : s.groups)
    if (group.quality >= 0 && group.notOther) {
      ++n;
      if (group.quality > 1) ++g;
    }
  // Once a group has a quality its count takes precedence, even when ready; the two other texts
  // appear only while n is 0.
  if (n >= 1)
    t.sub = FormatBounded(96, "%.0f S  \xC2\xB7  %d / %d GREEN", double(s.heard), g, n);
  else if (ready)
    t.sub = FormatBounded(96, "%.0f S  \xC2\xB7  STOP OR CLICK", double(s.heard));
  else
    t.sub = FormatBounded(96, "%.0f / %.0f S  \xC2\xB7  %d TRACKS", double(s.heard), double(s.needed), s.participants);
  return t;
}

DelayTexts MakeDelayTexts(const EditorSnapshot& s)
{
  DelayTexts t;
  const double d = s.ownStatus.delaySamples;
  // Needs a sample rate other than zero. 48 samples at 48000 Hz are 1.00 ms, and at 343 metres per
  // second 34 cm.
  const double ms = d * 1000.0 / s.sampleRate;
  const double cm = d / s.sampleRate * 343.0 * 100.0;
  if (s.showSamples) {
    t.value = FormatBounded(96, "%.1f", d);
    t.unit = "SMP DELAY";
    t.second = FormatBounded(96, "%.2f MS  \xC2\xB7  %.0f CM", ms, cm);
  } else {
    t.value = FormatBounded(96, "%.2f", ms);
    t.unit = "MS DELAY";
    t.second = FormatBounded(96, "%.1f SMP  \xC2\xB7  %.0f CM", d, cm);
  }
  return t;
}

void DrawAlignButton(NVGcontext* vg, const EditorSnapshot& s, bool hover)
{
  const float x = 24, y = 74, w = 208, h = 70;
  const AlignButtonTexts texts = MakeAlignButtonTexts(s);
  const NVGcolor c = texts.amber ? colour::Amber() : colour::Accent();

  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 8);
  if (hover) {
    nvgFillColor(vg, NvgRgba(30, 32, 36));
    nvgFill(vg);
  }
  // Stroking keeps the current path, so the one rounded rectangle is stroked twice: first wide and
  // faint as a halo, then thin and strong as the edge. A nvgBeginPath between the two would lose
  // the outline.
  nvgStrokeWidth(vg, 6);
  nvgStrokeColor(vg, colour::WithAlpha(c, hover ? 0.22f : 0.12f));
  nvgStroke(vg);
  nvgStrokeWidth(vg, 1.6f);
  nvgStrokeColor(vg, colour::WithAlpha(c, hover ? 1.0f : 0.85f));
  nvgStroke(vg);

  DrawSpacedText(vg, x + w / 2, y + 28, texts.label, texts.size, c, 3.0f, 1, "Michroma");
  DrawSpacedText(vg, x + w / 2, y + 52, texts.sub.c_str(), 9.5f, s.learning ? colour::WithAlpha(c, 0.9f) : colour::Mid(),
                 1.4f, 1, "Saira");

  // Everything below is the progress bar, which exists only while learning.
  if (!s.learning) return;
  const float lineY = y + h - 8;
  nvgLineCap(vg, NVG_BUTT);
  nvgBeginPath(vg);
  nvgMoveTo(vg, x + 14, lineY);
  nvgLineTo(vg, x + w - 14, lineY);
  nvgStrokeWidth(vg, 2);
  nvgStrokeColor(vg, NvgRgba(48, 50, 55));
  nvgStroke(vg);
  // A needed time of zero gives an empty bar instead of a division by zero, and hearing more than
  // needed stops at full. With 4 of 10 seconds the fraction is 0.4, so the bar covers 72 of its
  // 180 units.
  const float fraction = s.needed > 0 ? std::min(std::max(s.heard / s.needed, 0.0f), 1.0f) : 0.0f;
  if (fraction > 0) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x + 14, lineY);
    nvgLineTo(vg, x + 14 + (w - 28) * fraction, lineY);
    // The line width of 2 still holds from the grey track, so only the colour changes here.
    nvgStrokeColor(vg, c);
    nvgStroke(vg);
  }
}

// Learning takes precedence over the stored state: while it runs, the panel shows the own group's
// progress and ownStatus is not read.
void DrawTrackStatus(NVGcontext* vg, const EditorSnapshot& s)
{
  DrawSpacedText(vg, 26, 172, "THIS TRACK", 8.5f, colour::Dim(), 1.8f, 0, "Saira");
  kelvara::ui::DrawInsetPanel(vg, 24, 184, 208, 100, 8);
  if (s.learning) {
    const TrackGroup* own = OwnGroup(s);
    // Without an own group, or before it has a quality, the panel asks the user to play instead of
    // showing a word and a lamp.
    if (own && own->quality >= 0) {
      const int q = own->quality;
      DrawSpacedText(vg, 38, 206, own->label.c_str(), 11, colour::Group(own->order), 1.6f, 0, "Michroma");
      DrawGlowText(vg, 38, 234, QualityWord(q), 17, colour::Quality(q), kGlowBlur, 1.6f, 0, "Michroma");
      const std::string heard = FormatBounded(64, "%.0f S HEARD TOGETHER", double(own->seconds));
      DrawSpacedText(vg, 38, 262, heard.c_str(), 8.5f, colour::Dim(), 1.2f, 0, "Saira");
      DrawQualityLamp(vg, 206, 234, 8, true, q);
    } else {
      DrawThreeLines(vg, "LISTENING ...", colour::Amber(), "PLAY THE PART WHERE ALL", "MICS OF AN INSTRUMENT PLAY");
    }
    return;
  }
  switch (s.ownStatus.state) {
    case 0:
      DrawThreeLines(vg, "NOT ALIGNED YET", colour::Mid(), "PRESS ALIGN, PLAY 10 S", "OR MORE, THEN STOP");
      break;
    case 2:
      DrawThreeLines(vg, "NO PARTNER FOUND", colour::Mid(), "SHARES NO SOURCE WITH",
                     "THE OTHERS \xC2\xB7 LEFT AS IT IS");
      break;
    // State 1 comes here, and so does any value other than 0 and 2.
    default:
      DrawLinkedStatus(vg, s);
      break;
  }
}

// On outranks hover in fill, edge and text; hover then only raises the edge from alpha 210 to 255.
void DrawAlignToggle(NVGcontext* vg, float x, float y, float w, float h, const char* text, bool on, bool hover)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 6);
  if (on || hover) {
    nvgFillColor(vg, on ? NvgRgba(62, 232, 242, 16) : NvgRgba(40, 42, 46));
    nvgFill(vg);
  }
  nvgStrokeWidth(vg, 1.4f);
  nvgStrokeColor(vg, on ? colour::Accent(hover ? 255 : 210) : hover ? NvgRgba(120, 123, 129) : NvgRgba(64, 67, 72));
  nvgStroke(vg);
  DrawSpacedText(vg, x + w / 2, y + h / 2 + 0.5f, text, 11.5f,
                 on ? colour::Accent() : hover ? colour::Light() : colour::Mid(), 2.0f, 1, "Michroma");
}

void DrawSpectralToggle(NVGcontext* vg, float x, float y, float w, float h, const char* text, bool on, bool hover)
{
  (void)w;
  nvgBeginPath(vg);
  // The pill is centred at x + 16, and the dot below sits 6 units right of that centre when on and
  // 6 left when off.
  nvgRoundedRect(vg, x + 2, y + h / 2 - 8, 28, 16, 8);
  nvgFillColor(vg, on ? NvgRgba(14, 60, 66) : NvgRgba(36, 38, 42));
  nvgFill(vg);
  nvgStrokeWidth(vg, 1.5f);
  nvgStrokeColor(vg, on ? colour::Accent(hover ? 255 : 209) : hover ? NvgRgba(110, 113, 118) : NvgRgba(70, 73, 78));
  nvgStroke(vg);
  if (on)
    kelvara::ui::DrawGlowDot(vg, x + 22, y + h / 2, 4, colour::Accent(), true);
  else
    kelvara::ui::DrawGlowDot(vg, x + 10, y + h / 2, 4, NvgRgba(130, 133, 138), false);
  DrawSpacedText(vg, x + 37, y + h / 2 + 0.5f, text, 11, on ? colour::Accent() : colour::Mid(), 1.0f, 0, "Saira");
}

void DrawTrimKnob(NVGcontext* vg, float a, float b, float c, float position, const char* valueText,
                  const char* unitText, const char* label, bool hover)
{
  // Positions outside 0..1 are held at the ends. A position of 0.5 gives 135 + 135 = 270 degrees,
  // which points straight up.
  const float v = kStartAngle + kSweep * std::clamp(position, 0.0f, 1.0f);
  nvgBeginPath(vg);
  nvgCircle(vg, a, b, c + 9);
  nvgFillPaint(vg, nvgRadialGradient(vg, a, b - 4, 0.3f * c, c + 9, NvgRgba(0, 0, 0, 70), NvgRgba(0, 0, 0, 0)));
  nvgFill(vg);

  nvgLineCap(vg, NVG_ROUND);
  // The wider dark arc goes first, so one unit of it stays visible on each side of the grey track.
  StrokeArc(vg, a, b, c, kStartAngle, kStartAngle + kSweep, 7, NvgRgba(14, 15, 18));
  StrokeArc(vg, a, b, c, kStartAngle, kStartAngle + kSweep, 5, NvgRgba(48, 50, 55));
  // Below about a thousandth of the sweep no value arc is drawn, since its round caps would show
  // as a blob at the start.
  if (v - kStartAngle > 0.005f) {
    StrokeArc(vg, a, b, c, kStartAngle, v, 11, colour::WithAlpha(colour::Accent(), 0.25f));
    StrokeArc(vg, a, b, c, kStartAngle, v, 5, colour::Accent());
  }
  // The cap style is context state and would carry over into later strokes, so it goes back to
  // butt.
  nvgLineCap(vg, NVG_BUTT);

  // Puts the handle at the end of the value arc, on the same radius.
  const float px = a + c * std::cos(v), py = b + c * std::sin(v);
  FillCircle(vg, px, py, 4.2f, hover ? NvgRgba(240, 241, 243) : NvgRgba(232, 234, 237));
  FillCircle(vg, px, py, 2, colour::Accent());

  DrawSpacedText(vg, a, b - 2, valueText, 14, hover ? colour::Bright() : colour::Light(), 0.3f, 1, "Rajdhani");
  DrawSpacedText(vg, a, b + 12, unitText, 7.5f, colour::Dim(), 1.0f, 1, "Saira");
  DrawSpacedText(vg, a, b + c + 10, label, 9.5f, hover ? colour::Light() : colour::Mid(), 1.6f, 1, "Saira");
}

void DrawPolarityButton(NVGcontext* vg, float a, float b, float c, bool on, bool hover)
{
  NVGcolor symbol = on ? colour::Amber() : hover ? colour::Light() : colour::Dim();
  if (on) {
    nvgBeginPath(vg);
    nvgCircle(vg, a, b, c + 10);
    nvgFillPaint(vg, nvgRadialGradient(vg, a, b, 0.6f * c, c + 10, colour::Amber(60), colour::Amber(0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, a, b, 0.62f * c);
  nvgStrokeWidth(vg, 2.2f);
  nvgStrokeColor(vg, symbol);
  nvgStroke(vg);
  // The slash keeps the stroke width and colour set for the circle. For c = 20 the circle's radius
  // is 12.4 and the slash reaches about 16.3 from the centre, so it sticks out on both sides.
  const float k = 0.82f * c;
  nvgLineCap(vg, NVG_ROUND);
  nvgBeginPath(vg);
  nvgMoveTo(vg, a - 0.62f * k, b + 0.78f * k);
  nvgLineTo(vg, a + 0.62f * k, b - 0.78f * k);
  nvgStroke(vg);
  nvgLineCap(vg, NVG_BUTT);
  DrawSpacedText(vg, a, b + c + 14, "POLARITY", 9.5f, on ? colour::Amber() : hover ? colour::Light() : colour::Mid(),
                 1.6f, 1, "Saira");
}

}  // namespace zendrel
