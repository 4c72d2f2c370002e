// The band panel of the large EQ view: the card of the selected point with its header, value tiles, the DYNAMIC
// switch, the side-chain tile and the AUTO badges.
#include <algorithm>
#include <cmath>

#include "Draw.h"
#include "DrawEq.h"
#include "EqBandPanel.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {

// Turns one selected point of the large EQ view into a drawn card. MakeBandView first resolves a
// point number into an EqBandView, either from the EQ being shown or from a keyed band of another
// track; DrawEqBandPanel then paints that view without looking at the ViewModel. Item positions
// come from BandPanelItemRect, and the hovered value is compared with the same item ids. Painting
// runs from back to front, so shadow and pointer must come before the card body, and hover fills
// before their text.
NVGcolor Col(const Rgba& c, float alphaFactor = 1.0f)
{
  // The clamp comes before the cast because converting a float outside the byte range to uint8_t
  // is undefined. The fraction is cut off: alpha 255 with factor 0.14 gives 35.7 and is stored as
  // 35.
  return nvgRGBA(c.r, c.g, c.b, uint8_t(std::clamp(float(c.a) * alphaFactor, 0.0f, 255.0f)));
}

void Fill(NVGcontext* vg, float x, float y, float w, float h, float radius, NVGcolor colour)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, radius);
  nvgFillColor(vg, colour);
  nvgFill(vg);
}

// Indexed by the band's type number, so the order must follow those numbers.
const char* const kTypeNames[] = {"BELL", "LOW CUT", "HIGH CUT", "LOW SHELF", "HIGH SHELF"};

// Draws one value tile: hover fill, label, fitted value and, if wanted, the AUTO badge. A disabled
// tile is dimmed and ignores hovering; an automatic value is tinted cyan. Tiles without a badge
// pass 0 as autoId, which is not read because the function returns first.
void DrawField(NVGcontext* vg, int hovered, const Rect& t, const char* label, const std::string& value, bool enabled,
               bool automatic, bool hasAutomatic, int id, int autoId)
{
  if (enabled && hovered == id) Fill(vg, t.x - 3, t.y, t.w + 6, t.h, 4, Rgb(255, 255, 255, 8));
  DrawSpacedText(vg, t.x, t.y + 7, label, 9.5f, enabled ? Rgb(140, 143, 149) : Rgb(88, 91, 97), 1.3f, 0, "Saira");
  float size = 15;
  const std::string shown = FitText(vg, value, size, t.w, 0.2f, "Rajdhani");
  const NVGcolor colour = !enabled ? Rgb(88, 91, 97) : automatic ? Rgb(62, 232, 242, 220) : Rgb(214, 216, 220);
  const float width = DrawSpacedText(vg, t.x, t.y + 28, shown, size, colour, 0.2f, 0, "Rajdhani");
  if (!hasAutomatic || !enabled) return;
  // The 30 wide badge follows the value by 5 units but never passes the tile's right edge. In a
  // tile at 100 with width 80, a value 30 wide puts it at 135, while one 60 wide would give 165
  // and is held at 150.
  const float bx = std::min(t.x + t.w - 30, t.x + width + 5);
  Fill(vg, bx, t.y + 21, 30, 14, 3,
       automatic ? Rgb(14, 60, 66) : hovered == autoId ? Rgb(46, 48, 53) : Rgb(37, 39, 43));
  DrawSpacedText(vg, bx + 15, t.y + 28.5f, "AUTO", 8,
                 automatic ? kCyan() : hovered == autoId ? Rgb(214, 216, 220) : Rgb(140, 143, 149), 0.6f, 1, "Saira");
}

void DrawHeadphones(NVGcontext* vg, float cx, float cy, NVGcolor colour)
{
  nvgBeginPath(vg);
  // With y growing downward, the clockwise arc from pi to 0 runs over the top and forms the
  // headband; the two fills below are the ear pads.
  nvgArc(vg, cx, cy + 1, 6.5f, float(M_PI), 0, NVG_CW);
  nvgStrokeColor(vg, colour);
  nvgStrokeWidth(vg, 1.6f);
  nvgStroke(vg);
  Fill(vg, cx - 8, cy + 1, 4, 7, 1.5f, colour);
  Fill(vg, cx + 4, cy + 1, 4, 7, 1.5f, colour);
}

}  // namespace

// Points below kBandCount are bands of the shown EQ; higher ones index vm.keyedBands, so
// kBandCount + 2 means keyedBands[2]. DrawEqGraph numbers its markers the same way, and both must
// change together. A point that resolves to nothing returns the default view with index -1.
EqBandView MakeBandView(const ViewModel& vm, int point)
{
  EqBandView v;
  if (point >= 0 && point < eq::kBandCount) {
    const size_t b = size_t(point);
    v.band = vm.eqState.bands[b];
    v.index = point;
    v.ownerName = vm.unmaskName;
    v.ownerColour = vm.unmaskRgba;
    v.sourceName = vm.bandSourceNames[b];
    v.sourceColour = vm.bandSourceColours[b];
    v.thresholdInEffect = vm.bandLiveC[b];
    v.releaseInEffect = vm.bandLiveD[b];
    v.currentChange = vm.bandLiveA[b];
    v.listened = vm.eqState.listenBand == point;
    return v;
  }
  const int n = point - eq::kBandCount;
  // The negative test has to come first: cast to size_t, a negative n would become a huge index.
  if (n < 0 || size_t(n) >= vm.keyedBands.size()) return v;
  const KeyedBand& k = vm.keyedBands[size_t(n)];
  if (k.band < 0 || k.band >= eq::kBandCount) return v;
  v.band = k.state.bands[k.band];
  v.index = k.band;
  // For a band of another track the roles swap: that track owns the band, and the shown track is
  // named as its source.
  v.otherTrack = true;
  v.ownerName = k.name;
  v.ownerColour = k.rgba;
  v.sourceName = vm.unmaskName;
  v.sourceColour = vm.unmaskRgba;
  v.thresholdInEffect = k.liveC;
  v.releaseInEffect = k.liveD;
  v.currentChange = k.liveA;
  v.listened = k.state.listenBand == k.band;
  return v;
}

void DrawEqBandPanel(NVGcontext* vg, const Rect& P, const EqBandView& v, int h, float mx, float my)
{
  const eq::Band& b = v.band;
  const Rgba C = v.ownerColour;
  Fill(vg, P.x, P.y + 3, P.w, P.h, 8, Rgb(0, 0, 0, 110));

  // A negative mx means there is no point to connect to, so neither arrow nor leader line is
  // drawn.
  if (mx >= 0) {
    // The arrow is 16 wide at its base, so keeping its centre 16 from both card edges leaves 8
    // units for the rounded corners. With the card at x 100 and mx at 90, the centre becomes 116.
    const float s = std::clamp(mx, P.x + 16, P.x + P.w - 16);
    const bool below = P.y > my;
    const float base = below ? P.y : P.y + P.h, tip = below ? P.y - 8 : P.y + P.h + 8;
    nvgBeginPath(vg);
    nvgMoveTo(vg, s - 8, base);
    nvgLineTo(vg, s, tip);
    nvgLineTo(vg, s + 8, base);
    nvgClosePath(vg);
    nvgFillColor(vg, Col(C));
    nvgFill(vg);
    // The leader line stops 10 units short of the point and is skipped when the arrow tip already
    // reaches that far. For a card top at 200 the tip is at 192: a point at 150 gives a line from
    // 192 to 160, a point at 185 gives none.
    const float end = below ? my + 10 : my - 10;
    if (below ? end < tip : end > tip) {
      nvgBeginPath(vg);
      nvgMoveTo(vg, s, tip);
      nvgLineTo(vg, mx, end);
      nvgStrokeColor(vg, Col(C, 0.6f));
      nvgStrokeWidth(vg, 1);
      nvgStroke(vg);
    }
  }

  Fill(vg, P.x, P.y, P.w, P.h, 7, Rgb(30, 32, 36, 250));
  nvgBeginPath(vg);
  nvgRoundedRect(vg, P.x + 0.5f, P.y + 0.5f, P.w - 1, P.h - 1, 7);
  nvgStrokeColor(vg, Col(C, 0.9f));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);
  Fill(vg, P.x + 1, P.y + 1, P.w - 2, 29, 6, Col(C, 0.14f));

  const Rect dot = BandPanelItemRect(P, kItemOn);
  const float dcx = dot.x + dot.w / 2, dcy = dot.y + dot.h / 2;
  kelvara::ui::DrawGlowDot(vg, dcx, dcy, 4, b.active ? Col(C) : Rgb(80, 83, 88), b.active);
  if (h == kItemOn) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, dcx - 8, dcy - 8, 16, 16, 8);
    nvgStrokeColor(vg, Col(C, 0.6f));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  }
  DrawSpacedText(vg, P.x + 32, P.y + 15.5f, kelvara::ui::FormatC("%d", v.index + 1), 16, Col(C), 0, 0, "Rajdhani");

  const Rect pill = BandPanelItemRect(P, kItemTrack);
  const float py = pill.y + pill.h / 2;
  if (h == kItemTrack) Fill(vg, pill.x, pill.y, pill.w, pill.h, 4, Rgb(255, 255, 255, 12));
  const float onW = DrawSpacedText(vg, pill.x + 6, py, "AUF", 9.5f, Rgb(140, 143, 149), 1.6f, 0, "Saira");
  // The rest of the header flows from measured widths: swatch, name and chevron each start where
  // the item before ended. The name's limit leaves 20 units at the right for the chevron.
  const float sq = pill.x + 6 + onW + 8;
  Fill(vg, sq, py - 4, 8, 8, 2, Col(v.ownerColour));
  float nameSize = 14;
  const float nameX = sq + 14;
  const std::string name = FitText(vg, v.ownerName, nameSize, pill.x + pill.w - 20 - nameX, 0.3f, "Saira");
  const float nameW = DrawSpacedText(vg, nameX, py, name, nameSize, Rgb(214, 216, 220), 0.3f, 0, "Saira");
  const float chevron = nameX + nameW + 9;
  DrawChevron(vg, chevron, py, false, h == kItemTrack ? kCyan() : Rgb(140, 143, 149));
  // The right-aligned note appears only when more than 110 units remain beside the chevron, so a
  // long owner name suppresses it.
  if (v.otherTrack && pill.x + pill.w - chevron > 110)
    DrawSpacedText(vg, pill.x + pill.w - 4, py, "ANDERE SPUR", 9.5f, Col(C, 0.9f), 1.3f, 2, "Saira");

  const Rect listen = BandPanelItemRect(P, kItemListen);
  const float lx = listen.x + listen.w / 2, ly = listen.y + listen.h / 2;
  NVGcolor icon = Rgb(140, 143, 149);
  // The listening state is tested before hovering, so an active button keeps its cyan look under
  // the mouse.
  if (v.listened) {
    Fill(vg, listen.x, listen.y, listen.w, listen.h, 5, Rgb(14, 60, 66));
    icon = kCyan();
  } else if (h == kItemListen) {
    Fill(vg, listen.x, listen.y, listen.w, listen.h, 5, Rgb(255, 255, 255, 14));
    icon = Rgb(214, 216, 220);
  }
  DrawHeadphones(vg, lx, ly, icon);

  const Rect del = BandPanelItemRect(P, kItemDelete);
  // Dividing by the root of two makes each diagonal half-arm 4 units long, about 2.83 along x and
  // y.
  const float ex = del.x + del.w / 2, ey = del.y + del.h / 2, d = 4.0f / std::sqrt(2.0f);
  nvgBeginPath(vg);
  nvgMoveTo(vg, ex - d, ey - d);
  nvgLineTo(vg, ex + d, ey + d);
  nvgMoveTo(vg, ex + d, ey - d);
  nvgLineTo(vg, ex - d, ey + d);
  nvgStrokeColor(vg, h == kItemDelete ? Rgb(255, 110, 90) : Rgb(140, 143, 149));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);

  const Rect type = BandPanelItemRect(P, kItemType);
  if (h == kItemType) Fill(vg, type.x - 3, type.y, type.w + 6, type.h, 4, Rgb(255, 255, 255, 8));
  DrawSpacedText(vg, type.x, type.y + 7, "TYPE", 9.5f, Rgb(140, 143, 149), 1.4f, 0, "Saira");
  float typeSize = 11.5f;
  // The clamp keeps an unexpected type number from reading outside the five names.
  const std::string typeName = FitText(vg, kTypeNames[std::clamp(b.type, 0, 4)], typeSize, type.w - 12, 0.6f, "Saira");
  const float typeW = DrawSpacedText(vg, type.x, type.y + 28, typeName, typeSize, Rgb(214, 216, 220), 0.6f, 0, "Saira");
  DrawChevron(vg, type.x + typeW + 7, type.y + 28, false, h == kItemType ? kCyan() : Rgb(88, 91, 97));

  const Rect freq = BandPanelItemRect(P, kItemFrequency);
  if (h == kItemFrequency) Fill(vg, freq.x - 3, freq.y, freq.w + 6, freq.h, 4, Rgb(255, 255, 255, 8));
  DrawSpacedText(vg, freq.x, freq.y + 7, "FREQ", 9.5f, Rgb(140, 143, 149), 1.3f, 0, "Saira");
  DrawFittedText(vg, freq.x, freq.y + 28, FormatFrequency(b.frequencyHz), 15, freq.w, Rgb(214, 216, 220), 0.2f, 0,
                 "Rajdhani");
  DrawField(vg, h, BandPanelItemRect(P, kItemGain), "GAIN",
            b.HasGain() ? FormatRounded("%+.1f dB", b.gainDb) : "--", b.HasGain(), false, false, kItemGain, 0);
  const Rect q = BandPanelItemRect(P, kItemQ);
  if (h == kItemQ) Fill(vg, q.x - 3, q.y, q.w + 6, q.h, 4, Rgb(255, 255, 255, 8));
  DrawSpacedText(vg, q.x, q.y + 7, "Q", 9.5f, Rgb(140, 143, 149), 1.3f, 0, "Saira");
  DrawFittedText(vg, q.x, q.y + 28, FormatRounded("%.2f", b.q), 15, q.w, Rgb(214, 216, 220), 0.2f, 0, "Rajdhani");

  const Rect dyn = BandPanelItemRect(P, kItemDynamic);
  Fill(vg, P.x + 12, dyn.y - 6 - 1, P.w - 24, 1, 0, Rgb(255, 255, 255, 14));
  const float sy = dyn.y + dyn.h / 2;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, dyn.x, sy - 7, 26, 14, 7);
  nvgFillColor(vg, b.dynamic ? Rgb(14, 60, 66) : Rgb(36, 38, 42));
  nvgFill(vg);
  nvgStrokeColor(vg, b.dynamic ? Rgb(62, 232, 242, h == kItemDynamic ? 255 : 209)
                     : (h == kItemDynamic && b.HasGain()) ? Rgb(110, 113, 118)
                                                          : Rgb(70, 73, 78));
  nvgStrokeWidth(vg, 1.3f);
  nvgStroke(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, b.dynamic ? dyn.x + 26 - 7 : dyn.x + 7, sy, 3.5f);
  nvgFillColor(vg, b.dynamic ? kCyan() : Rgb(120, 123, 128));
  nvgFill(vg);
  // The missing gain is tested first, so the label stays dim even if the dynamic flag is set on
  // such a band.
  const NVGcolor dynLabel = !b.HasGain() ? Rgb(88, 91, 97)
                            : b.dynamic  ? kCyan()
                            : h == kItemDynamic ? Rgb(214, 216, 220)
                                                : Rgb(176, 179, 185);
  DrawSpacedText(vg, dyn.x + 26 + 8, sy, "DYNAMIC", 11, dynLabel, 1.4f, 0, "Saira");

  const Rect sc = BandPanelItemRect(P, kItemSource);
  const float scy = sc.y + sc.h / 2;
  if (b.dynamic && h == kItemSource) Fill(vg, sc.x, sc.y, sc.w, sc.h, 4, Rgb(255, 255, 255, 8));
  const float scW =
      DrawSpacedText(vg, sc.x, scy, "SC", 9.5f, b.dynamic ? Rgb(140, 143, 149) : Rgb(88, 91, 97), 1.6f, 0, "Saira");
  const float after = sc.x + scW + 8;
  if (b.dynamic && b.sourceSlot >= 0 && !v.sourceName.empty()) {
    Fill(vg, after, scy - 3.5f, 7, 7, 1.5f, Col(v.sourceColour));
    // The text starts at after + 12 and its width limit ends it 18 units before the tile's right
    // edge, clear of the chevron centred 6 units from it.
    DrawFittedText(vg, after + 12, scy, v.sourceName, 13, sc.x + sc.w - after - 30, Rgb(214, 216, 220), 0.3f, 0,
                   "Saira");
  } else {
    DrawSpacedText(vg, after, scy, SourceTileText(b, v.sourceName), 13,
                   b.dynamic ? Rgb(214, 216, 220) : Rgb(88, 91, 97), 0.3f, 0, "Saira");
  }
  if (b.dynamic) DrawChevron(vg, sc.x + sc.w - 6, scy, false, h == kItemSource ? kCyan() : Rgb(140, 143, 149));

  const Rect range = BandPanelItemRect(P, kItemRange);
  DrawField(vg, h, range, "RANGE", b.HasGain() ? FormatRounded("%.1f dB", b.rangeDb) : "--", b.dynamic, false, false,
            kItemRange, 0);
  if (b.dynamic && b.HasGain()) {
    Fill(vg, range.x, range.y + range.h + 1, range.w - 4, 4, 2, Rgb(40, 42, 47));
    // A NaN would pass through the clamp below and reach the path coordinates, so a non-finite
    // reading counts as no change.
    const float change = std::isfinite(v.currentChange) ? v.currentChange : 0.0f;
    // Change and range are both negative when the band reduces, so their quotient is the used
    // share: -3 dB of -12 dB fills 0.25. The -0.1 limit prevents division by zero, and a positive
    // change clamps to an empty bar.
    const float f = std::clamp(change / std::min(b.rangeDb, -0.1f), 0.0f, 1.0f);
    if (f > 0.005f) Fill(vg, range.x, range.y + range.h + 1, (range.w - 4) * f, 4, 2, Col(C));
  }
  const float threshold = b.autoThreshold ? v.thresholdInEffect : b.thresholdDb;
  DrawField(vg, h, BandPanelItemRect(P, kItemThreshold), "THRESH", FormatRounded("%.0f dB", threshold), b.dynamic,
            b.autoThreshold, true, kItemThreshold, kItemThresholdAuto);
  // The view carries no attack in effect, so the automatic value is derived from the band's
  // frequency.
  const float attack = b.autoAttack ? eq::DefaultAttackMs(b.frequencyHz) : b.attackMs;
  DrawField(vg, h, BandPanelItemRect(P, kItemAttack), "ATTACK", FormatRounded("%.0f ms", attack), b.dynamic,
            b.autoAttack, true, kItemAttack, kItemAttackAuto);
  float release = b.releaseMs;
  // A release in effect that is zero, negative or NaN fails the comparison and is replaced by the
  // default for the frequency.
  if (b.autoRelease) release = v.releaseInEffect > 0.0f ? v.releaseInEffect : eq::DefaultReleaseMs(b.frequencyHz);
  DrawField(vg, h, BandPanelItemRect(P, kItemRelease), "RELEASE", FormatRounded("%.0f ms", release), b.dynamic,
            b.autoRelease, true, kItemRelease, kItemReleaseAuto);
}

}  // namespace levora::ui
