// The EQ view's model: graph mapping and scale, which point the pointer catches, double-click bands, the band
// panel's place, items and typed values, band rules and the UNMASK menu's numbering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EditorRig.h"
#include "EqBandPanel.h"
#include "EqGraphModel.h"
#include "UnmaskMenuModel.h"

namespace {

using namespace levora;
using namespace levora::ui;
using levora::test::EditorRig;

// Writes the fields directly, without the rules of SetDynamic and SetBandType, so a test can also
// build a cut that carries a gain or a dynamic flag. Q, threshold, times and source keep their
// defaults.
eq::Band MakeBand(int type, float hz, float gain, bool dynamic = false, float range = -3.0f)
{
  eq::Band b;
  b.used = true;
  b.type = type;
  b.frequencyHz = hz;
  b.gainDb = gain;
  b.dynamic = dynamic;
  b.rangeDb = range;
  return b;
}

// Frequency is logarithmic: the three decades from 20 Hz to 20 kHz span 1000 units, so x = 20 +
// 1000 * log10(hz / 20) / 3. Gain is linear, with 306 units for 15 dB, or 20.4 units per dB,
// counted upwards from 0 dB at y 396.
TEST(LevoraEqGraph, MapsFrequencyAndGainBothWays)
{
  const EqGraphFrame f{kEqGraphRect, 15.0f};
  EXPECT_FLOAT_EQ(f.XOf(20.0f), 20.0f);
  EXPECT_NEAR(f.XOf(20000.0f), 1020.0f, 1e-3);
  EXPECT_NEAR(f.XOf(632.456f), 520.0f, 0.01f);  // the geometric middle
  EXPECT_FLOAT_EQ(f.YOf(0.0f), 396.0f);
  EXPECT_FLOAT_EQ(f.YOf(15.0f), 90.0f);  // 10 units inside the top edge
  EXPECT_FLOAT_EQ(f.YOf(-15.0f), 702.0f);
  EXPECT_NEAR(f.FrequencyAt(f.XOf(1234.0f)), 1234.0f, 0.05f);
  // Positions outside the graph give the nearest end of the range, so a pointer dragged past the
  // edge still yields a valid frequency.
  EXPECT_FLOAT_EQ(f.FrequencyAt(0.0f), 20.0f);
  EXPECT_FLOAT_EQ(f.FrequencyAt(2000.0f), 20000.0f);
  EXPECT_NEAR(f.GainAt(f.YOf(-7.3f)), -7.3f, 1e-4);
}

// The scale has two steps, 15 and 30 dB. What counts is the size of the gain, plus the range when
// the band is dynamic: -2 - 13 = -15 dB passes 14 and widens the graph, while 14 itself does not.
TEST(LevoraEqGraph, ScaleWidensOnceAShownBandPasses14Db)
{
  struct Case {
    const char* name;
    eq::Band own;
    bool keyed;  // the band sits on another track's entry instead
    float want;
  } cases[] = {
      {"flat", MakeBand(eq::kBell, 1000, 0), false, 15},
      {"14 dB exactly", MakeBand(eq::kBell, 1000, 14), false, 15},
      {"gain above 14", MakeBand(eq::kBell, 1000, -14.5f), false, 30},
      {"static range ignored", MakeBand(eq::kBell, 1000, 0, false, -20), false, 15},
      {"dynamic depth", MakeBand(eq::kLowShelf, 100, -2, true, -13), false, 30},
      {"cut has no gain", MakeBand(eq::kHighPass, 100, 15), false, 15},
      {"keyed band of another track", MakeBand(eq::kBell, 500, 0, true, -20), true, 30},
  };
  for (const Case& c : cases) {
    ViewModel vm;
    if (c.keyed) {
      KeyedBand k;
      k.slot = 3;
      k.band = 2;
      // A keyed entry holds the other track's whole EQ state, and k.band says which of its bands
      // is shown.
      k.state.bands[2] = c.own;
      vm.keyedBands.push_back(k);
    } else {
      vm.eqState.bands[0] = c.own;
    }
    EXPECT_EQ(EqGraphRangeDb(vm), c.want) << c.name;
  }
  // A band that is not in use must not widen the graph, however large the gain it still holds.
  ViewModel unused;
  unused.eqState.bands[4] = MakeBand(eq::kBell, 1000, 15);
  unused.eqState.bands[4].used = false;
  EXPECT_EQ(EqGraphRangeDb(unused), 15.0f);
}

// Point 0 to 7 is an own band, 8 and up an entry of vm.keyedBands, -1 a miss. A plain point
// catches up to 11 units away. A dynamic point catches as a point close by and as its ring from 10
// to 19 units. The depth point sits at gain plus range and reports the same band with rangeHandle
// set.
TEST(LevoraEqGraph, HitTestPrefersRingsThenTheClosestPoint)
{
  const EqGraphFrame f{kEqGraphRect, 15.0f};
  ViewModel vm;
  vm.eqState.bands[0] = MakeBand(eq::kBell, 1000, 0);                // static point
  // At 20.4 units per dB this point stands 122.4 units above the 0 dB line, and its depth point,
  // at 6 - 12 = -6 dB, as far below it.
  vm.eqState.bands[2] = MakeBand(eq::kBell, 1000, 6, true, -12);     // dynamic, 65 units higher
  // The 9 dB and the dynamic flag are there to be ignored: a cut is caught on the 0 dB line and
  // shows no ring.
  vm.eqState.bands[5] = MakeBand(eq::kHighPass, 100, 9, true, -12);  // a cut: no ring, sits on 0 dB
  KeyedBand k;
  k.slot = 9;
  // Band 3 of the other track is still hit as point 8, because the number comes from the entry's
  // place in vm.keyedBands and not from the band.
  k.band = 3;
  k.state.bands[3] = MakeBand(eq::kBell, 5000, 0);
  vm.keyedBands.push_back(k);
  const float x1k = f.XOf(1000), y0 = f.YOf(0), y6 = f.YOf(6);
  struct Case {
    const char* name;
    float x, y;
    int point;
    bool ring, handle;
  } cases[] = {
      {"on the static point", x1k, y0 + 3, 0, false, false},
      {"11 units off, no ring near", x1k + 11, y0, 0, false, false},
      {"12 units off misses", x1k + 12, y0, -1, false, false},
      {"on the dynamic point", x1k, y6, 2, false, false},
      {"10 units from a dynamic point: its ring", x1k + 10, y6, 2, true, false},
      {"19 units still the ring", x1k - 19, y6, 2, true, false},
      {"20 units: neither", x1k - 20, y6, -1, false, false},
      {"on the depth point", x1k, f.YOf(-6), 2, false, true},
      {"a cut has no ring", f.XOf(100) + 10, y0, 5, false, false},
      {"another track's square", f.XOf(5000), y0, 8, false, false},
  };
  for (const Case& c : cases) {
    const EqPointHit h = HitTestPoint(vm, f, c.x, c.y);
    EXPECT_EQ(h.point, c.point) << c.name;
    EXPECT_EQ(h.ring, c.ring) << c.name;
    EXPECT_EQ(h.rangeHandle, c.handle) << c.name;
  }
  // A ring wins even over a point that is closer.
  vm.eqState.bands[0].gainDb = 1.0f;  // 20 units above 0 dB, 45 below the dynamic one
  const EqPointHit h = HitTestPoint(vm, f, x1k, y6 + 12);
  EXPECT_EQ(h.point, 2);
  EXPECT_TRUE(h.ring);
}

// The horizontal place picks the type, and only a bell takes its gain from the height. This frame
// has 140 units for 15 dB, so 56 units up give 6 dB, and 200 units down would be -21.4 dB and stop
// at -15. The cuts ignore their 80 units of height and keep 0 dB.
TEST(LevoraEqGraph, DoubleClickAddsTheBandThePlaceSuggests)
{
  const EqGraphFrame small{{0, 0, 600, 300}, 15.0f};
  struct Case {
    const char* name;
    float hz, unitsAboveCentre;
    int type;
    float q, gain;
  } cases[] = {
      {"25 Hz: low cut", 25, 80, eq::kHighPass, 0.71f, 0.0f},
      {"17 kHz: high cut", 17000, 80, eq::kLowPass, 0.71f, 0.0f},
      {"1 kHz, 56 units up", 1000, 56, eq::kBell, 1.0f, 6.0f},
      {"1 kHz, far below", 1000, -200, eq::kBell, 1.0f, -15.0f},
  };
  for (const Case& c : cases) {
    eq::State s;
    const int k = AddBandAt(s, small, small.XOf(c.hz), 150.0f - c.unitsAboveCentre);
    ASSERT_EQ(k, 0) << c.name;
    const eq::Band& b = s.bands[0];
    EXPECT_TRUE(b.used && b.active) << c.name;
    EXPECT_EQ(b.type, c.type) << c.name;
    // The frequency went through a position and back, so the tolerance grows with the frequency.
    EXPECT_NEAR(b.frequencyHz, c.hz, c.hz * 1e-4) << c.name;
    EXPECT_FLOAT_EQ(b.q, c.q) << c.name;
    EXPECT_FLOAT_EQ(b.gainDb, c.gain) << c.name;
    EXPECT_FALSE(b.dynamic) << c.name;
  }
  eq::State s;
  s.bands[0].used = true;
  // The new band takes the first free place, here 1 because 0 is in use.
  EXPECT_EQ(AddBandAt(s, small, 300, 150), 1);
  for (eq::Band& b : s.bands) b.used = true;
  const eq::State before = s;
  EXPECT_EQ(AddBandAt(s, small, 300, 150), -1);
  // A refused add must leave the whole state alone, so it is compared byte for byte and not field
  // by field.
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

TEST(LevoraEqGraph, CtrlClickAndRightClickRules)
{
  eq::Band ring = MakeBand(eq::kBell, 1000, 4, true, -12);
  // The flag picks which value goes back to its default: true resets the range to -3 dB, false the
  // gain to 0 dB, and the other value stays.
  ResetBandValue(ring, true);
  EXPECT_FLOAT_EQ(ring.rangeDb, -3.0f);
  EXPECT_FLOAT_EQ(ring.gainDb, 4.0f);
  ResetBandValue(ring, false);
  EXPECT_FLOAT_EQ(ring.gainDb, 0.0f);
  EXPECT_FLOAT_EQ(ring.rangeDb, -3.0f);

  // Switching dynamics on needs a range that does something, so a range of 0 is replaced by the
  // default for the band's frequency. A range already set survives both on and off, and a cut
  // refuses to become dynamic.
  struct Case {
    const char* name;
    eq::Band band;
    bool on;
    bool wantDynamic;
    float wantRange;
  } cases[] = {
      {"keeps -3 dB", MakeBand(eq::kBell, 1000, 0, false, -3), true, true, -3.0f},
      {"flat range takes the default cut", MakeBand(eq::kBell, 1000, 0, false, 0), true, true,
       eq::DefaultRangeDb(1000)},
      {"off keeps the range", MakeBand(eq::kBell, 1000, 0, true, -7), false, false, -7.0f},
      {"cuts stay static", MakeBand(eq::kHighPass, 1000, 0, false, 0), true, false, 0.0f},
  };
  for (Case c : cases) {
    c.band.SetDynamic(c.on);
    EXPECT_EQ(c.band.dynamic, c.wantDynamic) << c.name;
    EXPECT_FLOAT_EQ(c.band.rangeDb, c.wantRange) << c.name;
  }
}

// The three grips scale differently. The point and the depth point follow the pointer on the
// graph, 28 units for 3 dB here, while the ring changes the range by 0.1 dB per unit and ignores
// sideways movement. Gain stops at 15 dB, range at -30 and 0 dB, frequency at 20 Hz.
TEST(LevoraEqGraph, DragsMoveThePointTheRingOrTheDepth)
{
  const EqGraphFrame f{{0, 0, 600, 300}, 15.0f};  // 140 units for 15 dB
  const eq::Band start = MakeBand(eq::kBell, 1000, 3, true, -6);
  struct Case {
    const char* name;
    // Holds the x, gain and range at the press, then the ring and range flags. For the depth point
    // the second value is that point's own level, 3 - 6 = -3 dB; 28 units down make it -6 dB, 9 dB
    // below the band's gain of 3.
    EqDragStart from;
    float dx, dy;
    float hz, gain, range;
  } cases[] = {
      {"point up 28 units", {f.XOf(1000), 3, -6}, 0, -28, 1000, 6, -6},
      {"point above the top", {f.XOf(1000), 3, -6}, 0, -900, 1000, 15, -6},
      {"point to the left edge", {f.XOf(1000), 3, -6}, -900, 0, 20, 3, -6},
      {"ring up 10 units", {f.XOf(1000), 3, -6, true, true}, 50, -10, 1000, 3, -5},
      {"ring far down", {f.XOf(1000), 3, -6, true, true}, 0, 900, 1000, 3, -30},
      {"ring far up", {f.XOf(1000), 3, -6, true, true}, 0, -900, 1000, 3, 0},
      {"depth point follows the pointer", {f.XOf(1000), -3, -6, false, true}, 0, 28, 1000, 3, -9},
  };
  for (const Case& c : cases) {
    eq::Band b = start;
    DragBand(b, f, c.from, c.dx, c.dy);
    EXPECT_NEAR(b.frequencyHz, c.hz, 0.5f) << c.name;
    EXPECT_NEAR(b.gainDb, c.gain, 1e-4) << c.name;
    EXPECT_NEAR(b.rangeDb, c.range, 1e-4) << c.name;
  }
  // 56 units up would be 6 dB on a bell, but a cut has no gain to move.
  eq::Band cut = MakeBand(eq::kHighPass, 100, 0);
  DragBand(cut, f, {f.XOf(100), 0, -3}, 0, -56);
  EXPECT_FLOAT_EQ(cut.gainDb, 0.0f);

  eq::Band q = MakeBand(eq::kBell, 1000, 0);
  q.q = 1.0f;
  WheelBandQ(q, 1, false);
  // Q changes by a factor, so equal wheel turns feel equal at low and high Q: one notch multiplies
  // by exp(0.15).
  EXPECT_NEAR(q.q, std::exp(0.15f), 1e-5);
  WheelBandQ(q, -3, true);
  // With the last argument true, the turn of -3 takes only 0.04 off the exponent: 0.15 - 0.04 =
  // 0.11.
  EXPECT_NEAR(q.q, std::exp(0.11f), 1e-5);
  q.q = 18.0f;
  WheelBandQ(q, 1, false);
  // 18 is the upper limit, so a further notch up changes nothing.
  EXPECT_FLOAT_EQ(q.q, 18.0f);
}

// acc collects pointer movement until it is worth a whole step, and the function returns true only
// when the band changed. A threshold step needs 4 units, so three moves of 1 only add up and the
// fourth applies.
TEST(LevoraEqBandPanel, StepsCollectSmallMovesBeforeTheyApply)
{
  eq::Band b = MakeBand(eq::kBell, 1000, 0, true, -3);
  float acc = 0.0f;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(StepBandField(b, kItemThreshold, 1.0f, acc)) << i;
  // Movement that is only being collected must not switch the automatic threshold off; the first
  // applied step does.
  EXPECT_TRUE(b.autoThreshold);
  EXPECT_TRUE(StepBandField(b, kItemThreshold, 1.0f, acc));
  EXPECT_FLOAT_EQ(b.thresholdDb, -39.0f);
  EXPECT_FALSE(b.autoThreshold);
  EXPECT_FLOAT_EQ(acc, 0.0f);

  EXPECT_FALSE(StepBandField(b, kItemGain, 0.5f, acc));
  // Two halves make one unit, which is one gain step of 0.1 dB.
  EXPECT_TRUE(StepBandField(b, kItemGain, 0.5f, acc));
  EXPECT_NEAR(b.gainDb, 0.1f, 1e-5);
  // The same collector serves all the fields here, so a remainder left by the gain would count
  // towards the range.
  acc = 0.0f;
  EXPECT_TRUE(StepBandField(b, kItemRange, 500.0f, acc));
  // The range only cuts, so a large move up ends at 0 dB.
  EXPECT_FLOAT_EQ(b.rangeDb, 0.0f);
  EXPECT_TRUE(StepBandField(b, kItemFrequency, 120.0f, acc));
  // Frequency moves by ratio: 120 units are one octave, from 1000 to 2000 Hz.
  EXPECT_NEAR(b.frequencyHz, 2000.0f, 0.01f);
  EXPECT_TRUE(StepBandField(b, kItemAttack, -120.0f, acc));
  EXPECT_NEAR(b.attackMs, 7.5f, 1e-4);
  EXPECT_FALSE(b.autoAttack);
  EXPECT_FALSE(StepBandField(b, kItemQ, 0.0f, acc));

  // Fields the band does not use refuse to step, however far the pointer moves: threshold and
  // range on a static band, gain on a cut.
  eq::Band stat = MakeBand(eq::kBell, 1000, 0);
  EXPECT_FALSE(StepBandField(stat, kItemThreshold, 100.0f, acc));
  EXPECT_FALSE(StepBandField(stat, kItemRange, 100.0f, acc));
  eq::Band cut = MakeBand(eq::kLowPass, 1000, 0);
  EXPECT_FALSE(StepBandField(cut, kItemGain, 100.0f, acc));
  EXPECT_FLOAT_EQ(cut.gainDb, 0.0f);
}

// The peak is the gain plus the range if the band is dynamic, as in 3 - 9 = -6 dB, and 0 for a
// cut.
TEST(LevoraEqBandRules, FieldsAndPeakFollowTypeAndDynamics)
{
  const eq::Band bell = MakeBand(eq::kBell, 1000, 3);
  const eq::Band dynShelf = MakeBand(eq::kLowShelf, 100, 3, true, -9);
  const eq::Band cut = MakeBand(eq::kLowPass, 8000, 5);
  EXPECT_FLOAT_EQ(bell.PeakGainDb(), 3.0f);
  EXPECT_FLOAT_EQ(dynShelf.PeakGainDb(), -6.0f);
  EXPECT_FLOAT_EQ(cut.PeakGainDb(), 0.0f);
  // Fields 4 to 10 are frequency, gain, Q, range, threshold, attack and release. A static band
  // uses the first three, a cut has no gain among them, and only a dynamic band uses the last
  // four.
  for (int field = 4; field <= 10; ++field) {
    EXPECT_EQ(bell.IsFieldActive(field), field == 4 || field == 5 || field == 6) << field;
    EXPECT_TRUE(dynShelf.IsFieldActive(field)) << field;
    EXPECT_EQ(cut.IsFieldActive(field), field == 4 || field == 6) << field;
  }
  eq::Band dynamicBell = MakeBand(eq::kBell, 1000, 0, true);
  dynamicBell.unmask = true;
  // A cut can be neither dynamic nor an unmasking band, so changing the type clears both flags; a
  // change from bell to shelf keeps the dynamics.
  SetBandType(dynamicBell, eq::kHighPass);
  EXPECT_EQ(dynamicBell.type, eq::kHighPass);
  EXPECT_FALSE(dynamicBell.dynamic);
  EXPECT_FALSE(dynamicBell.unmask);
  eq::Band shelf = MakeBand(eq::kBell, 1000, 0, true);
  SetBandType(shelf, eq::kHighShelf);
  EXPECT_TRUE(shelf.dynamic);
  // A type number outside the known ones is ignored and the old type stays.
  SetBandType(shelf, 7);
  EXPECT_EQ(shelf.type, eq::kHighShelf);
}

TEST(LevoraEqBandPanel, SitsUnderTheGraphUnlessItWouldCoverTheBand)
{
  struct Case {
    const char* name;
    eq::Band band;
    float x, y;
  } cases[] = {
      {"20 Hz at the left limit", MakeBand(eq::kBell, 20, 0), 28, 540},
      {"20 kHz at the right limit", MakeBand(eq::kBell, 20000, 0), 660, 540},
      {"centred on 1 kHz", MakeBand(eq::kBell, 632.456f, 0), 344, 540},
      {"deep cut reaches the panel", MakeBand(eq::kBell, 1000, -8), 0, 88},
      {"dynamic depth reaches it", MakeBand(eq::kBell, 1000, 0, true, -7), 0, 88},
      {"same depth, not dynamic", MakeBand(eq::kBell, 1000, 0, false, -7), 0, 540},
      {"just clear: 14 units short", MakeBand(eq::kBell, 1000, -(540 - 14 - 396) / 20.4f + 0.01f), 0, 540},
  };
  for (const Case& c : cases) {
    const Rect r = BandPanelRect(c.band, 15.0f);
    // An x of 0 in the table means that the case checks only the height.
    if (c.x > 0) {
      EXPECT_NEAR(r.x, c.x, 0.01f) << c.name;
    }
    EXPECT_EQ(r.y, c.y) << c.name;
    EXPECT_EQ(r.w, 352.0f);
    EXPECT_EQ(r.h, 164.0f);
  }
  // At +-30 dB the same -8 dB sits higher and leaves the place free.
  EXPECT_EQ(BandPanelRect(MakeBand(eq::kBell, 1000, -8), 30.0f).y, 540.0f);
}

// The small automatic switches lie inside the threshold, attack and release tiles, so they have to
// be tested before the tile around them; a few units beside the switch the tile itself is hit. The
// panel's corners belong to no item and give 0.
TEST(LevoraEqBandPanel, ItemsAreHitInTheirOrder)
{
  const Rect p{100, 200, 352, 164};  // column width 81
  struct Case {
    float x, y;
    int item;
  } cases[] = {
      {100, 200, 0},         {110, 210, kItemOn},        {160, 210, kItemTrack},
      {430, 210, kItemDelete}, {400, 210, kItemListen},  {120, 240, kItemType},
      {200, 240, kItemFrequency}, {280, 277, kItemGain}, {360, 240, kItemQ},
      {114, 284, kItemDynamic}, {276, 282, kItemSource}, {120, 320, kItemRange},
      {200, 320, kItemThreshold}, {240, 340, kItemThresholdAuto}, {321, 340, kItemAttackAuto},
      {320, 332, kItemAttack}, {402, 345, kItemReleaseAuto}, {360, 345, kItemRelease},
      {451, 363, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BandPanelItemAt(p, c.x, c.y), c.item) << c.x << "," << c.y;
}

// Parsing and limiting are separate steps: "5 Hz" parses as 5 and is then raised to 20, and "3k"
// becomes 3000 and is cut to the 2000 ms limit. Text without a number and non-finite values are
// refused before they can reach a band.
TEST(LevoraEqBandPanel, TypedValuesTakeCommasAndKiloAndStayInRange)
{
  struct Case {
    const char* text;
    int field;
    bool parses;
    float want;  // the stored value
  } cases[] = {
      {"1.2k", kItemFrequency, true, 1200},    {"1,2K", kItemFrequency, true, 1200},
      {"30000", kItemFrequency, true, 20000},  {"5 Hz", kItemFrequency, true, 20},
      {"-4,5", kItemGain, true, -4.5f},        {"40", kItemGain, true, 15},
      {"0.01", kItemQ, true, 0.1f},            {"3", kItemRange, true, 0},
      {"-90", kItemThreshold, true, -70},      {"0.1", kItemAttack, true, 0.5f},
      {"3k", kItemRelease, true, 2000},        {"abc", kItemGain, false, 0},
      {"nan", kItemGain, false, 0},            {"", kItemQ, false, 0},
      {"inf", kItemFrequency, false, 0},
  };
  for (const Case& c : cases) {
    double v = 0.0;
    ASSERT_EQ(ParseTypedEqValue(c.text, v), c.parses) << c.text;
    if (!c.parses) continue;
    eq::Band b = MakeBand(eq::kBell, 1000, 0, true);
    ApplyTypedField(b, c.field, v);
    // Lets the field number serve as the index; the four leading zeros stand for numbers below
    // kItemFrequency.
    const float stored[] = {0, 0, 0, 0, b.frequencyHz, b.gainDb, b.q, b.rangeDb, b.thresholdDb, b.attackMs,
                            b.releaseMs};
    EXPECT_NEAR(stored[c.field], c.want, 1e-3) << c.text;
  }
  eq::Band b = MakeBand(eq::kBell, 1000, 0, true);
  ApplyTypedField(b, kItemThreshold, -20);
  ApplyTypedField(b, kItemAttack, 5);
  ApplyTypedField(b, kItemRelease, 80);
  // A typed value is a manual choice, so each of the three fields leaves its automatic mode.
  EXPECT_FALSE(b.autoThreshold || b.autoAttack || b.autoRelease);
  b.frequencyHz = 1234.4f;
  EXPECT_EQ(TypedFieldText(b, kItemFrequency), "1234");
  EXPECT_EQ(TypedFieldText(b, kItemQ), "0.71");
}

// The side-chain menu is built from the tracks in the registry, so this group needs the rig; the
// other tests here work on plain values.
class LevoraEqMenus : public ::testing::Test, public EditorRig {};

TEST_F(LevoraEqMenus, SideChainMenuSkipsTheOwnerAndMasters)
{
  const int bass = Track("Bass", 8);
  const int keys = Track("Keys", 12);
  const int master = Track("Mix", 24);
  MakeMaster(master);
  // -1 stands for the band's own track and comes first, then the other tracks in slot order. The
  // owner is left out because -1 already covers it.
  EXPECT_EQ(SourceMenuSlots(*reg, bass), (std::vector<int32_t>{-1, Own(), keys}));
  EXPECT_EQ(SourceMenuSlots(*reg, Own()), (std::vector<int32_t>{-1, bass, keys}));

  eq::Band b = MakeBand(eq::kBell, 1000, 0, true);
  EXPECT_EQ(SourceTileText(b, ""), "SELBST");
  b.sourceSlot = bass;
  EXPECT_EQ(SourceTileText(b, "Bass"), "Bass");
  b.dynamic = false;
  // The source stays stored while the band is static, but the tile hides it because a static band
  // listens to nothing.
  EXPECT_EQ(SourceTileText(b, "Bass"), "--");
}

// The box is 84 units plus 30 per row, with room for at least one row: 84 + 3 * 30 = 174. Rows
// start at y 88, so the third ends just before 178. Left and top edges belong to the box, right
// and bottom edges do not.
TEST(LevoraUnmaskRows, MenuBoxAndRowHits)
{
  EXPECT_EQ(UnmaskMenuRect(0).h, 114.0f);
  EXPECT_EQ(UnmaskMenuRect(1).h, 114.0f);
  EXPECT_EQ(UnmaskMenuRect(3).h, 174.0f);
  struct Case {
    const char* name;
    float x, y;
    int row;
    bool inBox;
  } cases[] = {
      {"title", 700, 70, -1, true},        {"first row", 636, 88, 0, true},
      {"third row", 975, 177.9f, 2, true}, {"below the rows", 700, 190, -1, true},
      {"right of the box", 976, 100, -1, false}, {"under the box", 700, 228, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnmaskMenuRowAt(3, c.x, c.y), c.row) << c.name;
    EXPECT_EQ(UnmaskMenuRect(3).Contains(c.x, c.y), c.inBox) << c.name;
  }
  // The empty menu still has the height of one row, but a click there must not return a row that
  // does not exist.
  EXPECT_EQ(UnmaskMenuRowAt(0, 700, 90), -1);
}

// Only ticked rows of other tracks are counted, from 1 in list order. The viewed track's own row
// gets 0 even with its flag set, and so does an unticked row.
TEST(LevoraUnmaskRows, TickedRowsNumberInListOrder)
{
  ViewModel vm;
  UnmaskItem self;
  self.isSelf = true;
  self.keyed = true;
  vm.unmaskPartners.push_back(self);
  for (int i = 0; i < 4; ++i) {
    UnmaskItem row;
    row.slot = i + 1;
    row.keyed = i != 2;
    vm.unmaskPartners.push_back(row);
  }
  vm.NumberUnmaskRows();
  const int32_t want[] = {0, 1, 2, 0, 3};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(vm.unmaskPartners[i].keyedIndex, want[i]) << i;
  EXPECT_EQ(vm.keyedPartnerCount, 3);

  // Numbering again has to clear the old number of the unticked row and close the gap, so the rows
  // after it move up by one.
  vm.unmaskPartners[1].keyed = false;
  vm.NumberUnmaskRows();
  const int32_t after[] = {0, 0, 1, 0, 2};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(vm.unmaskPartners[i].keyedIndex, after[i]) << i;
  EXPECT_EQ(vm.keyedPartnerCount, 2);
}

}  // namespace
