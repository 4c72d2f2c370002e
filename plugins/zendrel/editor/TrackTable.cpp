// The table of every track in the process, in groups, and the click regions it leaves for the hit test.
#include <algorithm>

#include "EditorDrawing.h"
#include "EditorText.h"
#include "TrackTable.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel {

using kelvara::ui::NvgRgba;

namespace {

// The scrolling body runs from y 124 to 528, inside the panel that ends at 532.
constexpr float kBodyTop = 124, kBodyHeight = 404;
const char* const kDash = "\xE2\x80\x94";
const char* const kSlashedO = "\xC3\x98";

const char* QualityWord(int q) { return q >= 2 ? "READY" : q == 1 ? "ALMOST" : "LISTENING"; }

// The linked rows of some groups and their switch states, for a group or an all-tracks switch.
struct ColumnMembers {
  // Slot numbers of the rows a switch covers. The flags record which states occurred, so on and
  // off both set means the rows differ.
  std::vector<int> align, spectral;
  bool alignOn = false, alignOff = false, spectralOn = false, spectralOff = false;

  void Add(const TrackEntry& e)
  {
    // Only linked rows (state 1) have switches. A linked row without bands counts for ALIGN but
    // not for SPECTRAL, just as its own row shows a dash there.
    if (e.status.state != 1) return;
    align.push_back(e.slot);
    (e.alignState ? alignOn : alignOff) = true;
    if (e.status.bandCount < 1) return;
    spectral.push_back(e.slot);
    (e.spectralState ? spectralOn : spectralOff) = true;
  }

  // A column without members gets neither a switch nor a click region. One row on is enough to
  // show on; with one on and one off the switch is on and mixed.
  void Draw(NVGcontext* vg, float y, int id, const std::string& key, const EditorHit& hover, EditorRegions& regions)
  {
    if (!align.empty())
      DrawColumnSwitch(vg, 586, y, align, alignOn, alignOn && alignOff, SwitchColumn::Align, id, key, hover, regions);
    if (!spectral.empty())
      DrawColumnSwitch(vg, 643, y, spectral, spectralOn, spectralOn && spectralOff, SwitchColumn::Spectral, id, key,
                       hover, regions);
  }
};

void FillCircle(NVGcontext* vg, float cx, float cy, float r, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, r);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

void FillRounded(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor c)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, r);
  nvgFillColor(vg, c);
  nvgFill(vg);
}

// Must run before the group's rows, because the focused background fills the whole block and would
// cover them. The 4 units taken off its height leave the gap to the next group.
void DrawGroupHeader(NVGcontext* vg, const TrackGroup& group, float y, float blockHeight, const EditorHit& hover,
                     EditorRegions& regions)
{
  const NVGcolor g = colour::Group(group.order);
  if (group.focused) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 254, y, 436, blockHeight - 4, 6);
    nvgFillColor(vg, colour::Group(group.order, 128));
    nvgFill(vg);
    nvgStrokeWidth(vg, 1);
    nvgStrokeColor(vg, colour::Group(group.order, 230));
    nvgStroke(vg);
  } else {
    const bool hovered = hover.kind == kHitGroupHeader && hover.key == group.key;
    FillRounded(vg, 254, y, 436, 22, 5, hovered ? NvgRgba(40, 42, 46) : NvgRgba(26, 28, 31));
    // The stripe runs from the header down beside the rows: two rows make a block of 68 and a
    // stripe of 58.
    kelvara::ui::FillRect(vg, 254, y + 3, 3, blockHeight - 10, colour::Group(group.order, group.notOther ? 200 : 110));
  }
  FillRounded(vg, 264, y + 5, 12, 12, 3, group.focused ? colour::Bright() : colour::Group(group.order, 220));
  const NVGcolor labelColour =
      group.focused ? colour::Bright() : group.notOther || group.learnedGroup ? g : colour::Mid();
  const float lw = DrawSpacedText(vg, 284, y + 11.5f, group.label.c_str(), 11, labelColour, 1.6f, 0, "Michroma");
  const size_t n = group.members.size();
  const std::string count =
      FormatBounded(64, "%zu TRACK%s%s", n, n == 1 ? "" : "S", group.learnedGroup ? "  \xC2\xB7  ALIGNED" : "");
  DrawSpacedText(vg, 284 + lw + 12, y + 11.5f, count.c_str(), 8.5f,
                 group.focused ? colour::WithAlpha(colour::Bright(), 0.85f) : colour::Dim(), 1.4f, 0, "Saira");

  // While the group has a quality, its lamp, word and seconds take the place of the group
  // switches, so no switch regions are stored for the header either.
  if (group.quality >= 0) {
    const int q = group.quality;
    DrawQualityLamp(vg, 656, y + 11, 4.5f, false, q);
    const std::string text = FormatBounded(48, "%s  %.0f S", QualityWord(q), double(group.seconds));
    DrawSpacedText(vg, 628, y + 11.5f, text.c_str(), 9, group.focused ? colour::Bright() : colour::Quality(q), 1.4f,
                   2, "Saira");
  } else {
    ColumnMembers members;
    for (const TrackEntry& e : group.members) members.Add(e);
    members.Draw(vg, y + 11, kIdGroup, group.key, hover, regions);
    // The hints are right-aligned across the switch columns, so they appear only when no row is
    // linked and those columns are empty.
    if (members.align.empty()) {
      if (group.focused)
        DrawSpacedText(vg, 680, y + 11.5f, "SELECTED \xC2\xB7 ALIGN TAKES ONLY THIS", 8, colour::Bright(), 1.3f, 2,
                       "Saira");
      else if (!group.learnedGroup && !group.notOther)
        DrawSpacedText(vg, 680, y + 11.5f, "FOUND BY SOUND", 8, colour::Faint(), 1.3f, 2, "Saira");
    }
  }
  // The region ends at x 568, short of the ALIGN switch region that starts at 572, so the two
  // never overlap.
  regions.groups.push_back({{254, y, 314, 22}, group.key, group.selectable});
}

// t is the top of the 20 unit row and u its middle, on which texts, dots and switches are centred.
void DrawMemberRow(NVGcontext* vg, const EditorSnapshot& s, const TrackGroup& group, const TrackEntry& e, float t,
                   const EditorHit& hover, EditorRegions& regions)
{
  const float u = t + 10;
  const bool focused = group.focused;
  const NVGcolor secondary = focused ? colour::WithAlpha(colour::Bright(), 0.7f) : colour::Faint();
  if (e.isOwn) FillRounded(vg, 260, t + 1, 424, 18, 4, colour::Accent(focused ? 50 : 26));
  FillCircle(vg, 271, u, 3.5f, colour::Group(e.order, e.order > 0 ? 255 : 120));
  DrawSpacedText(vg, 284, u + 0.5f, e.name.c_str(), 10.5f,
                 e.isOwn ? colour::Accent() : focused ? colour::Bright() : colour::Light(), 0.5f, 0, "Saira");

  const TrackStatus& st = e.status;
  // During learning a row with a live quality shows that in place of its role, and its glowing
  // lamp replaces the plain one at the end of the row.
  const bool live = s.learning && e.liveQuality >= 0;
  if (live) {
    const NVGcolor q = colour::Quality(e.liveQuality);
    DrawSpacedText(vg, 376, u + 0.5f, QualityWord(e.liveQuality), 8.5f, q, 1.4f, 0, "Saira");
    nvgBeginPath(vg);
    nvgCircle(vg, 680, u, 12);
    nvgFillPaint(vg, nvgRadialGradient(vg, 680, u, 2, 12, colour::WithAlpha(q, 0.45f), colour::WithAlpha(q, 0.0f)));
    nvgFill(vg);
    FillCircle(vg, 680, u, 4, q);
  } else if (st.state == 0) {
    DrawSpacedText(vg, 376, u + 0.5f, kDash, 9, secondary, 0, 0, "Saira");
  } else if (st.state == 2) {
    DrawSpacedText(vg, 376, u + 0.5f, "ALONE", 8.5f, secondary, 1.4f, 0, "Saira");
  } else if (st.isReference) {
    FillRounded(vg, 372, t + 2, 72, 16, 4, colour::Amber(focused ? 90 : 34));
    DrawSpacedText(vg, 376, u + 0.5f, "MASTER", 8.5f, focused ? colour::Bright() : colour::Amber(), 1.4f, 0, "Saira");
  } else {
    if (hover.kind == kHitSetMaster && hover.id == e.slot) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, 372, t + 2, 72, 16, 4);
      nvgStrokeWidth(vg, 1);
      nvgStrokeColor(vg, colour::Amber(200));
      nvgStroke(vg);
      DrawSpacedText(vg, 376, u + 0.5f, "SET MASTER", 7.5f, colour::Amber(), 0.8f, 0, "Saira");
    } else {
      DrawSpacedText(vg, 376, u + 0.5f, "ALIGNED", 8.5f, focused ? colour::Bright() : colour::Accent(), 1.4f, 0,
                     "Saira");
    }
    // Stored whether hovered or not, since the hover that turns ALIGNED into SET MASTER is matched
    // by this slot. The reference row stores none, as it is the master already.
    regions.masters.push_back({{372, t + 2, 72, 16}, e.slot});
  }

  // Offset, delay, switches and the plain lamp belong to linked rows only.
  if (st.state != 1) return;
  const NVGcolor value = e.alignState ? (focused ? colour::Bright() : colour::Light()) : secondary;
  // The reference is the zero point, so it prints an unsigned 0.00 while the others carry a sign.
  // The offset is relative; the delay further on is the row's own delaySamples.
  const std::string offset = st.isReference ? FormatDelay(0.0, s.sampleRate, s.showSamples, false)
                                            : FormatDelay(st.relativeDelay, s.sampleRate, s.showSamples, true);
  DrawSpacedText(vg, 482, u + 0.5f, offset.c_str(), 11, value, 0.3f, 2, "Rajdhani");
  if (st.invertPolarity)
    DrawSpacedText(vg, 495, u + 0.5f, kSlashedO, 11, focused ? colour::Bright() : colour::Amber(), 0, 1, "Saira");
  const std::string delay = FormatDelay(st.delaySamples, s.sampleRate, s.showSamples, false);
  DrawSpacedText(vg, 554, u + 0.5f, delay.c_str(), 11, value, 0.3f, 2, "Rajdhani");

  DrawCellSwitch(vg, 586, u, e.alignState, hover.kind == kHitAlignSwitch && hover.id == e.slot, false);
  // The region is 2 units wider than the switch on each side. The slot serves as both the only
  // member and the id, and the key stays empty because it matters only for group switches.
  regions.switches.push_back({{572, u - 8, 28, 16}, {e.slot}, e.alignState, "", SwitchColumn::Align, e.slot});
  if (st.bandCount < 1) {
    DrawSpacedText(vg, 643, u + 0.5f, kDash, 9, secondary, 0, 1, "Saira");
  } else {
    DrawCellSwitch(vg, 643, u, e.spectralState, hover.kind == kHitSpectralSwitch && hover.id == e.slot, false);
    regions.switches.push_back(
        {{629, u - 8, 28, 16}, {e.slot}, e.spectralState, "", SwitchColumn::Spectral, e.slot});
  }
  if (!live) FillCircle(vg, 680, u, 3.5f, colour::Quality(st.quality));
}

}  // namespace

// The rate is used only for milliseconds and must not be zero there. Signed, -24 samples at 48000
// Hz give "-24.0" or "-0.50".
std::string FormatDelay(double samples, double sampleRate, bool showSamples, bool isSigned)
{
  if (showSamples) return FormatBounded(32, isSigned ? "%+.1f" : "%.1f", samples);
  return FormatBounded(32, isSigned ? "%+.2f" : "%.2f", samples * 1000.0 / sampleRate);
}

// 24 for the header, 20 a row and 4 for the gap, so two rows give 68. DrawTrackTable places rows
// with the same 24 and 20; the numbers must change together.
float GroupBlockHeight(size_t memberCount) { return 24.0f + 20.0f * float(memberCount) + 4.0f; }

// The thumb takes the share of the body that the body has of the content: content of 808 gives 404
// x 404 / 808 = 202. The floor of 24 keeps it visible for very long lists. The height must be
// above zero, and the caller asks only when the content exceeds the body.
float ThumbHeight(float contentHeight) { return std::max(24.0f, kBodyHeight * kBodyHeight / contentHeight); }

float DrawUnitSwitch(NVGcontext* vg, float y, bool showSamples, bool hover, EditorRegions& regions)
{
  const float ws = SpacedTextWidth(vg, "SMP", 9, 1.2f, "Saira");
  const float wm = SpacedTextWidth(vg, "MS", 9, 1.2f, "Saira");
  const float wd = SpacedTextWidth(vg, "/", 9, 0, "Saira");
  // Worked out from the right edge inwards, with 5 units on each side of the slash. With widths of
  // 20, 4 and 14, SMP starts at 462, the slash at 453 and MS at 434; the region then runs from 428
  // to 486.
  const float xs = 482 - ws, xd = xs - 5 - wd, xm = xd - 5 - wm;
  regions.unitSwitch = {xm - 6, y - 8, 482 - xm + 10, 16};
  if (hover) FillRounded(vg, xm - 6, y - 8, 482 - xm + 10, 16, 4, NvgRgba(40, 42, 46));
  const NVGcolor inactive = hover ? colour::Mid() : colour::Dim();
  DrawSpacedText(vg, xm, y + 0.5f, "MS", 9, showSamples ? inactive : colour::Accent(), 1.2f, 0, "Saira");
  DrawSpacedText(vg, xd, y + 0.5f, "/", 9, colour::Faint(), 0, 0, "Saira");
  return DrawSpacedText(vg, xs, y + 0.5f, "SMP", 9, showSamples ? colour::Accent() : inactive, 1.2f, 0, "Saira");
}

void DrawCellSwitch(NVGcontext* vg, float a, float b, bool on, bool hover, bool mixed)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, a - 12, b - 6.5f, 24, 13, 6.5f);
  nvgFillColor(vg, on ? NvgRgba(14, 60, 66) : NvgRgba(36, 38, 42));
  nvgFill(vg);
  nvgStrokeWidth(vg, 1.2f);
  nvgStrokeColor(vg, on ? colour::Accent(hover ? 255 : 200) : hover ? NvgRgba(120, 123, 129) : NvgRgba(80, 83, 89));
  nvgStroke(vg);
  // A mixed switch has its dot in the middle, while its colours still follow on.
  const float x = mixed ? a : on ? a + 5.5f : a - 5.5f;
  kelvara::ui::DrawGlowDot(vg, x, b, 3, on ? colour::Accent() : NvgRgba(130, 133, 138), on);
}

void DrawColumnSwitch(NVGcontext* vg, float a, float b, const std::vector<int>& slots, bool on, bool mixed,
                      SwitchColumn column, int id, const std::string& key, const EditorHit& hover,
                      EditorRegions& regions)
{
  const int kind = column == SwitchColumn::Align ? kHitAlignSwitch : kHitSpectralSwitch;
  // All group headers share kIdGroup, so only the key tells them apart. Member rows put their slot
  // in the same id field, so kIdGroup and kIdAllTracks must not equal a slot.
  const bool hovered = hover.kind == kind && hover.id == id && (id != kIdGroup || hover.key == key);
  DrawCellSwitch(vg, a, b, on, hovered, mixed);
  regions.switches.push_back({{a - 14, b - 8, 28, 16}, slots, on, key, column, id});
}

void DrawTrackTable(NVGcontext* vg, const EditorSnapshot& s, float scroll, const EditorHit& hover,
                    EditorRegions& regions)
{
  // The drawers below only append, so without clearing here every redraw would add the regions
  // again.
  regions.switches.clear();
  regions.groups.clear();
  regions.masters.clear();
  kelvara::ui::DrawInsetPanel(vg, 248, 74, 448, 458, 10);

  DrawSpacedText(vg, 266, 90, "TRACK", 12, colour::Faint(), 1.2f, 0, "Saira");
  DrawSpacedText(vg, 376, 90, "ROLE", 12, colour::Faint(), 1.2f, 0, "Saira");
  DrawSpacedText(vg, 482, 90, "OFFSET", 12, colour::Faint(), 0.6f, 2, "Saira");
  DrawSpacedText(vg, 495, 90, kSlashedO, 13, colour::Faint(), 0, 1, "Saira");
  DrawSpacedText(vg, 554, 90, "DELAY", 12, colour::Faint(), 0.6f, 2, "Saira");
  DrawSpacedText(vg, 586, 90, "ALIGN", 12, colour::Faint(), 0.6f, 1, "Saira");
  DrawSpacedText(vg, 643, 90, "SPECTRAL", 12, colour::Faint(), 0.3f, 1, "Saira");

  // Gathered before any row is drawn, over all groups, so the ALL TRACKS switches also cover rows
  // scrolled out of sight.
  ColumnMembers all;
  for (const TrackGroup& group : s.groups)
    for (const TrackEntry& e : group.members) all.Add(e);
  DrawSpacedText(vg, 284, 110, "ALL TRACKS", 8.5f, colour::Mid(), 1.6f, 0, "Saira");
  DrawUnitSwitch(vg, 110, s.showSamples, hover.kind == kHitUnitSwitch, regions);
  all.Draw(vg, 110, kIdAllTracks, "", hover, regions);
  kelvara::ui::FillRect(vg, 256, 122, 432, 1, NvgRgba(255, 255, 255, 14));

  nvgSave(vg);
  // The scissor limits painting only; rows outside the body still store their regions at unclipped
  // positions. The save and restore pair keeps the clipping from reaching what is drawn
  // afterwards.
  nvgScissor(vg, 248, kBodyTop, 448, kBodyHeight);
  float y = 126 - scroll;
  for (const TrackGroup& group : s.groups) {
    const float block = GroupBlockHeight(group.members.size());
    DrawGroupHeader(vg, group, y, block, hover, regions);
    for (size_t i = 0; i < group.members.size(); ++i)
      DrawMemberRow(vg, s, group, group.members[i], y + 24 + 20 * float(i), hover, regions);
    y += block;
  }
  // Adding scroll back makes the height independent of the scroll position. One group with two
  // rows gives 126 + 68 - 124 = 70.
  regions.contentHeight = y + scroll - kBodyTop;
  if (s.groups.empty()) DrawSpacedText(vg, 472, 164, "NO TRACKS YET", 10, colour::Faint(), 1.6f, 1, "Saira");
  nvgRestore(vg);

  const float h = regions.contentHeight;
  // Content that fits has no scroll bar, which also keeps the divisor below above zero. For
  // content of 808 scrolled by 202 the ratio is 0.5, so the 202 high thumb starts at 225.
  if (h > kBodyHeight) {
    const float thumb = ThumbHeight(h);
    const float r = std::clamp(scroll / (h - kBodyHeight), 0.0f, 1.0f);
    FillRounded(vg, 691, kBodyTop + (kBodyHeight - thumb) * r, 3, thumb, 1.5f, NvgRgba(90, 93, 99, 160));
  }
}

}  // namespace zendrel
