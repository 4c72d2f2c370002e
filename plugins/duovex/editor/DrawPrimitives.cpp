// Drawing pieces several panels share: selectors, toggles, fitted text, scale labels, the frequency axis mapping,
// file and folder icons, the TRIM fader and the cue overlay of the timelines.
#include <algorithm>
#include <cmath>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

// Lays the segments side by side from x, each with its own width in layout units. When disabled,
// no segment is highlighted and none takes clicks. The action receives the index of the clicked
// segment, also when it is the selected one already.
void MainView::DrawSegmentedSelector(ig::IGraphics& g, float x, float y, float height,
                                     const std::vector<Segment>& segments, int selected,
                                     std::function<void(int)> action, bool enabled)
{
  float px = x;
  for (size_t i = 0; i < segments.size(); ++i) {
    const ig::IRECT r = R(px, y, px + segments[i].width, y + height);
    const bool on = enabled && int(i) == selected;
    g.FillRect(on ? ThemeA() : kSegmentFill, r);
    g.DrawRect(kFrameLine, r, LineWidth(1));
    g.DrawText(Style(kFontLabel, 24, on ? kTextOnAccent : enabled ? kLightText : kDimText, ig::EAlign::Center),
               segments[i].label.c_str(), r);
    if (enabled) BindAction(*this, r, [action, i] { action(int(i)); });
    px += segments[i].width;
  }
}

// The clickable area covers the track and the caption up to its measured end. On the track the
// right half switches on and the left half off, so the action can be called with the state it
// already has; a click on the caption flips the state.
void MainView::DrawToggle(ig::IGraphics& g, float x, float y, const char* caption, bool on,
                          std::function<void(bool)> action)
{
  const ig::IColor a = ThemeA();
  const ig::IRECT track = R(x, y, x + 58, y + 32);
  g.FillRoundRect(on ? Colour(a.R * 3 / 10, a.G * 3 / 10, a.B * 3 / 10) : Colour(36, 40, 46), track, S(16));
  g.DrawRoundRect(on ? WithAlpha(a, 220) : Colour(84, 92, 100), track, S(16), LineWidth(1.6f));
  const float cy = track.MH();
  if (on) {
    g.FillCircle(WithAlpha(a, 60), track.R - S(16), cy, S(14));
    g.FillCircle(a, track.R - S(16), cy, S(9.5f));
  } else {
    g.FillCircle(Colour(132, 138, 144), track.L + S(16), cy, S(9.5f));
  }
  const ig::IText style = Style(kFontLabelBold, 24, on ? a : kLightText);
  const float captionWidth = g.MeasureText(style, caption);
  const ig::IRECT captionRect = R(x + 70, y - 6, x + 370, y + 38);
  g.DrawText(style, caption, captionRect);
  const ig::IRECT region(track.L, track.T - S(6), std::max(captionRect.L + captionWidth, track.R), track.B + S(6));
  // The state is captured as drawn, so the region fits until the state changes and the toggle is
  // drawn again.
  AddHitRegion(region, [track, on, action](float px, float, const ig::IMouseMod& mod) {
    if (mod.R) return;
    action(px <= track.R ? px > track.MW() : !on);
  });
}

// Returns the text unchanged when it fits. Otherwise it drops characters from the end and measures
// again with the ellipsis until the result fits. If the ellipsis alone is too wide, the result is
// empty.
std::string FitText(ig::IGraphics& g, const ig::IText& style, const std::string& text, float width)
{
  if (g.MeasureText(style, text.c_str()) <= width) return text;
  std::string shortened = text;
  // Ends for sure, because each pass removes at least one byte.
  for (;;) {
    if (shortened.empty()) return shortened;
    // Drop one whole UTF-8 character: its continuation bytes, then the byte that starts it.
    while (!shortened.empty() && (static_cast<unsigned char>(shortened.back()) & 0xC0) == 0x80) shortened.pop_back();
    if (!shortened.empty()) shortened.pop_back();
    const std::string candidate = shortened + "\u2026";
    if (g.MeasureText(style, candidate.c_str()) <= width) return candidate;
  }
}

void MainView::DrawFittedText(ig::IGraphics& g, const ig::IText& style, const std::string& text, const ig::IRECT& rect)
{
  g.DrawText(style, FitText(g, style, text, rect.W()).c_str(), rect);
}

// Draws a line and a label per step from top down to bottom. For 1.0 to -1.0 in steps of 0.5 that
// makes five lines. The small tolerance keeps the last one when repeated subtraction lands a hair
// below bottom.
void MainView::DrawScaleLabels(ig::IGraphics& g, const ig::IRECT& plot, double top, double bottom, double step,
                               const char* format, bool zeroLine)
{
  // Written as negations so that NaN is turned away too; a step of 0 would never end the loop.
  if (!(step > 0.0) || !(top > bottom)) return;
  const bool shortPlot = 200.f * scale > plot.H();
  for (double v = top; v >= bottom - 1e-9; v -= step) {
    if (shortPlot && v - step < bottom - 1e-9 && Y(600) > plot.B) break;
    const float y = plot.T + float((top - v) / (top - bottom)) * plot.H();
    // Rounding can leave a tiny negative rest instead of 0, which would be printed with a minus
    // sign.
    const bool zero = std::fabs(v) < 1e-9;
    if (zeroLine && zero)
      g.DrawLine(kZeroLine, plot.L, y, plot.R, y, LineWidth(1.6f));
    else
      g.DrawLine(kGridLine, plot.L, y, plot.R, y, LineWidth(1));
    g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), FormatNumber(format, zero ? 0.0 : v).c_str(),
               ig::IRECT(X(26), y - S(13), plot.L - S(8), y + S(13)));
  }
}

// Logarithmic axis of three decades from 20 Hz to 20 kHz: 200 Hz lies at one third of the width
// and 2 kHz at two thirds. Frequencies outside stick to the ends. NaN is handled separately
// because clamp would let it through.
float MainView::FrequencyToX(const ig::IRECT& rect, double frequency)
{
  const double f = std::isnan(frequency) ? 20.0 : std::clamp(frequency, 20.0, 20000.0);
  return rect.L + float(double(rect.R - rect.L) * std::log(f / 20.0) / std::log(1000.0));
}

// The inverse of FrequencyToX: the middle of the rectangle is about 632 Hz. Positions outside are
// clamped, and a rectangle without width gives 20 Hz.
double MainView::XToFrequency(const ig::IRECT& rect, float x)
{
  const float width = rect.R - rect.L;
  const double t = width > 0.f ? std::clamp(double(x - rect.L) / width, 0.0, 1.0) : 0.0;
  return 20.0 * std::pow(1000.0, t);
}

// A sheet with its top right corner cut off. Its size is fixed by the scale; the rectangle gives
// just the centre. With plus the sheet moves left to make room for the badge, which hangs on the
// rectangle's lower right corner.
void MainView::DrawFileIcon(ig::IGraphics& g, const ig::IRECT& rect, bool plus)
{
  const float d = S(1.2f);
  const float cx = rect.MW() - (plus ? S(4) : 0.f), cy = rect.MH();
  g.PathMoveTo(cx - 7 * d, cy - 9 * d);
  g.PathLineTo(cx + 3 * d, cy - 9 * d);
  g.PathLineTo(cx + 7 * d, cy - 5 * d);
  g.PathLineTo(cx + 7 * d, cy + 9 * d);
  g.PathLineTo(cx - 7 * d, cy + 9 * d);
  g.PathClose();
  g.PathStroke(kIconLine, LineWidth(1.8f));
  if (!plus) return;
  const float bx = rect.R - S(13), by = rect.B - S(14);
  g.FillCircle(ThemeB(), bx, by, S(8.5f));
  g.DrawLine(Colour(42, 19, 0), bx - S(4.5f), by, bx + S(4.5f), by, LineWidth(2));
  g.DrawLine(Colour(42, 19, 0), bx, by - S(4.5f), bx, by + S(4.5f), LineWidth(2));
}

// A folder outline with its tab on the left, of fixed size and centred in the rectangle.
void MainView::DrawFolderIcon(ig::IGraphics& g, const ig::IRECT& rect)
{
  const float b = S(1.25f);
  const float cx = rect.MW(), cy = rect.MH();
  g.PathMoveTo(cx - 10 * b, cy - 6 * b);
  g.PathLineTo(cx - 3 * b, cy - 6 * b);
  g.PathLineTo(cx - b, cy - 4 * b);
  g.PathLineTo(cx + 10 * b, cy - 4 * b);
  g.PathLineTo(cx + 10 * b, cy + 7 * b);
  g.PathLineTo(cx - 10 * b, cy + 7 * b);
  g.PathClose();
  g.PathStroke(kIconLine, LineWidth(1.8f));
}

// Draws one side's trim from -12 to +12 dB with its value below, and sets up resetting, dragging
// and typing. All positions are in layout units until R, X or Y converts them.
void MainView::DrawTrimFader(ig::IGraphics& g, float x, int side, const ig::IColor& colour)
{
  CompareEngine& engine = plug->Engine();
  const double e = side == 1 ? engine.trimB : engine.trimA;
  // 0 dB lies at 392, +12 at the track's top of 264 and -12 at its bottom of 520; +6 gives 328.
  const auto yOf = [](double v) { return float(392.0 - v / 12.0 * 128.0); };
  const float ye = yOf(e);
  g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Center), "TRIM", R(x - 12, 230, x + 38, 260));
  const ig::IRECT track = R(x, 264, x + 26, 520);
  trimRects[size_t(side & 1)] = track;
  g.FillRoundRect(Colour(12, 20, 26), track, S(6));
  for (double v : {-12.0, -6.0, 6.0, 12.0}) g.DrawLine(Colour(44, 60, 72), X(x + 6), Y(yOf(v)), X(x + 20), Y(yOf(v)), LineWidth(1));
  g.DrawLine(Colour(96, 112, 124), X(x + 2), Y(392), X(x + 24), Y(392), LineWidth(1.5f));
  // Anything smaller would round to a signed zero with one decimal, so it is shown as a plain 0.0
  // without the coloured fill.
  const bool active = std::fabs(e) >= 0.05;
  if (active) g.FillRect(WithAlpha(colour, 110), R(x + 5, std::min(392.f, ye), x + 21, std::max(392.f, ye)));
  g.FillRoundRect(colour, R(x - 3, ye - 5, x + 29, ye + 5), S(3));
  // A press with the right button or the C modifier resets to 0. Any other press just notes the
  // starting position and value; the trim stays as it is at that moment.
  AddHitRegion(track.GetPadded(S(4)), [this, side, e](float, float py, const ig::IMouseMod& mod) {
    if (mod.R || mod.C) {
      plug->Engine().SetTrim(side == 1, 0.0);
      return;
    }
    drag.mode = kDragTrim;
    drag.target = side;
    drag.startPos = py;
    drag.startValue = e;
  });
  const ig::IRECT valueRect = R(x - 14, 526, x + 40, 556);
  trimValueRects[size_t(side & 1)] = valueRect;
  g.DrawText(Style(kFontDigits, 19.5f, active ? colour : kLightText, ig::EAlign::Center),
             active ? FormatNumber("%+.1f", e).c_str() : "0.0", valueRect);
  AddHitRegion(valueRect, [this, side, e, valueRect](float, float, const ig::IMouseMod& mod) {
    if (mod.R || mod.C) {
      plug->Engine().SetTrim(side == 1, 0.0);
      return;
    }
    // The side is remembered before the entry opens, since the entry call itself does not carry
    // it.
    trimEntry = side;
    OpenTextEntry(Style(kFontDigits, 19.5f, kBrightText, ig::EAlign::Center), valueRect, FormatNumber("%.1f", e), 8);
  });
}

// Makes the timeline draggable, shades the range being dragged and draws the cue markers within
// the visible span. The handlers keep their own copy of the timeline, as the reference may not
// outlive this call.
void MainView::DrawCueOverlay(ig::IGraphics& g, const Timeline& timeline, float markerTop)
{
  CompareEngine& engine = plug->Engine();
  const ig::IRECT& r = timeline.rect;
  AddHitRegion(r, [this, timeline](float px, float, const ig::IMouseMod& mod) {
    if (mod.R) return;
    drag.mode = kDragTimelineRange;
    drag.area = timeline.rect;
    drag.base = timeline.start;
    drag.span = timeline.span;
    drag.extra = timeline.extra;
    drag.startPos = drag.lastX = px;
  });
  // Several timelines share one drag state, so the upper left corner tells whether the drag
  // belongs to this one. Movements below 5 scaled units show no range yet.
  if (drag.mode == kDragTimelineRange && drag.area.L == r.L && drag.area.T == r.T &&
      std::fabs(drag.lastX - drag.startPos) >= 5.f * scale)
    g.FillRect(WithAlpha(ThemeA(), 50),
               ig::IRECT(std::min(drag.startPos, drag.lastX), r.T, std::max(drag.startPos, drag.lastX), r.B));
  static const char* const kNames[4] = {"C1", "C2", "C3", "C4"};
  for (int i = 0; i < 4; ++i) {
    const double c = engine.cues[size_t(i)];
    // Cues on either end of the span still show. A span of 0 is left out before the division
    // below. From 60 s over 30 s, a cue at 75 s lands in the middle.
    if (!(c >= timeline.start && c <= timeline.start + timeline.span) || !(timeline.span > 0.0)) continue;
    const float cx = r.L + float((c - timeline.start) / timeline.span) * (r.R - r.L);
    g.DrawDottedLine(kCueAmber, cx, markerTop, cx, r.B, LineWidth(1.6f), S(5));
    const ig::IRECT box(cx, markerTop, cx + S(40), markerTop + S(28));
    g.FillRoundRect(kCueAmber, box, S(3));
    g.DrawText(Style(kFontLabelBold, 19.5f, kTextOnAmber, ig::EAlign::Center), kNames[i], box);
    AddHitRegion(box, [this, i, timeline](float px, float, const ig::IMouseMod& mod) {
      if (mod.R) {
        // -1 marks a cue as cleared; it lies before any timeline that starts at 0 or later, so the
        // marker disappears.
        plug->Engine().cues[size_t(i)] = -1.0;
        return;
      }
      drag.mode = kDragCueMarker;
      drag.target = i;
      drag.area = timeline.rect;
      drag.base = timeline.start;
      drag.span = timeline.span;
      drag.extra = timeline.extra;
      drag.startPos = drag.lastX = px;
    });
  }
}

// The longer of the reference and the selected slot, the latter shortened by its source offset:
// 180 s against 200 s with an offset of 30 s gives 180 s.
double MainView::TimelineSeconds() const
{
  const CompareEngine& engine = plug->Engine();
  const auto seconds = [](const PreparedFile& f) {
    // Without samples or a positive sample rate a file counts as 0 s.
    return f.sampleRate > 0.0 ? double(f.source ? f.source->left.size() : 0) / f.sampleRate : 0.0;
  };
  double a = engine.reference ? seconds(*engine.reference) : 0.0;
  // The selection may be negative, past the end or point to an empty slot; then the reference
  // decides alone.
  if (engine.selected >= 0 && size_t(engine.selected) < engine.slots.size() && engine.slots[size_t(engine.selected)])
    a = std::max(a, seconds(*engine.slots[size_t(engine.selected)]) - engine.SourceOffset(size_t(engine.selected)));
  // Never below one second, so the result can be used as a divisor even when nothing is loaded.
  return std::max(1.0, a);
}

}  // namespace kelvara::ui
