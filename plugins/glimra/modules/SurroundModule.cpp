/*
 * Turns the level data into channel bars and pair correlation meters and draws them in two looks.
 * Both drawers take their values from GetSurroundMeters and hand its channel and pair counts to
 * SurroundGeometry for the rectangles, so values, names and places share one set of indices. The
 * range from the view's parameters scales bars and labels alike. The modern look splits its work
 * into still and moving parts, while the vintage look draws everything at each call and collects
 * the LEDs of all bars before drawing them.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Goniometer.h"
#include "ModuleDrawers.h"
#include "Surround.h"
#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kCurve1 = 0, kCurve2 = 1, kHold = 2, kOver = 9;
// Index of the LFE channel in the surround formats. The drawers test the format as well, since
// stereo has no such channel.
constexpr size_t kLfe = 3;

struct Pair {
  const char* name;
  int a, b;
};
constexpr Pair kStereoPairs[1] = {{"L-R", 0, 1}};
constexpr Pair kPairs51[4] = {{"L-R", 0, 1}, {"Ls-Rs", 4, 5}, {"L-Ls", 0, 4}, {"R-Rs", 1, 5}};
// Serves two formats: 7.1 shows the first five entries, 7.1.4 all six. Entry k names the
// correlation at index k, so the order here has to match pairCorrelation.
constexpr Pair kPairs71[6] = {{"L-R", 0, 1},   {"Lss-Rss", 6, 7}, {"Lrs-Rrs", 4, 5},
                              {"L-Lss", 0, 6}, {"R-Rss", 1, 7},   {"Ltf-Rtf", 8, 9}};

// Replaces the colour's own alpha. A caller that wants to keep it must multiply it in, as the
// modern peak line does.
NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

struct Range {
  double bottom;
  // 0 dB lies at the bar's top and the range bottom at its lower edge; levels outside are held at
  // the ends. With a bottom of -60 and a bar 200 px high, -15 dB lies 50 px below the top.
  double Y(double v, const ViewRect& bar) const
  {
    return bar.y + bar.h * (0 - std::clamp(v, bottom, 0.0)) / (0 - bottom);
  }
};

// The clamp keeps the bottom between -96 and -24 dB, so the divisions by 0 - bottom in this code
// cannot meet a zero.
Range RangeOf(const ViewState& s) { return {-std::clamp(s.Param(21), 24.0, 96.0)}; }
// The optional offset is 10 log10(2) dB, which lifts the RMS of a full-scale sine, -3.01 dB, to 0.
double RmsShown(const ViewState& s, double rms) { return std::clamp(s.ParamInt(22), 0, 1) == 1 ? rms + 3.0103 : rms; }
// Rejects the minus infinity of silence and NaN before they reach Range::Y; a level exactly at the
// bottom has no height to paint.
bool Shows(double v, const Range& range) { return std::isfinite(v) && v > range.bottom; }

void FormatTruePeak(double tp, char* out, size_t size)
{
  if (!std::isfinite(tp) || tp < -99) std::snprintf(out, size, "-.-");
  else std::snprintf(out, size, "%.1f", tp);
}

// Fills a bar from the range bottom up to the level: the base colour to -7 dB, hold colour to -1, over to 0.
void PaintLevelBarZones(NVGcontext* vg, const Range& range, const NVGcolor zones[3], const ViewRect& bar, double level,
                        float alpha)
{
  if (!Shows(level, range)) return;
  const double edges[4] = {range.bottom, -7, -1, 0};
  for (int z = 0; z < 3; ++z) {
    // Skips zones the level does not reach. With a bottom of -60 and a level of -4, the first zone
    // fills -60 to -7, the second -7 to -4, and the third is skipped because -4 is below -1.
    if (level <= edges[z] || edges[z + 1] <= range.bottom) continue;
    const double lower = std::max(edges[z], range.bottom), upper = std::min(level, edges[z + 1]);
    const float top = float(range.Y(upper, bar)), bottom = float(range.Y(lower, bar));
    glimra_draw::FillRoundRect(vg, {bar.x + 1.5f, top, bar.w - 3, bottom - top}, 0, WithAlpha(zones[z], alpha));
  }
}

// The pairs that fit into the frame (SurroundGeometry), the labels under the last row shown.
template <typename Draw>
void ForEachPair(const SurroundLayout& g, Draw draw)
{
  // Pairs fill row by row, with 24 px between columns and 24 px from row to row. Five pairs in two
  // columns make three rows; only k = 4 lies in the last, so only that meter gets the -1, 0, +1
  // labels.
  const int pairs = g.pairsShown;
  const float cw = (g.pairArea.w - float(g.pairColumns - 1) * 24) / float(g.pairColumns);
  const int rows = (pairs + g.pairColumns - 1) / g.pairColumns;
  for (int k = 0; k < pairs; ++k) {
    const int row = k / g.pairColumns, column = k % g.pairColumns;
    draw(k, g.pairArea.x + float(column) * (cw + 24), g.pairArea.y + 6 + float(row) * 24, cw, row == rows - 1);
  }
}

}  // namespace

// Goes through GetSurroundMeters rather than the raw data, so the shape compared for a redraw has
// the same clamped format and counts the drawers use.
std::array<int, 3> SurroundShape(const LevelDisplayData& level)
{
  const SurroundMeters m = GetSurroundMeters(level);
  return {m.format, int(m.channels), int(m.pairs)};
}

SurroundMeters GetSurroundMeters(const LevelDisplayData& l)
{
  SurroundMeters m;
  if (l.surroundChannels == 0) {
    for (int c = 0; c < 2; ++c) {
      m.peak[c] = l.peak[c];
      m.rms[c] = l.rms[c];
      m.truePeak[c] = l.tpMax[c];
    }
    m.correlation[0] = l.correlation;
    m.valid[0] = l.correlationValid;
    return m;
  }
  // Once channels are reported the stereo format is ruled out: a layout below 1 is treated as 5.1
  // and one above 3 as 7.1.4.
  m.format = std::clamp(l.surroundLayout, 1, 3);
  // Twelve is the size of the meter arrays and of the layout's bars; a larger reported count would
  // run past them.
  m.channels = std::min<uint64_t>(l.surroundChannels, 12);
  static constexpr uint8_t kPairCount[4] = {1, 4, 5, 6};
  m.pairs = kPairCount[m.format];
  for (size_t c = 0; c < m.channels; ++c) {
    m.peak[c] = l.surroundPeak[c];
    m.rms[c] = l.surroundRms[c];
    m.truePeak[c] = l.surroundTruePeak[c];
  }
  // Copies all six entries whatever the format; the pair count decides how many of them are drawn.
  for (int k = 0; k < 6; ++k) {
    m.correlation[k] = l.pairCorrelation[k];
    m.valid[k] = l.pairValid[k];
  }
  return m;
}

const char* SurroundFormatText(int format)
{
  static constexpr const char* k[4] = {"STEREO", "5.1", "7.1", "7.1.4"};
  return k[std::clamp(format, 0, 3)];
}

const char* SurroundChannelName(int format, size_t channel)
{
  static constexpr const char* kStereo[2] = {"L", "R"};
  static constexpr const char* k51[6] = {"L", "R", "C", "LFE", "Ls", "Rs"};
  // The first eight names also serve 7.1, so reordering them changes both formats.
  static constexpr const char* k714[12] = {"L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss", "Ltf", "Rtf", "Ltr", "Rtr"};
  switch (std::clamp(format, 0, 3)) {
    case 0: return channel < 2 ? kStereo[channel] : "";
    case 1: return channel < 6 ? k51[channel] : "";
    case 2: return channel < 8 ? k714[channel] : "";
    default: return channel < 12 ? k714[channel] : "";
  }
}

const char* SurroundPairName(int format, int pair)
{
  // Repeats the pair counts of GetSurroundMeters. Adding a pair means changing both tables and the
  // name list together.
  static constexpr int kCount[4] = {1, 4, 5, 6};
  format = std::clamp(format, 0, 3);
  if (pair < 0 || pair >= kCount[format]) return "";
  return format == 0 ? kStereoPairs[0].name : format == 1 ? kPairs51[pair].name : kPairs71[pair].name;
}

// Stacks the parts downwards so that they end at c + H. A modern frame 460 wide and 300 high at
// the origin with four pairs has W = 428, hence two columns and two pair rows. The scale then runs
// from y = 52 to 186, the strip starts at 192 and the pair area spans 234 to 288.
SurroundLayout SurroundGeometry(const ViewRect& F, size_t channels, int pairs, bool vintage)
{
  const float x0 = F.x + (vintage ? 20.0f : 16.0f), W = F.w - (vintage ? 40.0f : 32.0f);
  const float H = F.h - (vintage ? 62.0f : 58.0f), c = F.y + 46;
  SurroundLayout g;
  g.pairColumns = W > 420 && pairs > 1 ? 2 : 1;
  // From the top: the scale and bars, the label strip, the pair rows. A frame too short for them all gives up pair
  // rows from the bottom while the bars would be shorter than kLeastBarHeight, then the bars' height: nothing is
  // placed above the bars' top (it would cover the title).
  constexpr float kLeastBarHeight = 40;
  // The 54 px are the gaps around the bars, 6 above and 6 below, plus the 42 from the strip's top
  // to the pair area. For a modern frame 200 px high this leaves 88: five pairs in two columns
  // need three rows, but three would leave the bars 10 px and two 34, so one row stays and the
  // bars get 58.
  const float room = H - 54;
  int rows = (pairs + g.pairColumns - 1) / g.pairColumns;
  while (rows > 0 && room - (float(rows) * 24 + 6) < kLeastBarHeight) --rows;
  // The last row may be part empty: three rows of two columns hold six places, but five pairs
  // remain five.
  g.pairsShown = std::clamp(rows * g.pairColumns, 0, pairs);
  const float PH = rows > 0 ? float(rows) * 24 + 6 : 0;
  g.scale = {x0, c + 6, 26, std::max(room - PH, 0.0f)};
  g.strip = {x0 + 30, g.scale.y + g.scale.h + 6, W - 30, 36};
  g.pairArea = {x0, g.strip.y + 42, W, PH};
  const size_t n = std::clamp<size_t>(channels, 1, 12);
  // Each channel gets an equal slot right of the scale, with its bar centred in it. The bar takes
  // 58% of the slot, held between 8 and 26 px, so two channels do not become slabs.
  const float p = (W - 30) / float(n), bw = std::clamp(0.58f * p, 8.0f, 26.0f);
  for (size_t i = 0; i < n; ++i) g.bars[i] = {x0 + 30 + (float(i) + 0.5f) * p - bw / 2, g.scale.y, bw, g.scale.h};
  return g;
}

std::vector<double> SurroundScaleLevels(double bottom, float height)
{
  const double step = -bottom <= 36 ? 3 : 6;
  std::vector<double> levels;
  double lastY = -1e9;
  // The small tolerance keeps the bottom level itself when it is a multiple of the step, despite
  // rounding.
  for (double v = 0; v >= bottom - 1e-9; v -= step) {
    const double y = height * (0 - v) / (0 - bottom);
    // The distance counts from the last label kept, not the last level tried. With a bottom of -60
    // and a height of 100 the 6 dB steps lie 10 px apart, so -6 is dropped and -12, at 20 px, is
    // kept.
    if (!levels.empty() && y - lastY < 13) continue;
    levels.push_back(v);
    lastY = y;
  }
  return levels;
}

void DrawSurroundModern(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& level)
{
  const ViewRect& F = l.moduleFrame[8];
  // Where the parts go follows the channels the meters report (the backdrop is drawn again when they change): the
  // frame, the scale, the bars' wells and the names stay still, the bars and values move.
  const bool still = DrawsStill(), moving = DrawsMoving();
  const SurroundMeters m = GetSurroundMeters(level);
  const SurroundLayout g = SurroundGeometry(F, m.channels, m.pairs, false);
  const Range range = RangeOf(st);
  if (still) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "SURROUND");
    const float titleEnd = F.x + 22 + glimra_draw::TextWidth(vg, "Saira", 13, 2.4f, "SURROUND");
    const char* badge = SurroundFormatText(m.format);
    const float bw = glimra_draw::TextWidth(vg, "Saira", 10, 1.4f, badge);
    const ViewRect B{titleEnd + 12, F.y + 15.5f, bw + 12, 15};
    glimra_draw::StrokeRoundRect(vg, B, 3, Rgb(62, 232, 242, 150), 1);
    Text(vg, B.x + 6, F.y + 23.5f, "Saira", 10, 1.4f, 0, Rgb(62, 232, 242), badge);
    for (double v : SurroundScaleLevels(range.bottom, g.scale.h)) {
      const float y = float(range.Y(v, g.scale));
      char text[16];
      std::snprintf(text, sizeof text, "%.0f", v);
      Text(vg, g.scale.x + g.scale.w / 2, y, "Rajdhani", 11, 0, 1, Rgb(88, 91, 97), text);
      // These lines run across the whole bar area and come before the wells, which are then laid
      // over them.
      glimra_draw::FillRoundRect(vg, {g.strip.x, y - 0.5f, g.strip.w, 1}, 0, Rgb(255, 255, 255, 8));
    }
  }
  const bool many = m.channels > 8;
  const double limit = st.Param(15);
  const NVGcolor over = PaletteColour(st, 8, kOver), hold = PaletteColour(st, 8, kHold);
  for (size_t i = 0; i < m.channels; ++i) {
    const ViewRect& bar = g.bars[i];
    // Colours go by channel index: the front channels use the first curve colour, the LFE grey,
    // indices 4 to 7 the second curve colour, and those from 8 on its 0.75 variant.
    NVGcolor base = PaletteColour(st, 8, kCurve1);
    if (m.format != 0) {
      if (i == kLfe) base = Rgb(150, 153, 160);
      else if (i >= 8) base = PaletteColour(st, 8, kCurve2, 0.75f);
      else if (i >= 4) base = PaletteColour(st, 8, kCurve2);
    }
    const NVGcolor zones[3] = {base, hold, over};
    const float cx = bar.x + bar.w / 2;
    if (still) {
      glimra_draw::FillRoundRect(vg, bar, 2.5f, Rgb(13, 14, 17));
      const bool lfe = m.format != 0 && i == kLfe;
      Text(vg, cx, g.strip.y + 8, "Saira", many ? 10.0f : 11.0f, 0.5f, 1, lfe ? Rgb(88, 91, 97) : Rgb(140, 143, 149),
           SurroundChannelName(m.format, i));
    }
    if (!moving) continue;
    // The faint peak bar comes first and the opaque RMS bar over it, so the stretch between RMS
    // and peak stays visible as a pale extension. The 2 px line then marks the peak itself.
    PaintLevelBarZones(vg, range, zones, bar, m.peak[i], 0.28f);
    PaintLevelBarZones(vg, range, zones, bar, RmsShown(st, m.rms[i]), 1);
    if (Shows(m.peak[i], range))
      glimra_draw::FillRoundRect(vg, {bar.x + 1.5f, float(range.Y(m.peak[i], bar)) - 1, bar.w - 3, 2}, 0,
                                 WithAlpha(base, 0.9f * base.a));
    char tp[16];
    FormatTruePeak(m.truePeak[i], tp, sizeof tp);
    Text(vg, cx, g.strip.y + 26, "Rajdhani", many ? 12.0f : 14.0f, 0, 1,
         m.truePeak[i] > limit ? over : Rgb(214, 216, 220), tp);
  }
  if (still) Text(vg, g.scale.x + g.scale.w / 2, g.strip.y + 26, "Saira", 9, 1, 1, Rgb(88, 91, 97), "TP");
  static constexpr const char* kLabels[3] = {"-1", "0", "+1"};
  static constexpr const char* kNoLabels[3] = {"", "", ""};
  ForEachPair(g, [&](int k, float x, float y, float cw, bool lastRow) {
    if (still) Text(vg, x, y + 3, "Saira", 10, 1, 0, Rgb(140, 143, 149), SurroundPairName(m.format, k));
    if (!moving) return;
    const double c = m.correlation[k];
    // Validity is tested first, so a correlation without a valid value stays grey whatever number
    // it holds. Otherwise -0.2 takes the over colour, 0.1 the hold colour and 0.5 the curve
    // colour.
    const NVGcolor colour = !m.valid[k] ? Rgb(88, 91, 97)
                            : c < 0     ? over
                            : c < 0.3   ? hold
                                        : PaletteColour(st, 8, kCurve1);
    DrawCorrelationMeter(vg, {x + 58, y + 1, cw - 58, 4}, c, m.valid[k], colour, lastRow ? kLabels : kNoLabels);
  });
}

void DrawSurroundVintage(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& level)
{
  const ViewRect P = DrawVintagePanel(vg, l.moduleFrame[8]);
  const SurroundMeters m = GetSurroundMeters(level);
  const std::string title = std::string("SURROUND  ") + SurroundFormatText(m.format);
  Text(vg, P.x + 14, P.y + 20, "Saira", 10, 2, 0, Rgb(150, 144, 128, 210), title.c_str());
  const SurroundLayout g = SurroundGeometry(l.moduleFrame[8], m.channels, m.pairs, true);
  const Range range = RangeOf(st);
  const float wear = CurrentVintageDetails().wear;
  const bool many = m.channels > 8;
  const double limit = st.Param(15);
  LedBatches leds;
  for (size_t i = 0; i < m.channels; ++i) {
    const ViewRect& bar = g.bars[i];
    DrawVintageScreen(vg, bar);
    // A screen shorter than its rim has no room for LEDs.
    const int n = bar.h > 10 ? std::max(int((bar.h - 10) / 6), 8) : 0;
    // LEDs share the height left by a 5 px rim at each end, about 6 px apiece but at least eight
    // of them. A bar of 130 px gets 20 LEDs with a pitch of 6; one of 40 px gets 8 with a pitch of
    // 3.75.
    const float A = n > 0 ? (bar.h - 10) / float(n) : 0;
    // Rounds to the nearest number of LEDs: with a bottom of -60 and 20 LEDs, -15 dB gives 45 / 60
    // * 20 = 15. Levels that are not finite light none.
    auto count = [&](double v) {
      return std::isfinite(v) ? std::clamp(int(std::floor((v - range.bottom) / (0 - range.bottom) * n + 0.5)), 0, n) : 0;
    };
    const int lit = count(RmsShown(st, m.rms[i])), pk = count(m.peak[i]);
    const bool lfe = m.format != 0 && i == kLfe;
    for (int j = 0; j < n; ++j) {
      const ViewRect r{bar.x + 2.5f, bar.y + bar.h - 5 - float(j + 1) * A + 0.2f * A, bar.w - 5, 0.6f * A};
      // The colour follows the level at the LED's middle. With a bottom of -60 and 20 LEDs, j = 18
      // stands for -4.5 dB and is amber, j = 14 for -16.5 dB and is lime, or amber on the LFE.
      const double v = range.bottom + (j + 0.5) * (0 - range.bottom) / n;
      const int colour = v > -1 ? kLedRed : v > -7 ? kLedAmber : v > -13 ? kLedYellow : lfe ? kLedAmber : v > -21 ? kLedLime : kLedGreen;
      // The seed depends only on channel and LED index, so each LED keeps its own brightness from
      // frame to frame instead of flickering. More wear raises the threshold below, so more LEDs
      // get the extra dimming.
      const uint32_t s = (uint32_t(i) * 0x18DFB027u + 0x934F5442u) ^ (0x4823032Du - uint32_t(j) * 0x3D4D51C3u);
      double K = 1 - 0.08 * WearUnit(s ^ 0xB54CDA26u);
      if (0.12 * wear > WearUnit(s ^ 0x17156075u)) K *= 0.76 + 0.12 * WearUnit(s ^ 0x538453D7u);
      // With lit = 10 and pk = 14, LEDs 0 to 9 and the peak LED 13 shine fully, 10 to 12 glow at
      // 45% and the rest stay unlit. The pk > 0 test keeps a silent channel from having a peak
      // LED.
      if (j < lit || (pk > 0 && j == pk - 1)) leds.AddLit(colour, LedStep(K), r);
      else if (j < pk) leds.AddLit(colour, LedStep(0.45 * K), r);
      else leds.AddUnlit(colour, r);
    }
    const float cx = bar.x + bar.w / 2;
    Text(vg, cx, g.strip.y + 8, "Saira", many ? 9.0f : 10.0f, 1, 1, lfe ? Rgb(150, 144, 128, 200) : Rgb(214, 205, 182, 210),
         SurroundChannelName(m.format, i));
    char tp[16];
    FormatTruePeak(m.truePeak[i], tp, sizeof tp);
    Text(vg, cx, g.strip.y + 25, "Rajdhani", many ? 10.0f : 12.0f, 0, 1,
         m.truePeak[i] > limit ? Rgb(255, 90, 70) : Rgb(255, 176, 70, 220), tp);
  }
  // Has to follow the loop: each screen is painted inside it, and the LEDs go on top.
  DrawLedBatches(leds, vg, 1, 1.2f);
  const ViewRect& bar0 = g.bars[0];
  for (double v : bar0.h > 10 ? SurroundScaleLevels(range.bottom, g.scale.h) : std::vector<double>{}) {
    // Uses the LED area inside the 5 px rims instead of Range::Y, which spans the whole bar, so
    // the labels line up with the LEDs.
    const float y = bar0.y + bar0.h - 5 - float((v - range.bottom) / (0 - range.bottom)) * (bar0.h - 10);
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", v);
    Text(vg, g.scale.x + g.scale.w / 2, y, "Saira", 10, 0, 1, Rgb(214, 205, 182, 190), text);
  }
  Text(vg, g.scale.x + g.scale.w / 2, g.strip.y + 25, "Saira", 8, 1, 1, Rgb(150, 144, 128, 200), "TP");
  static constexpr const char* kLabels[3] = {"-1", "0", "+1"};
  static constexpr const char* kNoLabels[3] = {"", "", ""};
  ForEachPair(g, [&](int k, float x, float y, float cw, bool lastRow) {
    Text(vg, x, y + 3, "Saira", 9, 1, 0, Rgb(214, 205, 182, 190), SurroundPairName(m.format, k));
    DrawLedBar(vg, {x + 58, y, cw - 58, 6}, m.correlation[k], m.valid[k], true, nullptr, lastRow ? kLabels : kNoLabels);
  });
  // Comes last so that the wear lies over the LEDs and text; the constant seed keeps its pattern
  // the same from call to call.
  DrawVintageWear(vg, P, 37);
}

}  // namespace glimra_modules
