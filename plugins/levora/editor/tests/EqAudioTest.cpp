// The UNMASK EQ with audio running: two learned tracks in one process, the first with its editor open offscreen and
// driven by pointer events (EQ preview, UNMASK button and menu, phase-mode list), the tracks rendered block by block
// in turn as a host renders a mix. The clock is the rig's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Controls.h"
#include "EditorView.h"
#include "PhaseModeControl.h"
#include "Rig.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace {

using namespace levora;
using levora::test::kRate;
using levora::test::Rig;
using levora::test::Sine;
using iplug::igraphics::IMouseMod;

// Whole periods in one 512-frame block, so the looped inputs never jump: 5 and 53 periods.
constexpr double kLowHz = 468.75, kHighHz = 4968.75;

std::vector<float> Sum(const std::vector<float>& a, const std::vector<float>& b)
{
  std::vector<float> v(a);
  for (size_t i = 0; i < v.size(); ++i) v[i] += b[i];
  return v;
}

// The level in dB of one tone in the last 0.1 s of a signal.
double ToneDb(const std::vector<float>& v, double hz)
{
  const size_t n = 4800, start = v.size() - n;
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double p = 2.0 * M_PI * hz * double(i) / kRate;
    re += v[start + i] * std::cos(p);
    im -= v[start + i] * std::sin(p);
  }
  return 20.0 * std::log10(2.0 * std::hypot(re, im) / double(n) + 1e-12);
}

class LevoraEqAudioTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    // The piano and the strings share the low tone; the strings also play a high one of their own.
    piano = &rig.Add("Piano", Sine(kLowHz, -20.0, 1.0));
    strings = &rig.Add("Strings", Sum(Sine(kLowHz, -20.0, 1.0), Sine(kHighHz, -20.0, 1.0)));
    rig.interleaved = true;
    rig.Play();
    std::string error;
    window = iplug::window::OffscreenEditor::Open(*piano, error);
    ASSERT_TRUE(window) << error;
    rig.Run(0.5);
  }
  void TearDown() override { window.reset(); }

  iplug::igraphics::IGraphics& G() { return window->Graphics(); }
  Editor& Ed() { return piano->EditorController(); }
  ViewModel& Vm() { return piano->Model(); }
  void Click(float x, float y)
  {
    G().OnMouseDown(x, y, IMouseMod(true));
    G().OnMouseUp(x, y, IMouseMod(true));
  }
  // The shown control of that class placed at (x, y).
  template <typename T>
  T* FindAt(float x, float y)
  {
    for (int i = 0; i < G().NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G().GetControl(i));
          c && !c->IsHidden() && c->layoutRect.x == x && c->layoutRect.y == y)
        return c;
    return nullptr;
  }
  // LEARN ALL on the track page, two seconds of music, LEARN ALL again.
  void LearnBoth()
  {
    Click(144, 202);
    rig.Run(2.0);
    Click(144, 202);
    rig.Run(0.2);
  }
  const std::vector<float>& Out(Levora* plug) { return rig.At(plug == piano ? 0 : 1).output; }
  int32_t SlotOf(Levora* plug) { return plug->Engine().Slot(); }

  Rig rig;
  Levora* piano = nullptr;
  Levora* strings = nullptr;
  std::unique_ptr<iplug::window::OffscreenEditor> window;
};

TEST_F(LevoraEqAudioTest, TickedTrackGivesWayInTheSharedRangeOnlyWhileTheViewedTrackPlays)
{
  LearnBoth();
  const double lowBefore = ToneDb(Out(strings), kLowHz), highBefore = ToneDb(Out(strings), kHighHz);

  Click(190, 312);  // the EQ preview opens the large view
  ASSERT_EQ(Ed().ViewMode(), ui::kEqView);
  EXPECT_EQ(G().Width(), ui::kEqWidth);
  Click(890, 34);  // UNMASK
  ASSERT_TRUE(Ed().unmaskMenuOpen);
  ASSERT_GE(Vm().unmaskPartners.size(), 2u);
  ASSERT_TRUE(Vm().unmaskPartners[0].isSelf);
  ASSERT_EQ(Vm().unmaskPartners[1].slot, SlotOf(strings));
  EXPECT_FALSE(Vm().unmaskPartners[1].keyed);
  ASSERT_TRUE(window->Render());

  Click(700, 133);  // the strings' row
  EXPECT_TRUE(Vm().unmaskPartners[1].keyed);
  EXPECT_EQ(Vm().unmaskPartners[1].keyedIndex, 1);
  EXPECT_EQ(Vm().keyedPartnerCount, 1);
  // The strings' own instance takes the band on its next idle.
  EXPECT_LT(strings->Engine().EqState().BandForSource(SlotOf(piano)), 0);
  rig.Idle();
  const eq::State& taken = strings->Engine().EqState();
  const int b = taken.BandForSource(SlotOf(piano));
  ASSERT_GE(b, 0);
  EXPECT_TRUE(taken.bands[b].dynamic);
  EXPECT_EQ(taken.bands[b].type, eq::kBell);
  EXPECT_GT(taken.bands[b].frequencyHz, 350.0f);
  EXPECT_LT(taken.bands[b].frequencyHz, 700.0f);

  rig.Run(1.5);
  EXPECT_LT(ToneDb(Out(strings), kLowHz), lowBefore - 2.0);
  EXPECT_NEAR(ToneDb(Out(strings), kHighHz), highBefore, 0.5);
  // The piano's view shows the strings' band at work.
  ASSERT_EQ(Vm().keyedBands.size(), 1u);
  EXPECT_LT(Vm().keyedBands[0].liveA, -1.0f);

  // The piano stops: the strings come back.
  rig.At(0).input.assign(4800, 0.0f);
  rig.Run(1.5);
  EXPECT_NEAR(ToneDb(Out(strings), kLowHz), lowBefore, 0.5);

  Click(500, 400);  // beside the menu: it closes
  EXPECT_FALSE(Ed().unmaskMenuOpen);
}

TEST_F(LevoraEqAudioTest, EditOfAnotherInstanceShowsAtOnceAndHoldsBeforeItsOwnerAppliesIt)
{
  Click(57, 64);  // next track: the strings
  ASSERT_EQ(Ed().ViewedSlot(), SlotOf(strings));
  Click(190, 312);
  ASSERT_EQ(Ed().ViewMode(), ui::kEqView);
  ASSERT_EQ(Ed().ViewedSlot(), SlotOf(strings));
  const double highBefore = ToneDb(Out(strings), kHighHz);

  eq::State edit = Vm().eqState;
  edit.bands[0].used = true;
  edit.bands[0].frequencyHz = float(kHighHz);
  edit.bands[0].gainDb = -9.0f;
  edit.bands[0].q = 2.0f;
  Ed().CommitViewedEq(edit);
  EXPECT_FLOAT_EQ(Vm().eqState.bands[0].gainDb, -9.0f);
  EXPECT_FALSE(strings->Engine().EqState().bands[0].used);  // not the owner's yet

  rig.Run(0.5);  // the owner's idle takes it
  EXPECT_FLOAT_EQ(strings->Engine().EqState().bands[0].gainDb, -9.0f);
  EXPECT_NEAR(ToneDb(Out(strings), kHighHz), highBefore - 9.0, 0.5);

  // A second edit, and the owner's own editor changing it once more before 0.6 s have passed: the first editor keeps
  // showing its own edit for the 0.6 s, then the owner's.
  edit.bands[0].gainDb = -6.0f;
  Ed().CommitViewedEq(edit);
  rig.Idle();
  eq::State own = strings->Engine().EqState();
  own.bands[0].gainDb = -3.0f;
  strings->EditorController().CommitViewedEq(own);
  rig.Idle(3);  // 0.3 s
  EXPECT_FLOAT_EQ(Vm().eqState.bands[0].gainDb, -6.0f);
  rig.Idle(4);
  EXPECT_FLOAT_EQ(Vm().eqState.bands[0].gainDb, -3.0f);
}

TEST_F(LevoraEqAudioTest, FreezeTurnsOwnDynamicBandsStaticAtTheirTypicalCut)
{
  eq::State s;
  eq::Band& band = s.bands[0];
  band.used = true;
  band.frequencyHz = float(kLowHz);
  band.q = 2.0f;
  band.dynamic = true;
  band.rangeDb = -6.0f;
  band.autoThreshold = false;
  band.thresholdDb = -40.0f;  // the tone stands far over it: the band cuts its whole range
  Ed().CommitViewedEq(s);
  Click(190, 312);
  ASSERT_EQ(Ed().ViewMode(), ui::kEqView);
  const double toneBefore = ToneDb(Out(piano), kLowHz);
  rig.Run(4.0);
  const double dynamicCut = ToneDb(Out(piano), kLowHz) - toneBefore;
  EXPECT_LT(dynamicCut, -4.0);

  ASSERT_NE(FindAt<ButtonControl>(662, 21), nullptr) << "no FREEZE button in the EQ view";
  Click(689, 34);
  const eq::Band& frozen = piano->Engine().EqState().bands[0];
  EXPECT_FALSE(frozen.dynamic);
  EXPECT_LT(frozen.gainDb, -4.0f);
  EXPECT_GT(frozen.gainDb, -6.01f);
  rig.Run(1.0);
  EXPECT_NEAR(ToneDb(Out(piano), kLowHz) - toneBefore, dynamicCut, 1.0);
}

TEST_F(LevoraEqAudioTest, LinearPhaseTellsTheHostItsLatency)
{
  Click(190, 312);
  ASSERT_EQ(Ed().ViewMode(), ui::kEqView);
  auto* phase = FindAt<PhaseControl>(16, 727);
  ASSERT_NE(phase, nullptr);
  Click(100, 738);
  ASSERT_EQ(phase->Menu().NItems(), 3);
  EXPECT_TRUE(phase->Menu().IsItemChecked(0));
  const int changesBefore = rig.At(0).host.latencyChanges;
  phase->Choose(2);
  EXPECT_EQ(piano->Engine().EqState().mode, 2);
  rig.Run(0.2);
  EXPECT_EQ(piano->GetLatency(), 3072);
  EXPECT_GT(rig.At(0).host.latencyChanges, changesBefore);
  EXPECT_EQ(Vm().bandLiveE, 3072);
  ASSERT_TRUE(window->Render());

  phase->Choose(1);
  rig.Run(0.2);
  EXPECT_EQ(piano->GetLatency(), 31);
  phase->Choose(0);
  rig.Run(0.2);
  EXPECT_EQ(piano->GetLatency(), 0);
}

}  // namespace
