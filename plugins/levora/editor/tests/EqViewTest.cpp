// The large EQ view in an offscreen window, driven by pointer, wheel and key events: adding, selecting, resetting
// and removing points on the graph, the band panel's typed values and menus, another track's keyed band, and what
// is drawn (texts, marker fills, the live response). The clock is the rig's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Draw.h"
#include "EditorView.h"
#include "EqBandPanel.h"
#include "EqControls.h"
#include "EqGraphPicture.h"
#include "Rig.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace {

using namespace levora;
using levora::test::Rig;
using iplug::igraphics::IKeyPress;
using iplug::igraphics::IMouseMod;

const IMouseMod kLeft(true);
const IMouseMod kRight(false, true);
const IMouseMod kCtrl(true, false, false, true);

class LevoraEqViewTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    own = &rig.Add("Lead Vox");
    bass = &rig.Add("Bass");
    rig.Idle();
    std::string error;
    window = iplug::window::OffscreenEditor::Open(*own, error);
    ASSERT_TRUE(window) << error;
    rig.Idle();
    Ed().ShowEqView(true);
    ASSERT_TRUE(window->Render());
    ui::SetTextProbe([this](const std::string& text, float x, float y) { texts.push_back({text, x, y}); });
  }
  void TearDown() override
  {
    ui::SetTextProbe(nullptr);
    window.reset();
  }

  iplug::igraphics::IGraphics& G() { return window->Graphics(); }
  Editor& Ed() { return own->EditorController(); }
  ViewModel& Vm() { return own->Model(); }
  int OwnSlot() { return own->Engine().Slot(); }
  int BassSlot() { return bass->Engine().Slot(); }

  // Draws a frame and keeps the texts drawn in it.
  void Frame()
  {
    texts.clear();
    ASSERT_TRUE(window->Render());
  }
  bool Drawn(const std::string& text) const
  {
    for (const auto& t : texts)
      if (t.text == text) return true;
    return false;
  }
  void SetOwnEq(const eq::State& state)
  {
    own->Engine().SetEqState(state);
    Ed().RefreshStatus(false);
  }
  static eq::Band Bell(float hz, float gain, bool dynamic = false, float range = -3.0f)
  {
    eq::Band b;
    b.used = true;
    b.frequencyHz = hz;
    b.gainDb = gain;
    b.q = 1.0f;
    b.dynamic = dynamic;
    b.rangeDb = range;
    return b;
  }
  ui::EqGraphFrame GraphFrame() { return {ui::kEqGraphRect, ui::EqGraphRangeDb(Vm())}; }
  template <typename T>
  T* Find()
  {
    for (int i = 0; i < G().NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G().GetControl(i)); c && !c->IsHidden()) return c;
    return nullptr;
  }
  // The centre of a panel field as the panel now sits.
  std::pair<float, float> FieldCentre(int field)
  {
    auto* panel = Find<EqBandPanelControl>();
    EXPECT_NE(panel, nullptr);
    const ui::Rect r = ui::BandPanelItemRect(panel ? panel->layoutRect : ui::Rect{}, field);
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void Type(const std::string& text)
  {
    G().OnKeyDown(0, 0, IKeyPress("a", iplug::igraphics::kVK_A, false, true));
    for (char c : text) G().OnKeyDown(0, 0, IKeyPress(std::string(1, c).c_str(), iplug::igraphics::kVK_NONE));
    G().OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_RETURN));
  }
  void ChooseMenuRow(int row)
  {
    for (int i = 0; i <= row; ++i) G().OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_DOWN));
    G().OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_RETURN));
  }

  struct Text {
    std::string text;
    float x, y;
  };
  std::vector<Text> texts;
  Rig rig;
  Levora* own = nullptr;
  Levora* bass = nullptr;
  std::unique_ptr<iplug::window::OffscreenEditor> window;
};

TEST_F(LevoraEqViewTest, OpensAtItsSizeDrawsTheTrackAndShrinksBackToTheTrackPage)
{
  EXPECT_EQ(G().Width(), 1040);
  EXPECT_EQ(G().Height(), 760);
  EXPECT_NE(Find<EqGraphControl>(), nullptr);
  EXPECT_EQ(Find<EqBandPanelControl>(), nullptr);  // nothing selected
  Frame();
  for (const char* text : {"Lead Vox", "AMOUNT", "100 %", "FREEZE", "1k", "+6", "-12"}) EXPECT_TRUE(Drawn(text)) << text;
  // Without bands the live response is a flat bright line at 0 dB across the graph.
  const float zero = GraphFrame().YOf(0.0f);
  for (float x : {120.0f, 520.0f, 900.0f}) {
    const auto px = window->PixelAtUnits(x, zero);
    EXPECT_GT(px[0], 200) << x;
    EXPECT_GT(px[1], 180) << x;
    const auto above = window->PixelAtUnits(x, zero - 12);
    EXPECT_LT(above[0], 90) << x;
  }

  G().OnMouseDown(1001, 34, kLeft);  // shrink
  G().OnMouseUp(1001, 34, kLeft);
  EXPECT_FALSE(Ed().eqViewOpen);
  EXPECT_EQ(G().Width(), 380);
  EXPECT_EQ(G().Height(), 724);
  EXPECT_EQ(Find<EqGraphControl>(), nullptr);
}

TEST_F(LevoraEqViewTest, DoubleClicksAddBandsByPlaceAndRemoveThem)
{
  const ui::EqGraphFrame f = GraphFrame();
  struct Case {
    float hz, gainAbove;  // where the double click lands
    int type;
    float q, gain;
  } cases[] = {
      {25.0f, 3.0f, eq::kHighPass, 0.71f, 0.0f},
      {18000.0f, -4.0f, eq::kLowPass, 0.71f, 0.0f},
      {1000.0f, 6.0f, eq::kBell, 1.0f, 6.0f},
      {200.0f, -15.4f, eq::kBell, 1.0f, -15.0f},  // inside the margin under -15 dB: the gain stops there
  };
  int band = 0;
  for (const Case& c : cases) {
    G().OnMouseDblClick(f.XOf(c.hz), f.YOf(c.gainAbove), kLeft);
    const eq::Band& b = own->Engine().EqState().bands[band];
    ASSERT_TRUE(b.used) << c.hz;
    EXPECT_EQ(b.type, c.type) << c.hz;
    EXPECT_NEAR(b.q, c.q, 1e-6) << c.hz;
    EXPECT_NEAR(b.gainDb, c.gain, 1e-4) << c.hz;
    EXPECT_NEAR(b.frequencyHz, c.hz, c.hz * 0.002) << c.hz;
    EXPECT_EQ(Ed().selectedBand, band) << c.hz;
    ++band;
  }
  EXPECT_NE(Find<EqBandPanelControl>(), nullptr);

  for (float hz : {400.0f, 3000.0f, 6000.0f, 9000.0f}) G().OnMouseDblClick(f.XOf(hz), f.YOf(0), kLeft);
  ASSERT_EQ(own->Engine().EqState().FirstFreeBand(), -1);
  const eq::State full = own->Engine().EqState();
  G().OnMouseDblClick(f.XOf(100.0f), f.YOf(9.0f), kLeft);  // all eight used: nothing
  EXPECT_EQ(std::memcmp(&full, &own->Engine().EqState(), sizeof full), 0);

  // A double click on a point removes it and the panel goes. The -15 dB band has doubled the graph's range.
  ASSERT_EQ(GraphFrame().rangeDb, 30.0f);
  G().OnMouseDblClick(f.XOf(1000.0f), GraphFrame().YOf(6.0f), kLeft);
  EXPECT_FALSE(own->Engine().EqState().bands[2].used);
  EXPECT_EQ(Ed().selectedBand, -1);
  EXPECT_EQ(Find<EqBandPanelControl>(), nullptr);
}

TEST_F(LevoraEqViewTest, PressesOnPointsSelectResetAndSwitchDynamics)
{
  eq::State s;
  s.bands[0] = Bell(1000.0f, -4.0f, true, -9.0f);
  s.bands[1] = Bell(200.0f, 3.0f);
  SetOwnEq(s);
  const ui::EqGraphFrame f = GraphFrame();
  const float x0 = f.XOf(1000.0f), y0 = f.YOf(-4.0f);

  // Hovering shows the bubble; drawn markers are empty until selected, then filled in the track colour.
  G().OnMouseOver(x0, y0, IMouseMod());
  Frame();
  EXPECT_TRUE(Drawn("1.00 kHz   -4.0 dB"));
  auto px = window->PixelAtUnits(x0 + 4, y0 + 4);
  EXPECT_LT(px[0] + px[1] + px[2], 120);
  G().OnMouseDown(x0, y0, kLeft);
  G().OnMouseUp(x0, y0, kLeft);
  EXPECT_EQ(Ed().selectedBand, 0);
  Frame();
  px = window->PixelAtUnits(x0 + 4, y0 + 4);
  const Rgba c = Vm().unmaskRgba;
  EXPECT_NEAR(px[0], c.r, 2);
  EXPECT_NEAR(px[1], c.g, 2);
  EXPECT_NEAR(px[2], c.b, 2);
  EXPECT_TRUE(Drawn("SELBST"));  // a dynamic band without a source keys on its own signal
  EXPECT_TRUE(Drawn("-9.0 dB"));

  struct Case {
    const char* what;
    float dx, dy;
    IMouseMod mod;
    float gain, range;
    bool dynamic;
  } cases[] = {
      {"ctrl on ring", 14.0f, 0.0f, kCtrl, -4.0f, -3.0f, true},
      {"ctrl on point", 0.0f, 0.0f, kCtrl, 0.0f, -3.0f, true},
      {"right on point", 0.0f, 0.0f, kRight, 0.0f, -3.0f, false},
      {"right again", 0.0f, 0.0f, kRight, 0.0f, -3.0f, true},
  };
  for (const Case& k : cases) {
    const float y = GraphFrame().YOf(own->Engine().EqState().bands[0].gainDb);
    G().OnMouseDown(x0 + k.dx, y + k.dy, k.mod);
    G().OnMouseUp(x0 + k.dx, y + k.dy, k.mod);
    const eq::Band& b = own->Engine().EqState().bands[0];
    EXPECT_NEAR(b.gainDb, k.gain, 1e-4) << k.what;
    EXPECT_NEAR(b.rangeDb, k.range, 1e-4) << k.what;
    EXPECT_EQ(b.dynamic, k.dynamic) << k.what;
    EXPECT_EQ(own->Engine().EqState().bands[1].gainDb, 3.0f) << k.what;  // the other point stays
  }

  // The card is where its new point puts it at once, before a frame has been drawn.
  G().OnMouseDown(f.XOf(200.0f), f.YOf(3.0f), kLeft);
  G().OnMouseUp(f.XOf(200.0f), f.YOf(3.0f), kLeft);
  ASSERT_EQ(Ed().selectedBand, 1);
  const ui::Rect gain = ui::BandPanelItemRect(ui::BandPanelRect(own->Engine().EqState().bands[1], 15.0f), ui::kItemGain);
  G().OnMouseWheel(gain.x + 5, gain.y + 5, IMouseMod(), 1.0f);
  EXPECT_NEAR(own->Engine().EqState().bands[1].gainDb, 3.6f, 1e-4);

  // A press beside every point drops the selection and the panel.
  G().OnMouseDown(f.XOf(5000.0f), f.YOf(10.0f), kLeft);
  G().OnMouseUp(f.XOf(5000.0f), f.YOf(10.0f), kLeft);
  EXPECT_EQ(Ed().selectedBand, -1);
  EXPECT_EQ(Find<EqBandPanelControl>(), nullptr);
}

TEST_F(LevoraEqViewTest, DragsAndTheWheelMoveAPointWithinItsLimits)
{
  const IMouseMod kShift(true, false, true);
  struct Case {
    const char* what;
    float dx, dy;  // from the point (or its ring: 14 units right)
    bool onRing;
    IMouseMod mod;
    float hz, gain, range;
  } cases[] = {
      {"up past the top", 0, -1000, false, kLeft, 1000, 15, -9},
      {"left past the edge", -2000, 0, false, kLeft, 20, -4, -9},
      {"one octave right", 100.35f, 0, false, kLeft, 2000, -4, -9},
      {"fine", 0, -100, false, kShift, 1000, -3.3f, -9},
      {"ring up", 0, -10, true, kLeft, 1000, -4, -8},
      {"ring past zero", 0, -200, true, kLeft, 1000, -4, 0},
  };
  for (const Case& c : cases) {
    eq::State s;
    s.bands[0] = Bell(1000.0f, -4.0f, true, -9.0f);
    SetOwnEq(s);
    const ui::EqGraphFrame f = GraphFrame();
    const float x = f.XOf(1000.0f) + (c.onRing ? 14.0f : 0.0f), y = f.YOf(-4.0f);
    G().OnMouseDown(x, y, kLeft);
    // Half the way at a time, as pointer events come.
    G().OnMouseDrag(x + c.dx / 2, y + c.dy / 2, c.dx / 2, c.dy / 2, c.mod);
    G().OnMouseDrag(x + c.dx, y + c.dy, c.dx / 2, c.dy / 2, c.mod);
    G().OnMouseUp(x + c.dx, y + c.dy, kLeft);
    const eq::Band& b = own->Engine().EqState().bands[0];
    EXPECT_NEAR(b.frequencyHz, c.hz, c.hz * 0.003) << c.what;
    EXPECT_NEAR(b.gainDb, c.gain, 1e-4) << c.what;
    EXPECT_NEAR(b.rangeDb, c.range, 1e-4) << c.what;
  }

  // The wheel over a point widens it; over empty space it works on the selected point.
  eq::State s;
  s.bands[0] = Bell(1000.0f, -4.0f);
  SetOwnEq(s);
  const ui::EqGraphFrame f = GraphFrame();
  G().OnMouseWheel(f.XOf(1000.0f), f.YOf(-4.0f), IMouseMod(), 1.0f);
  EXPECT_NEAR(own->Engine().EqState().bands[0].q, std::exp(0.15f), 1e-4);
  Ed().selectedBand = 0;
  G().OnMouseWheel(f.XOf(5000.0f), f.YOf(8.0f), IMouseMod(false, false, true), -1.0f);
  EXPECT_NEAR(own->Engine().EqState().bands[0].q, std::exp(0.11f), 1e-4);
}

TEST_F(LevoraEqViewTest, BandPanelPressesWheelAndAutomaticModes)
{
  eq::State s;
  s.bands[0] = Bell(1000.0f, 2.0f, true, -6.0f);
  SetOwnEq(s);
  Ed().selectedBand = 0;
  Ed().ApplyPanelVisibility();
  const eq::Band& b = own->Engine().EqState().bands[0];
  auto at = [this](int field) {
    Frame();
    return FieldCentre(field);
  };

  auto [gx, gy] = at(ui::kItemGain);
  G().OnMouseWheel(gx, gy, IMouseMod(), 1.0f);
  EXPECT_NEAR(b.gainDb, 2.6f, 1e-4);
  G().OnMouseDown(gx, gy, kCtrl);
  EXPECT_EQ(b.gainDb, 0.0f);

  // Switching automatic attack off keeps what the band uses now.
  auto [ax, ay] = at(ui::kItemAttackAuto);
  G().OnMouseDown(ax, ay, kLeft);
  EXPECT_FALSE(b.autoAttack);
  EXPECT_EQ(b.attackMs, std::round(eq::DefaultAttackMs(1000.0f)));
  G().OnMouseDown(ax, ay, kLeft);
  EXPECT_TRUE(b.autoAttack);

  auto [lx, ly] = at(ui::kItemListen);
  G().OnMouseDown(lx, ly, kLeft);
  EXPECT_EQ(own->Engine().EqState().listenBand, 0);
  G().OnMouseDown(lx, ly, kLeft);
  EXPECT_EQ(own->Engine().EqState().listenBand, -1);

  auto [ox, oy] = at(ui::kItemOn);
  G().OnMouseDown(ox, oy, kLeft);
  EXPECT_FALSE(b.active);

  // A band that is not dynamic neither drags nor types its dynamics fields.
  auto [dx, dy] = at(ui::kItemDynamic);
  G().OnMouseDown(dx, dy, kLeft);
  ASSERT_FALSE(b.dynamic);
  auto [tx, ty] = at(ui::kItemThreshold);
  G().OnMouseDblClick(tx, ty, kLeft);
  EXPECT_FALSE(G().IsInTextEntry());
  G().OnMouseWheel(tx, ty, IMouseMod(), 1.0f);
  EXPECT_TRUE(b.autoThreshold);
  EXPECT_EQ(b.thresholdDb, -40.0f);
}

TEST_F(LevoraEqViewTest, BandPanelTakesTypedValuesAndItsMenusChangeTheBand)
{
  eq::State s;
  s.bands[0] = Bell(1000.0f, 2.0f, true, -6.0f);
  SetOwnEq(s);
  Ed().selectedBand = 0;
  Ed().ApplyPanelVisibility();
  Frame();
  auto* panel = Find<EqBandPanelControl>();
  ASSERT_NE(panel, nullptr);
  ui::Rect expected = ui::BandPanelRect(s.bands[0], 15.0f);
  EXPECT_EQ(panel->layoutRect.x, expected.x);
  EXPECT_EQ(panel->layoutRect.y, expected.y);

  struct Typed {
    int field;
    const char* text;
    float (*read)(const eq::Band&);
    float value;
  } typed[] = {
      {ui::kItemFrequency, "1.2k", [](const eq::Band& b) { return b.frequencyHz; }, 1200.0f},
      {ui::kItemFrequency, "30000", [](const eq::Band& b) { return b.frequencyHz; }, 20000.0f},
      {ui::kItemFrequency, "abc", [](const eq::Band& b) { return b.frequencyHz; }, 20000.0f},
      {ui::kItemFrequency, "2,5k", [](const eq::Band& b) { return b.frequencyHz; }, 2500.0f},
      {ui::kItemGain, "-4,5", [](const eq::Band& b) { return b.gainDb; }, -4.5f},
      {ui::kItemRange, "-40", [](const eq::Band& b) { return b.rangeDb; }, -30.0f},
      {ui::kItemThreshold, "-33", [](const eq::Band& b) { return b.thresholdDb; }, -33.0f},
  };
  for (const Typed& t : typed) {
    Frame();  // the panel follows the band
    const auto [x, y] = FieldCentre(t.field);
    G().OnMouseDblClick(x, y, kLeft);
    ASSERT_TRUE(G().IsInTextEntry()) << t.text;
    Type(t.text);
    EXPECT_FALSE(G().IsInTextEntry()) << t.text;
    EXPECT_NEAR(t.read(own->Engine().EqState().bands[0]), t.value, 1e-3) << t.text;
  }
  EXPECT_FALSE(own->Engine().EqState().bands[0].autoThreshold);  // a typed threshold leaves automatic mode

  // The side-chain menu starts with the track itself and never lists the owner.
  Frame();
  auto [sx, sy] = FieldCentre(ui::kItemSource);
  G().OnMouseDown(sx, sy, kLeft);
  ASSERT_TRUE(G().IsPopupMenuOpen());
  ASSERT_EQ(panel->menuKind, 2);
  std::vector<std::string> items;
  for (int i = 0; i < panel->Menu().NItems(); ++i) items.push_back(panel->Menu().GetItemText(i));
  ASSERT_EQ(items, (std::vector<std::string>{"Selbst (eigenes Signal dieser Spur)", "Bass"}));
  EXPECT_TRUE(panel->Menu().IsItemChecked(0));
  ChooseMenuRow(1);
  EXPECT_EQ(own->Engine().EqState().bands[0].sourceSlot, BassSlot());
  Frame();
  EXPECT_TRUE(Drawn("Bass"));

  // Low Cut from the type menu ends the dynamics.
  auto [tx, ty] = FieldCentre(ui::kItemType);
  G().OnMouseDown(tx, ty, kLeft);
  ASSERT_EQ(panel->menuKind, 1);
  ChooseMenuRow(eq::kHighPass);
  const eq::Band& b = own->Engine().EqState().bands[0];
  EXPECT_EQ(b.type, eq::kHighPass);
  EXPECT_FALSE(b.dynamic);
  Frame();
  EXPECT_TRUE(Drawn("--"));  // no gain, no source

  // Remove: the band goes and so does the panel.
  Frame();
  auto [dx, dy] = FieldCentre(ui::kItemDelete);
  G().OnMouseDown(dx, dy, kLeft);
  EXPECT_FALSE(own->Engine().EqState().bands[0].used);
  EXPECT_EQ(Ed().selectedBand, -1);
  EXPECT_EQ(Find<EqBandPanelControl>(), nullptr);
}

TEST_F(LevoraEqViewTest, TrackMenuMovesThePointToAnotherTrack)
{
  eq::State s;
  s.bands[2] = Bell(700.0f, -3.0f, true, -6.0f);
  SetOwnEq(s);
  Ed().selectedBand = 2;
  Ed().ApplyPanelVisibility();
  Frame();
  auto* panel = Find<EqBandPanelControl>();
  ASSERT_NE(panel, nullptr);
  auto [x, y] = FieldCentre(ui::kItemTrack);
  G().OnMouseDown(x, y, kLeft);
  ASSERT_EQ(panel->menuKind, 3);
  std::vector<std::string> items;
  for (int i = 0; i < panel->Menu().NItems(); ++i) items.push_back(panel->Menu().GetItemText(i));
  ASSERT_EQ(items, (std::vector<std::string>{"Lead Vox  (diese Spur)", "Bass"}));
  EXPECT_TRUE(panel->Menu().IsItemChecked(0));

  ChooseMenuRow(1);
  EXPECT_FALSE(own->Engine().EqState().bands[2].used);
  const eq::State theirs = own->Engine().Reg().ReadEqState(BassSlot());
  const int moved = theirs.BandForSource(OwnSlot());
  ASSERT_GE(moved, 0);  // Bass now gives way while Lead Vox plays
  EXPECT_EQ(theirs.bands[moved].frequencyHz, 700.0f);
  EXPECT_EQ(Ed().selectedBand, eq::kBandCount);  // and the moved point stays selected
}

TEST_F(LevoraEqViewTest, AnotherTracksKeyedBandIsDrawnAndEditedThroughItsTrack)
{
  eq::State theirs;
  theirs.bands[3] = Bell(500.0f, 0.0f, true, -6.0f);
  theirs.bands[3].sourceSlot = OwnSlot();
  theirs.bands[3].unmask = true;
  bass->Engine().SetEqState(theirs);
  Ed().RefreshStatus(false);
  ASSERT_EQ(Vm().keyedBands.size(), 1u);
  const ui::EqGraphFrame f = GraphFrame();
  const float x = f.XOf(500.0f), y = f.YOf(0.0f);
  Frame();
  EXPECT_TRUE(Drawn("4"));  // its band number on the square marker
  EXPECT_TRUE(Drawn("Bass"));  // its name tag

  // Its side-chain menu offers the track itself and the others, never Bass, which owns the band.
  G().OnMouseDown(x, y, kLeft);
  G().OnMouseUp(x, y, kLeft);
  ASSERT_EQ(Ed().selectedBand, eq::kBandCount);
  Frame();
  auto* panel = Find<EqBandPanelControl>();
  ASSERT_NE(panel, nullptr);
  auto [sx, sy] = FieldCentre(ui::kItemSource);
  G().OnMouseDown(sx, sy, kLeft);
  ASSERT_EQ(panel->menuKind, 2);
  std::vector<std::string> items;
  for (int i = 0; i < panel->Menu().NItems(); ++i) items.push_back(panel->Menu().GetItemText(i));
  EXPECT_EQ(items, (std::vector<std::string>{"Selbst (eigenes Signal dieser Spur)", "Lead Vox"}));
  EXPECT_TRUE(panel->Menu().IsItemChecked(1));
  G().OnKeyDown(0, 0, IKeyPress("", iplug::igraphics::kVK_ESCAPE));

  G().OnMouseDown(x, y, kRight);
  EXPECT_EQ(Ed().selectedBand, eq::kBandCount);
  // Waiting in Bass's pending buffer, already shown here; the own EQ is untouched.
  EXPECT_TRUE(bass->Engine().EqState().bands[3].dynamic);
  EXPECT_FALSE(own->Engine().Reg().ReadEqState(BassSlot()).bands[3].dynamic);
  EXPECT_FALSE(Vm().keyedBands[0].state.bands[3].dynamic);
  EXPECT_FALSE(own->Engine().EqState().bands[0].used);
  Frame();
  EXPECT_TRUE(Drawn("ANDERE SPUR"));
  rig.Idle();
  EXPECT_FALSE(bass->Engine().EqState().bands[3].dynamic);
}

}  // namespace

namespace {

using namespace levora;

// The graph's data without a window: the responses as the bands, the amount and the live cut make them, and the
// masking columns only where another track plays as loud as the viewed one.
TEST(LevoraEqGraphPicture, ResponsesFollowAmountRangeAndLiveCut)
{
  ViewModel vm;
  eq::Band b;
  b.used = true;
  b.frequencyHz = 1000.0f;
  b.gainDb = -4.0f;
  b.q = 1.0f;
  b.dynamic = true;
  b.rangeDb = -8.0f;
  vm.eqState.bands[0] = b;
  vm.bandLiveA[0] = -5.0f;
  struct Case {
    const char* what;
    float amount, live;
    float staticDb, limitDb, liveDb;  // at 1 kHz
  } cases[] = {
      {"full amount", 1.0f, -5.0f, -4.0f, -12.0f, -9.0f},
      {"half amount", 0.5f, -5.0f, -2.0f, -6.0f, -6.0f},  // the live cut stops at the scaled range
      {"no cut now", 1.0f, 0.0f, -4.0f, -12.0f, -4.0f},
  };
  for (const Case& c : cases) {
    vm.eqState.amount = c.amount;
    vm.bandLiveA[0] = c.live;
    const ui::EqGraphPicture p = ui::BuildEqGraphPicture(vm, ui::kEqGraphRect, true, -1, -1);
    ASSERT_EQ(p.x.size(), 261u);
    size_t k = 0;
    while (k + 1 < p.x.size() && p.x[k] < p.frame.XOf(1000.0f)) ++k;
    const float tolerance = 0.2f * p.frame.UnitsPerDb();  // the sample next to 1 kHz
    EXPECT_NEAR(p.staticY[k], p.frame.YOf(c.staticDb), tolerance) << c.what;
    ASSERT_TRUE(p.dynamicPresent);
    EXPECT_NEAR(p.limitY[k], p.frame.YOf(c.limitDb), tolerance) << c.what;
    ASSERT_EQ(p.shapes.size(), 1u);
    EXPECT_EQ(p.shapes[0].reducing, c.live < -0.05f) << c.what;
    if (p.shapes[0].reducing) {
      EXPECT_NEAR(p.shapes[0].liveY[k], p.frame.YOf(c.liveDb), tolerance) << c.what;
    }
    const float liveSum = std::min(c.live, 0.0f);
    EXPECT_NEAR(p.liveY[k], p.frame.YOf(c.staticDb + liveSum), tolerance) << c.what;
  }
}

TEST(LevoraEqGraphPicture, MaskingColumnsStandWhereAnotherTrackIsAsLoud)
{
  ViewModel vm;
  SpectrumEntry other;
  other.active = true;
  other.rgba = {230, 160, 40, 255};
  for (size_t i = 0; i < kNumBands; ++i) {
    vm.ownSpectrum[i] = -30.0f;
    other.bands[i] = i >= 10 && i <= 14 ? -31.0f : -100.0f;  // 315 Hz .. 800 Hz
  }
  vm.spectra.push_back(other);
  const ui::EqGraphFrame f{ui::kEqGraphRect, 15.0f};
  auto alphaAt = [&f](const ui::EqGraphPicture& p, float hz) {
    size_t k = 0;
    while (k + 2 < p.x.size() && p.x[k + 1] < f.XOf(hz)) ++k;
    return int(p.maskAlpha[k]);
  };

  vm.ownSpectrumActive = false;
  ui::EqGraphPicture p = ui::BuildEqGraphPicture(vm, ui::kEqGraphRect, true, -1, -1);
  EXPECT_TRUE(p.maskAlpha.empty());  // no own levels: no columns and no own line
  EXPECT_TRUE(p.spectrumY.empty());
  EXPECT_EQ(p.others.size(), 1u);  // but the other track's curve

  vm.ownSpectrumActive = true;
  p = ui::BuildEqGraphPicture(vm, ui::kEqGraphRect, true, -1, -1);
  ASSERT_EQ(p.maskAlpha.size(), 260u);
  EXPECT_GT(alphaAt(p, 500.0f), 60);
  EXPECT_EQ(alphaAt(p, 60.0f), 0);
  EXPECT_EQ(alphaAt(p, 6000.0f), 0);

  vm.spectra[0].active = false;  // a silent track draws nothing and masks nothing
  p = ui::BuildEqGraphPicture(vm, ui::kEqGraphRect, true, -1, -1);
  EXPECT_TRUE(p.others.empty());
  EXPECT_EQ(alphaAt(p, 500.0f), 0);
}

}  // namespace
