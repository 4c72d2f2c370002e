// The panel model against a fake host: hit testing, clicks, knob gestures, wheel, text entry prompts and tooltips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Panel.h"
#include "ParamTable.h"

namespace vrenn::ui {
namespace {

class FakeHost : public PanelHost {
public:
  FakeHost()
  {
    for (int i = 0; i < kNumParams; ++i) values[size_t(i)] = kParamTable[size_t(i)].defaultValue;
  }
  double GetParamValue(int index) override { return values[size_t(index)]; }
  void BeginEdit(int index) override { log.push_back("begin " + std::to_string(index)); }
  // Keeps the value as the kit's parameters do: clamped to the range and snapped to the step.
  void SetParamValue(int index, double value) override
  {
    const ParamSpec& spec = kParamTable[size_t(index)];
    const double snapped = spec.minimum + std::round((value - spec.minimum) / spec.step) * spec.step;
    values[size_t(index)] = std::clamp(snapped, spec.minimum, spec.maximum);
    log.push_back("set " + std::to_string(index));
  }
  void EndEdit(int index) override { log.push_back("end " + std::to_string(index)); }
  void PromptValueEntry(int index, const PanelRect& rect, const char* text) override
  {
    promptParam = index;
    promptRect = rect;
    promptText = text;
  }
  Meter GetMeter() override { return {}; }
  uint32_t CopyScope(float*, uint32_t) override { return 0; }

  std::array<double, kNumParams> values{};
  std::vector<std::string> log;
  int promptParam = -1;
  PanelRect promptRect{};
  std::string promptText;
};

class OrbestinPanel : public ::testing::Test {
protected:
  // Centre of the first item bound to param (of the given kind).
  std::pair<float, float> Centre(int param, PanelItemKind kind, int nth = 0) const
  {
    for (const PanelItem& item : panel.Items()) {
      if (item.param == param && item.kind == kind && nth-- == 0) return {item.x + item.w / 2, item.y + item.h / 2};
    }
    ADD_FAILURE() << "no item for " << param;
    return {0.f, 0.f};
  }
  void Click(float x, float y, bool alt = false)
  {
    panel.OnMouseDown(x, y, false, alt);
    panel.OnMouseUp();
  }

  FakeHost host;
  Panel panel{&host};
};

TEST_F(OrbestinPanel, ItemsAndHitTest)
{
  ASSERT_EQ(panel.Items().size(), 32u);
  EXPECT_EQ(panel.HelpRegions().size(), 3u);
  // Half-open rectangles: the mid gain knob spans 186 .. 242 and 150 .. 216.
  EXPECT_EQ(panel.HitTest(186, 150), 0);
  EXPECT_EQ(panel.HitTest(241.9f, 215.9f), 0);
  EXPECT_EQ(panel.HitTest(242, 150), -1);
  EXPECT_EQ(panel.HitTest(5, 5), -1);
  // Mid and side mute and solo sit in their sections and in the top grid, bound to the same parameters.
  int muteMid = 0, soloSide = 0;
  for (const PanelItem& item : panel.Items()) {
    muteMid += item.param == kMuteMid;
    soloSide += item.param == kSoloSide;
  }
  EXPECT_EQ(muteMid, 2);
  EXPECT_EQ(soloSide, 2);
}

TEST_F(OrbestinPanel, RoutingRowsSetInputAndOutputFormat)
{
  host.values[kRouting] = 1;  // encode
  Click(104 + 54, 48 + 10);   // right half of IN
  EXPECT_EQ(host.values[kRouting], 3);
  Click(104 + 10, 78 + 10);   // left half of OUT
  EXPECT_EQ(host.values[kRouting], 2);
  Click(104 + 10, 48 + 10);   // left half of IN
  EXPECT_EQ(host.values[kRouting], 0);
  EXPECT_EQ(panel.PressedItem(), -1);
}

TEST_F(OrbestinPanel, TogglesAreOneShotEditsAndLockedByRouting)
{
  const auto [mx, my] = Centre(kMuteLeft, PanelItemKind::Toggle);
  Click(mx, my);
  EXPECT_EQ(host.values[kMuteLeft], 1.0);
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 20", "set 20", "end 20"}));
  Click(mx, my);
  EXPECT_EQ(host.values[kMuteLeft], 0.0);

  host.values[kRouting] = 1;  // output M/S: left/right mutes and solos are locked
  host.log.clear();
  for (const int p : {kMuteLeft, kMuteRight, kSoloLeft, kSoloRight}) {
    const auto [x, y] = Centre(p, PanelItemKind::Toggle);
    Click(x, y);
    EXPECT_EQ(host.values[size_t(p)], 0.0) << p;
  }
  EXPECT_TRUE(host.log.empty());
  EXPECT_FALSE(panel.IsLockedByRouting(kInvertLeft));

  host.values[kRouting] = 2;  // input M/S locks the input polarity toggles only
  EXPECT_TRUE(panel.IsLockedByRouting(kInvertLeft));
  EXPECT_TRUE(panel.IsLockedByRouting(kInvertRight));
  EXPECT_FALSE(panel.IsLockedByRouting(kMuteLeft));
  EXPECT_FALSE(panel.IsLockedByRouting(kInvertMid));
}

TEST_F(OrbestinPanel, AltClickAndDoubleClickResetAKnob)
{
  host.values[kWidth] = 150;
  const auto [x, y] = Centre(kWidth, PanelItemKind::Knob);
  Click(x, y, true);
  EXPECT_EQ(host.values[kWidth], 100.0);
  host.values[kMonoBass] = 250;
  const auto [bx, by] = Centre(kMonoBass, PanelItemKind::Knob);
  panel.OnMouseDblClick(bx, by);
  EXPECT_EQ(host.values[kMonoBass], 0.0);
  // Elsewhere a double click does nothing.
  host.log.clear();
  const auto [tx, ty] = Centre(kMono, PanelItemKind::Button);
  panel.OnMouseDblClick(tx, ty);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(OrbestinPanel, AClickOnTheValueStripOpensTheTextEntry)
{
  host.values[kMidGain] = -3.0;
  panel.OnMouseDown(200, 150 + 66 - 5, false, false);  // mid gain value strip
  panel.OnMouseDrag(201, 150 + 66 - 4, false);          // inside the dead zone
  panel.OnMouseUp();
  EXPECT_EQ(host.promptParam, kMidGain);
  EXPECT_EQ(host.promptText, "-3.0 dB");
  EXPECT_FLOAT_EQ(host.promptRect.x, 180);
  EXPECT_FLOAT_EQ(host.promptRect.y, 202);
  EXPECT_FLOAT_EQ(host.promptRect.w, 68);
  EXPECT_FLOAT_EQ(host.promptRect.h, 16);
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 1", "end 1"}));

  // The dial itself only opens and closes the gesture.
  host.promptParam = -1;
  host.log.clear();
  Click(214, 170);
  EXPECT_EQ(host.promptParam, -1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 1", "end 1"}));

  // Balance shows its M/S letters while the output is M/S.
  host.values[kRouting] = 3;
  host.values[kBalance] = 20;
  Click(552, 198 + 66 - 5);
  EXPECT_EQ(host.promptText, "S20");
}

TEST_F(OrbestinPanel, DraggingCoversTheRangeIn180Units)
{
  const auto [x, y] = Centre(kSidePan, PanelItemKind::Knob);
  panel.OnMouseDown(x, y, false, false);
  panel.OnMouseDrag(x + 3, y, false);   // leaves the dead zone: the reference point moves here
  panel.OnMouseDrag(x + 93, y, false);  // 90 units right
  EXPECT_DOUBLE_EQ(host.values[kSidePan], 100.0);
  panel.OnMouseDrag(x + 3, y + 45, false);  // down lowers the value
  EXPECT_DOUBLE_EQ(host.values[kSidePan], -50.0);
  panel.OnMouseUp();
  EXPECT_EQ(host.promptParam, -1);  // a drag never opens the entry

  // With Shift, 90 units in small steps move a twentieth of the range.
  host.values[kSidePan] = 0;
  panel.OnMouseDown(x, y, true, false);
  panel.OnMouseDrag(x + 3, y, true);
  for (int i = 1; i <= 9; ++i) panel.OnMouseDrag(x + 3 + 10.f * float(i), y, true);
  panel.OnMouseUp();
  EXPECT_NEAR(host.values[kSidePan], 10.0, 1e-9);
}

TEST_F(OrbestinPanel, WheelStepsAndClamps)
{
  host.values[kMidGain] = 23.8;
  const auto [gx, gy] = Centre(kMidGain, PanelItemKind::Knob);
  panel.OnMouseWheel(gx, gy, 1, false);
  EXPECT_DOUBLE_EQ(host.values[kMidGain], 24.0);

  const auto [ix, iy] = Centre(kInputGain, PanelItemKind::Knob);
  panel.OnMouseWheel(ix, iy, 1, false);
  EXPECT_NEAR(host.values[kInputGain], 0.2, 1e-12);
  const auto [ox, oy] = Centre(kOutput, PanelItemKind::Knob);
  panel.OnMouseWheel(ox, oy, -1, true);
  EXPECT_NEAR(host.values[kOutput], -0.1, 1e-12);
  const auto [wx, wy] = Centre(kWidth, PanelItemKind::Knob);
  panel.OnMouseWheel(wx, wy, 1, false);
  EXPECT_DOUBLE_EQ(host.values[kWidth], 102.0);

  host.log.clear();
  const auto [tx, ty] = Centre(kMono, PanelItemKind::Button);
  panel.OnMouseWheel(tx, ty, 1, false);
  EXPECT_TRUE(host.log.empty());

  // A fine notch smaller than the parameter's step still moves the knob by one step.
  panel.OnMouseWheel(wx, wy, 1, true);
  EXPECT_DOUBLE_EQ(host.values[kWidth], 103.0);
  panel.OnMouseWheel(ix, iy, -1, true);
  EXPECT_NEAR(host.values[kInputGain], 0.1, 1e-12);
}

TEST_F(OrbestinPanel, SlowFineDragAccumulatesMovesSmallerThanAStep)
{
  // With Shift, one unit of travel on mid gain is 48 / 180 / 10 dB, far below its 0.1 dB step.
  const auto [x, y] = Centre(kMidGain, PanelItemKind::Knob);
  panel.OnMouseDown(x, y, true, false);
  panel.OnMouseDrag(x + 3, y, true);
  for (int i = 1; i <= 90; ++i) panel.OnMouseDrag(x + 3 + float(i), y, true);
  panel.OnMouseUp();
  EXPECT_NEAR(host.values[kMidGain], 2.4, 1e-9);
}

TEST_F(OrbestinPanel, TooltipTiming)
{
  const auto [x, y] = Centre(kWidth, PanelItemKind::Knob);
  panel.OnMouseOver(x, y, 10.0);
  EXPECT_FALSE(panel.HelpWanted(10.59));
  panel.OnMouseOver(x + 5, y, 10.3);  // moving within the item keeps the delay running
  EXPECT_TRUE(panel.HelpWanted(10.61));
  const auto help = panel.ChooseHelp(10.61);
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->text, "Stereo width: 0 % mono, 100 % unchanged, 200 % twice the side.");
  EXPECT_TRUE(help->knobHint);

  // A press hides it until the pointer moves to another target and back.
  Click(x, y);
  EXPECT_FALSE(panel.HelpWanted(20.0));
  panel.OnMouseOver(x + 1, y, 21.0);
  EXPECT_FALSE(panel.HelpWanted(22.0));
  panel.OnMouseOver(30, 200, 22.0);  // vectorscope help region
  EXPECT_EQ(panel.HoverRegion(), 0);
  panel.OnMouseOver(x, y, 23.0);
  EXPECT_TRUE(panel.HelpWanted(23.6));

  panel.OnMouseOut();
  EXPECT_FALSE(panel.HelpWanted(30.0));
}

TEST_F(OrbestinPanel, HelpTextsFollowTheRouting)
{
  host.values[kRouting] = 1;
  const auto [x, y] = Centre(kSoloLeft, PanelItemKind::Toggle);
  panel.OnMouseOver(x, y, 0.0);
  EXPECT_EQ(panel.ChooseHelp(1.0)->text, "Solo left: not available while the output is M/S.");
  EXPECT_FALSE(panel.ChooseHelp(1.0)->knobHint);
  host.values[kRouting] = 0;
  EXPECT_EQ(panel.ChooseHelp(1.0)->text, "Solo the left output channel.");

  const auto [ox, oy] = Centre(kRouting, PanelItemKind::Routing, 1);
  panel.OnMouseOver(ox, oy, 2.0);
  EXPECT_EQ(panel.ChooseHelp(3.0)->text,
            "Output format: L/R stereo, or M/S with mid on channel 1 and side on channel 2.");
  panel.OnMouseOver(20, 310, 4.0);
  EXPECT_EQ(panel.ChooseHelp(5.0)->text, "Level difference between the left and right output channels.");
}

}  // namespace
}  // namespace vrenn::ui
