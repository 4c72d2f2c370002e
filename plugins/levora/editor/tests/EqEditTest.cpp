// EQ edits from the editor: the own EQ through the engine, another instance's through its pending buffer with the
// edited copy held on screen, UNMASK ticks and moving a point between tracks.
#include <gtest/gtest.h>

#include "EditorRig.h"

namespace {

using namespace levora;
using levora::test::EditorRig;
using levora::test::gEditorNow;

// The other fields keep the defaults of eq::Band, so a test that needs a dynamic, unmasking or
// keyed band sets dynamic, unmask and sourceSlot itself.
eq::Band Bell(float hz, float gain)
{
  eq::Band b;
  b.used = true;
  b.frequencyHz = hz;
  b.gainDb = gain;
  return b;
}

// gtest builds a new fixture, rig included, for each test. gEditorNow is a global outside it, so
// the tests only step it or compare with its current value.
class LevoraEqEditTest : public ::testing::Test, public EditorRig {};

TEST_F(LevoraEqEditTest, OwnEditGoesThroughTheEngineClamped)
{
  Refresh();
  eq::State s;
  s.bands[0] = Bell(1000, 40.0f);
  editor->CommitViewedEq(s);
  // An own edit has no other instance to wait for: with no tick in between, the 40 dB already read
  // as 15 dB in the engine, the view and the registry.
  EXPECT_FLOAT_EQ(engine->EqState().bands[0].gainDb, 15.0f);
  EXPECT_FLOAT_EQ(vm.eqState.bands[0].gainDb, 15.0f);
  EXPECT_FLOAT_EQ(reg->ReadEqState(Own()).bands[0].gainDb, 15.0f);
}

TEST_F(LevoraEqEditTest, OtherInstanceEditShowsAtOnceAndHoldsUntilItsOwnerTookIt)
{
  const int bass = Track("Bass", 8);
  editor->ViewSlot(bass);
  editor->Tick(false);
  eq::State s;
  s.bands[2] = Bell(200, -4.0f);
  editor->CommitViewedEq(s);
  EXPECT_FLOAT_EQ(vm.eqState.bands[2].gainDb, -4.0f);
  eq::State taken;
  // The test plays the owner here, which would collect the edit from the pending buffer by itself.
  ASSERT_TRUE(reg->TakePendingEq(bass, taken));
  EXPECT_FLOAT_EQ(taken.bands[2].gainDb, -4.0f);
  EXPECT_FLOAT_EQ(engine->EqState().bands[2].gainDb, 0.0f);  // not ours

  // The owner has not published it yet: its older state stays hidden for 0.6 s.
  reg->CommitEqState(bass, eq::State{});
  // 0.5 s after the edit is still inside the hold, so this tick must not replace the edit with the
  // empty state just published.
  gEditorNow += 0.5;
  editor->Tick(false);
  EXPECT_TRUE(vm.eqState.bands[2].used);
  EXPECT_FLOAT_EQ(vm.eqState.bands[2].gainDb, -4.0f);
  // 0.5 + 0.2 = 0.7 s is past the hold, so the view now follows the registry and the band
  // disappears.
  gEditorNow += 0.2;
  editor->Tick(false);
  EXPECT_FALSE(vm.eqState.bands[2].used);
}

TEST_F(LevoraEqEditTest, KeyedPointOfAnotherTrackIsAppliedToThatTrack)
{
  const int bass = Track("Bass", 8);
  eq::State bassEq;
  bassEq.bands[5] = Bell(300, 0.0f);
  bassEq.bands[5].dynamic = true;
  bassEq.bands[5].unmask = true;
  // With the viewed track as its source, the bass's band turns up in vm.keyedBands on the next
  // tick.
  bassEq.bands[5].sourceSlot = Own();
  reg->CommitEqState(bass, bassEq);
  editor->Tick(false);
  ASSERT_EQ(vm.keyedBands.size(), 1u);
  eq::State edited = vm.keyedBands[0].state;
  edited.bands[5].rangeDb = -9.0f;
  // Points 0 to 7 are the viewed track's own bands; from 8 on they index vm.keyedBands, so 8 is
  // its first entry, whatever band number that entry has on its track.
  editor->ApplyPointState(8, edited);
  EXPECT_FLOAT_EQ(reg->ReadEqState(bass).bands[5].rangeDb, -9.0f);
  EXPECT_FLOAT_EQ(vm.keyedBands[0].state.bands[5].rangeDb, -9.0f);
  EXPECT_FALSE(engine->EqState().bands[5].used);
}

TEST_F(LevoraEqEditTest, MovingAPointToAFullTrackOnlyShowsANotice)
{
  const int keys = Track("Keys", 12);
  eq::State full;
  for (eq::Band& b : full.bands) b = Bell(2000, 1.0f);
  reg->CommitEqState(keys, full);
  eq::State own;
  own.bands[1] = Bell(800, -2.0f);
  editor->CommitViewedEq(own);
  // With no free band on the target the move must stop before it changes either side: the point
  // stays in the own EQ and nothing is left pending for the other track.
  editor->MoveBandToTrack(1, keys);
  EXPECT_TRUE(editor->notice.visible);
  EXPECT_EQ(editor->notice.text, "Diese Spur hat schon acht EQ-Punkte.");
  EXPECT_EQ(editor->notice.expiresAt, gEditorNow + 5.0);
  EXPECT_TRUE(engine->EqState().bands[1].used);
  eq::State pending;
  EXPECT_FALSE(reg->TakePendingEq(keys, pending));
}

TEST_F(LevoraEqEditTest, MovedPointIsKeyedByTheViewedTrackAndSelected)
{
  const int keys = Track("Keys", 12);
  eq::State keysEq;
  keysEq.bands[0] = Bell(100, 1.0f);
  reg->CommitEqState(keys, keysEq);
  eq::State own;
  own.bands[3] = Bell(800, -2.0f);
  own.bands[3].dynamic = true;
  editor->CommitViewedEq(own);
  editor->MoveBandToTrack(3, keys);

  EXPECT_FALSE(engine->EqState().bands[3].used);
  const eq::State moved = reg->ReadEqState(keys);
  // Band 0 is taken on the target, so the point lands in the first free one, 1, and not in its old
  // number 3.
  const eq::Band& b = moved.bands[1];
  EXPECT_TRUE(b.used && b.dynamic && b.unmask);
  EXPECT_EQ(b.sourceSlot, Own());
  EXPECT_FLOAT_EQ(b.frequencyHz, 800.0f);
  // The selection follows the point into the keyed range. Below 8 the subtraction in the next line
  // would wrap to a huge index, hence the assert.
  ASSERT_GE(editor->selectedBand, 8);
  const KeyedBand& entry = vm.keyedBands[size_t(editor->selectedBand - 8)];
  EXPECT_EQ(entry.slot, keys);
  EXPECT_EQ(entry.band, 1);

  // And back: the band returns to the viewed track keyed by the track it came from.
  editor->MoveBandToTrack(editor->selectedBand, Own());
  // The own EQ was empty after the first move, so the point comes back as band 0 although it
  // started as band 3.
  EXPECT_EQ(editor->selectedBand, 0);
  EXPECT_TRUE(engine->EqState().bands[0].used);
  EXPECT_EQ(engine->EqState().bands[0].sourceSlot, keys);
  EXPECT_FALSE(reg->ReadEqState(keys).bands[1].used);
}

TEST_F(LevoraEqEditTest, UnmaskTickGivesTheOtherTrackAKeyedBellAndDropsTheReverseBand)
{
  const int pad = Track("Pad", 14);
  eq::State own;
  own.bands[0] = Bell(500, 0.0f);
  own.bands[0].dynamic = own.bands[0].unmask = true;
  own.bands[0].sourceSlot = pad;  // the pad used to duck this track
  editor->CommitViewedEq(own);

  ui::UnmaskItem row;
  row.slot = pad;
  row.lowHz = 315.0f / 1.1225f;  // shared bands 10 to 14
  row.highHz = 800.0f * 1.1225f;
  editor->ToggleUnmaskItem(row);
  const eq::State padEq = reg->ReadEqState(pad);
  const int b = padEq.BandForSource(Own());
  ASSERT_GE(b, 0);
  EXPECT_EQ(padEq.bands[b].type, eq::kBell);
  EXPECT_TRUE(padEq.bands[b].dynamic);
  // The expected centre is the geometric middle of the shared range: 280.6 to 898 Hz gives about
  // 502 Hz. The arithmetic middle, 589 Hz, would fail.
  EXPECT_NEAR(padEq.bands[b].frequencyHz, 500.0f, 10.0f);
  // Two tracks must not duck each other over the same tick, so the own band keyed by the pad goes
  // away.
  EXPECT_FALSE(engine->EqState().bands[0].used);

  editor->ToggleUnmaskItem(row);
  EXPECT_LT(reg->ReadEqState(pad).BandForSource(Own()), 0);

  ui::UnmaskItem self;
  self.slot = Own();
  self.isSelf = true;
  editor->ToggleUnmaskItem(self);
  EXPECT_LT(reg->ReadEqState(pad).BandForSource(Own()), 0);
}

TEST_F(LevoraEqEditTest, FreezeTurnsOwnDynamicBandsStaticAtTheirTypicalCut)
{
  eq::State s;
  s.amount = 0.5f;
  s.bands[0] = Bell(500, 2.0f);
  s.bands[0].dynamic = s.bands[0].unmask = true;
  s.bands[1] = Bell(3000, 1.0f);  // static: stays as it is
  s.bands[2] = Bell(100, -12.0f);
  s.bands[2].dynamic = true;
  editor->CommitViewedEq(s);
  // Set by hand, as this test runs no audio that would measure the average change.
  reg->slots[Own()].eqAverageChangeDb[0] = -3.0f;
  reg->slots[Own()].eqAverageChangeDb[1] = -5.0f;
  reg->slots[Own()].eqAverageChangeDb[2] = -4.0f;

  const int bass = Track("Bass", 8);
  editor->ViewSlot(bass);
  // Freezing concerns only the viewed track's own EQ when that track is this instance; with the
  // bass in view the own bands stay dynamic.
  editor->FreezeEq();
  EXPECT_TRUE(engine->EqState().bands[0].dynamic);

  editor->ViewSlot(Own());
  editor->FreezeEq();
  const eq::State& f = engine->EqState();
  // The average change is divided by the amount before it is added to the gain: 2 + (-3 / 0.5) =
  // -4 dB.
  EXPECT_FLOAT_EQ(f.bands[0].gainDb, -4.0f);
  EXPECT_FALSE(f.bands[0].dynamic || f.bands[0].unmask);
  EXPECT_FLOAT_EQ(f.bands[1].gainDb, 1.0f);
  // -12 + (-4 / 0.5) = -20 dB, which the gain limit raises to -15.
  EXPECT_FLOAT_EQ(f.bands[2].gainDb, -15.0f);
  EXPECT_FALSE(f.bands[2].dynamic);
  // Own edits take effect at once, so no hold may be left running.
  EXPECT_EQ(editor->eqEditHoldUntil, 0.0);
  EXPECT_FLOAT_EQ(vm.eqState.bands[0].gainDb, -4.0f);
}

}  // namespace
