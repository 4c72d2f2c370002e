// The editor driven with pointer and key events on an offscreen window: value boxes, selectors, toggles, presets,
// the link-mode re-layout and the scale limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DelayControl.h"
#include "PresetControl.h"
#include "Stiltor.h"
#include "StiltorEditor.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace kelvara {
namespace {

using namespace iplug;
using namespace iplug::igraphics;

// Writes down the edit calls in order with their parameter index, so a test can check that each
// edit is begun, performed and ended. The value is dropped; tests read it from the plugin instead.
class RecordingHost : public IHostBridge {
public:
  void BeginEdit(int idx) override { log.push_back("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double) override { log.push_back("perform " + std::to_string(idx)); }
  void EndEdit(int idx) override { log.push_back("end " + std::to_string(idx)); }
  void LatencyChanged() override {}
  std::vector<std::string> log;
};

const IMouseMod kLeftButton(true);
// The flags are left, right, shift, control and alt, so both of these also hold the left button
// down.
const IMouseMod kShift(true, false, true);
const IMouseMod kAlt(true, false, false, false, true);

class StiltorEditorTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    OpenAt(48000.0);
  }

  // Builds a new plugin and editor at the given rate. Tests call it again to change the rate,
  // which drops all parameter values set before.
  void OpenAt(double sampleRate)
  {
    // The editor was opened on the current plugin, so it has to go before the next line replaces
    // that plugin.
    editor.reset();
    plugin = std::make_unique<Stiltor>(InstanceInfo{});
    plugin->SetHostBridge(&host);
    plugin->SetSampleRateAndBlockSize(sampleRate, 512);
    plugin->OnReset();
    std::string error;
    editor = window::OffscreenEditor::Open(*plugin, error);
    ASSERT_TRUE(editor) << error;
  }

  IGraphics& G() { return editor->Graphics(); }
  DelayControl& Box(int tag) { return *dynamic_cast<DelayControl*>(G().GetControlWithTag(tag)); }
  // Finds the preset control as the last one attached, since it is looked up by position and not
  // by tag. A control attached after it would break this.
  PresetControl& Presets() { return *dynamic_cast<PresetControl*>(G().GetControl(G().NControls() - 1)); }
  double Value(int param) { return plugin->GetParam(param)->Value(); }

  // Press and release fall on the same point with no drag between, which the delay box tells apart
  // from dragging.
  void Click(float x, float y, const IMouseMod& mod = kLeftButton)
  {
    G().OnMouseDown(x, y, mod);
    G().OnMouseUp(x, y, mod);
  }
  // Points inside the boxes as laid out: the minus and plus squares and the middle.
  void ClickMinus(int tag, const IMouseMod& mod = kLeftButton) { Click(Box(tag).Box().L + 5, MidY(tag), mod); }
  void ClickPlus(int tag, const IMouseMod& mod = kLeftButton) { Click(Box(tag).Box().R - 5, MidY(tag), mod); }
  void ClickMiddle(int tag) { Click(Box(tag).Box().MW(), MidY(tag)); }
  float MidY(int tag) { return Box(tag).Box().MH(); }
  // Sends the text one key at a time and ends with Return, which completes the entry. Letters are
  // mapped to their key codes from kVK_A on; other characters use their own code.
  void Type(const std::string& text)
  {
    for (char c : text) {
      const char utf8[2] = {c, 0};
      G().OnKeyDown(0, 0, IKeyPress(utf8, c >= 'a' && c <= 'z' ? kVK_A + (c - 'a') : int(c)));
    }
    G().OnKeyDown(0, 0, IKeyPress("", kVK_RETURN));
  }
  // Sets the parameter and then passes the value on to the controls, as a change from the plugin's
  // side would. The value is a plain one, 72 for 72 samples; the false says it is not normalized.
  void SetParam(int param, double value)
  {
    plugin->GetParam(param)->Set(value);
    plugin->SendParameterValueFromDelegate(param, value, false);
  }

  // Members are destroyed in reverse order: the editor first, then the plugin it shows, and last
  // the host the plugin points to. Keep them in this order.
  RecordingHost host;
  std::unique_ptr<Stiltor> plugin;
  std::unique_ptr<window::OffscreenEditor> editor;
};

TEST_F(StiltorEditorTest, FooterShowsRateAndLatency)
{
  EXPECT_EQ(FooterText(44100.0), "44.1 kHz  |  LATENCY 441 SMP");
  EXPECT_EQ(FooterText(96000.0), "96.0 kHz  |  LATENCY 960 SMP");
  OpenAt(44100.0);
  ASSERT_TRUE(editor->Render());
  EXPECT_EQ(editor->Width(), 500);
  EXPECT_EQ(editor->Height(), 366);
  // The footer's letters light up pixels well above the card's dark grey.
  int lit = 0;
  // The strip is 166 by 12 pixels and more than 40 bright ones are enough, so the check doesn't
  // hang on the exact shape of the letters.
  for (int y = 329; y < 341; ++y)
    for (int x = 34; x < 200; ++x) lit += editor->PixelAt(x, y)[0] > 90 ? 1 : 0;
  EXPECT_GT(lit, 40);
}

TEST_F(StiltorEditorTest, LinkedModeShowsOneTallBox)
{
  DelayControl& left = Box(kTagLeftDelay);
  // MakeXYWH takes a width and height, the IRECT constructor takes edges: 52 + 352 = 404 and 184 +
  // 40 = 224. The control thus shares three sides with its box and starts 18 higher.
  EXPECT_EQ(left.Box(), IRECT::MakeXYWH(52, 184, 352, 40));
  EXPECT_EQ(left.GetRECT(), IRECT(52, 166, 404, 224));  // the label row above the box
  EXPECT_TRUE(Box(kTagRightDelay).IsHidden());
  EXPECT_TRUE(G().GetControlWithTag(kTagInvertRight)->IsHidden());
  EXPECT_EQ(G().GetControlWithTag(kTagInvertLeft)->GetRECT(), IRECT(412, 184, 448, 224));
  EXPECT_EQ(DelayLabel(plugin->GetLinkMode(), false), std::string("TRACK DELAY"));
}

TEST_F(StiltorEditorTest, ModeSelectorReLaysOutTheBoxes)
{
  Click(252, 97);  // "M / S"
  EXPECT_EQ(Value(kMidSide), 1.0);
  EXPECT_EQ(Value(kLinkLR), 0.0);
  EXPECT_EQ(plugin->GetLinkMode(), kModeMidSide);
  // Two boxes of 34 replace the single one of 40, and the polarity toggle takes on the top and
  // height of its box.
  EXPECT_EQ(Box(kTagLeftDelay).Box(), IRECT::MakeXYWH(52, 152, 352, 34));
  // The right box was hidden while linked and has to come back when the link is released.
  EXPECT_FALSE(Box(kTagRightDelay).IsHidden());
  EXPECT_EQ(Box(kTagRightDelay).Box(), IRECT::MakeXYWH(52, 210, 352, 34));
  EXPECT_EQ(G().GetControlWithTag(kTagInvertLeft)->GetRECT(), IRECT(412, 152, 448, 186));
  EXPECT_EQ(DelayLabel(kModeMidSide, false), std::string("MID"));
  EXPECT_EQ(DelayLabel(kModeMidSide, true), std::string("SIDE"));
  // Each parameter is one whole host edit, "Mid/Side" first.
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 7", "perform 7", "end 7", "begin 3", "perform 3", "end 3"}));

  Click(150, 97);  // "L / R"
  EXPECT_EQ(plugin->GetLinkMode(), kModeLeftRight);
  Click(60, 97);  // "TRACK"
  EXPECT_EQ(plugin->GetLinkMode(), kModeLinked);
  // Going back to linked mode must restore the first layout exactly, not just hide the second box.
  EXPECT_TRUE(Box(kTagRightDelay).IsHidden());
  EXPECT_EQ(Box(kTagLeftDelay).Box(), IRECT::MakeXYWH(52, 184, 352, 40));
  EXPECT_TRUE(editor->Render());
}

TEST_F(StiltorEditorTest, LinkChangeFromTheHostReLaysOutOnIdle)
{
  // Set changes the parameter without telling the editor, so the new layout comes from the idle
  // call that follows.
  plugin->GetParam(kLinkLR)->Set(0.0);
  plugin->RunIdle();
  EXPECT_FALSE(Box(kTagRightDelay).IsHidden());
  EXPECT_EQ(Box(kTagLeftDelay).Box().T, 152.f);
}

TEST_F(StiltorEditorTest, StepsInSamples)
{
  ClickMinus(kTagLeftDelay);
  EXPECT_EQ(Value(kLeftDelay), -10.0);
  EXPECT_EQ(Box(kTagLeftDelay).MainText(), "-10 samples");
  // 10 samples at 48 kHz are 10 / 48 = 0.208 ms.
  EXPECT_EQ(Box(kTagLeftDelay).SecondaryText(), "= -0.208 ms");
  ClickPlus(kTagLeftDelay, kShift);  // fine: one sample at least
  EXPECT_EQ(Value(kLeftDelay), -9.0);
  // 60 steps of 10 from -9 would reach -609, so the limit is hit on the way and further clicks
  // must leave the value there.
  for (int i = 0; i < 60; ++i) ClickMinus(kTagLeftDelay);
  EXPECT_EQ(Value(kLeftDelay), -480.0);  // no earlier than the latency
  EXPECT_EQ(host.log.front(), "begin 0");
  EXPECT_EQ(host.log.back(), "end 0");
}

TEST_F(StiltorEditorTest, StepsInMilliseconds)
{
  Click(420, 97);  // "MS"
  EXPECT_EQ(Value(kDisplayUnit), 1.0);
  DelayControl& left = Box(kTagLeftDelay);
  EXPECT_EQ(left.MainText(), "0.000 ms");
  ClickPlus(kTagLeftDelay);  // 0.1 ms = 4.8 samples, rounded to 5
  EXPECT_EQ(Value(kLeftDelay), 5.0);
  // The text shows the stored whole samples and not the step asked for: 5 / 48 = 0.104 ms, not
  // 0.100.
  EXPECT_EQ(left.MainText(), "+0.104 ms");
  EXPECT_EQ(left.SecondaryText(), "= +5 samples");
  ClickPlus(kTagLeftDelay, kShift);  // 0.48 samples is less than the 1-sample minimum
  EXPECT_EQ(Value(kLeftDelay), 6.0);
  ClickMinus(kTagLeftDelay);
  EXPECT_EQ(Value(kLeftDelay), 1.0);  // 6 - 4.8 = 1.2, rounded
}

TEST_F(StiltorEditorTest, TypedValues)
{
  Click(420, 97);  // milliseconds
  ClickMiddle(kTagLeftDelay);
  ASSERT_TRUE(G().IsInTextEntry());
  // The click on the unit selector was itself a host edit, so the log is emptied to leave just the
  // typed one.
  host.log.clear();
  // The comma counts as a decimal point.
  Type("1,5");
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_EQ(Value(kLeftDelay), 72.0);  // 1.5 ms at 48 kHz
  EXPECT_EQ(host.log, (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));

  DelayControl& left = Box(kTagLeftDelay);
  struct Case {
    const char* text;
    double milliseconds, samples;  // the delay afterwards, typed in either unit
  };
  // Text that is no finite number leaves 72 alone: 1e400 overflows a double, while 1e300 is still
  // finite and is held at 192000. 5000 ms would be 240000 samples and meets the same limit. -0,25
  // is -12 samples as milliseconds, but rounds to 0 as samples.
  for (const Case c : {Case{"12abc", 72, 72}, Case{"", 72, 72}, Case{"nan", 72, 72}, Case{"1e400", 72, 72},
                       Case{" 2 ", 96, 2}, Case{"+3", 144, 3}, Case{"5000", 192000, 5000},
                       Case{"1e300", 192000, 192000}, Case{"-9999", -480, -480}, Case{"-0,25", -12, 0}}) {
    SCOPED_TRACE(c.text);
    for (int unit : {1, 0}) {
      SetParam(kDisplayUnit, unit);
      // Starting from 72 each time makes a rejected text visible as an unchanged value and keeps
      // one case from leaking into the next.
      SetParam(kLeftDelay, 72);
      // Hands the text straight to the control, so no text entry has to be opened for each case.
      left.OnTextEntryCompletion(c.text, 0);
      EXPECT_EQ(Value(kLeftDelay), unit == 1 ? c.milliseconds : c.samples) << (unit ? "ms" : "samples");
    }
  }
}

TEST_F(StiltorEditorTest, TextEntryOpensWithTheValue)
{
  SetParam(kLeftDelay, 72);
  ClickMiddle(kTagLeftDelay);
  ASSERT_TRUE(G().IsInTextEntry());
  G().OnKeyDown(0, 0, IKeyPress("", kVK_ESCAPE));  // cancelled: nothing changes
  EXPECT_EQ(Value(kLeftDelay), 72.0);
}

TEST_F(StiltorEditorTest, DragWheelAndAltClick)
{
  DelayControl& left = Box(kTagLeftDelay);
  const float x = left.Box().MW(), y = left.Box().MH();
  G().OnMouseDown(x, y, kLeftButton);
  // A move of 2 pixels doesn't yet count as a drag.
  G().OnMouseDrag(x + 2, y, 2, 0, kLeftButton);  // below the threshold
  EXPECT_EQ(Value(kLeftDelay), 0.0);
  EXPECT_FALSE(left.IsDragging());
  G().OnMouseDrag(x + 20, y, 18, 0, kLeftButton);
  EXPECT_TRUE(left.IsDragging());
  // One sample per pixel, counted from the press: the 2 pixels before the drag began are included,
  // 2 + 18 = 20.
  EXPECT_EQ(Value(kLeftDelay), 20.0);
  EXPECT_EQ(left.SecondaryText(), "SHIFT = FINE");
  G().OnMouseDrag(x + 30, y - 40, 10, -40, kShift);  // horizontal drag: the vertical part does nothing
  // Shift cuts the rate to a tenth, so 10 pixels add 1 sample to the 20 already there.
  EXPECT_EQ(Value(kLeftDelay), 21.0);
  EXPECT_EQ(left.SecondaryText(), "FINE ADJUSTMENT");
  // Letting go of Shift ends the fine mode at once, without waiting for the next mouse move.
  EXPECT_TRUE(G().OnKeyUp(x, y, IKeyPress("", kVK_SHIFT)));
  EXPECT_FALSE(left.IsFine());
  G().OnMouseDrag(x - 2000, y, -2030, 0, kLeftButton);
  EXPECT_EQ(Value(kLeftDelay), -480.0);
  G().OnMouseUp(x - 2000, y, kLeftButton);
  EXPECT_FALSE(G().IsInTextEntry());  // a drag is no click

  // Vertical: up increases.
  G().OnMouseDown(x, y, kLeftButton);
  // A new drag picks its own direction. Screen y grows downwards, so -5 is up and raises -480 to
  // -475.
  G().OnMouseDrag(x, y - 5, 0, -5, kLeftButton);
  G().OnMouseUp(x, y - 5, kLeftButton);
  EXPECT_EQ(Value(kLeftDelay), -475.0);

  // One notch of the wheel is worth as much as a click on the plus square, 10 samples.
  G().OnMouseWheel(x, y, IMouseMod(), 1.f);
  EXPECT_EQ(Value(kLeftDelay), -465.0);
  G().OnMouseWheel(x, y, IMouseMod(), 0.f);
  EXPECT_EQ(Value(kLeftDelay), -465.0);
  // With Alt the click resets the delay to 0.
  Click(x, y, kAlt);
  EXPECT_EQ(Value(kLeftDelay), 0.0);
}

TEST_F(StiltorEditorTest, HoverLightsTheSignsAndSetsTheCursor)
{
  DelayControl& left = Box(kTagLeftDelay);
  // Over a sign square a click steps the value, so the cursor stays an arrow; over the middle it
  // shows that the box can be dragged.
  G().OnMouseOver(left.Box().R - 5.f, left.Box().MH(), IMouseMod());
  EXPECT_EQ(left.HoverZone(), DelayControl::kHoverPlus);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::ARROW);
  G().OnMouseOver(left.Box().MW(), left.Box().MH(), IMouseMod());
  EXPECT_EQ(left.HoverZone(), DelayControl::kHoverNone);
  EXPECT_EQ(G().GetMouseCursor(), ECursor::SIZEALL);
  // Leaving the window must undo the drag cursor set by the middle of the box.
  G().OnMouseOut();
  EXPECT_EQ(G().GetMouseCursor(), ECursor::ARROW);
}

TEST_F(StiltorEditorTest, PolarityAndBypassToggle)
{
  // The centre of the toggle, which spans 412 to 448 and 184 to 224.
  Click(430, 204);
  EXPECT_EQ(Value(kInvertLeft), 1.0);
  Click(430, 204);
  EXPECT_EQ(Value(kInvertLeft), 0.0);
  Click(300, 288);
  EXPECT_EQ(Value(kBypass), 1.0);
  EXPECT_TRUE(editor->Render());
}

// The lit polarity sign's glow (radius 23 around 430, 204) is round and reaches past the toggle's (412, 184)-(448,
// 224): beside and above it the panel is tinted, at the corner of the glow's square it is not.
TEST_F(StiltorEditorTest, PolarityGlowReachesPastTheToggleAndIsRound)
{
  // Renders anew for each state and returns the green byte, so the pixel belongs to the state just
  // set.
  const auto greenAt = [&](bool on, int x, int y) {
    SetParam(kInvertLeft, on ? 1.0 : 0.0);
    EXPECT_TRUE(editor->Render());
    return int(editor->PixelAt(x, y)[1]);
  };
  struct Probe {
    const char* where;
    int x, y;
    bool tinted;
  };
  // Distances from the centre decide: 20 and 22 pixels lie within the radius of 23, while the
  // corner probe is 21 off both ways, which is about 29.7. A square glow would tint that one too.
  const Probe probes[] = {
      {"right of the toggle", 450, 204, true},
      {"above the toggle", 430, 182, true},
      {"corner of the glow's square", 451, 183, false},
  };
  for (const Probe& p : probes) {
    // Lit and dark are read at the same pixel, so the panel's own colour drops out of the
    // difference.
    const int lit = greenAt(true, p.x, p.y), dark = greenAt(false, p.x, p.y);
    if (p.tinted)
      EXPECT_GE(lit - dark, 3) << p.where;
    else
      EXPECT_LE(std::abs(lit - dark), 1) << p.where;
  }
}

TEST_F(StiltorEditorTest, PresetMenuAppliesHaasLeftThenShowsCustom)
{
  OpenAt(44100.0);
  EXPECT_EQ(std::string(PresetName(plugin->CurrentPreset())), "NEUTRAL");
  Click(100, 288);  // the preset button
  ASSERT_TRUE(Presets().IsOpen());
  G().OnMouseOver(100, 208, IMouseMod());
  // The pointer at y 208 is in the second row, which is number 1 as rows count from 0.
  EXPECT_EQ(Presets().HoveredRow(), 1);
  EXPECT_FALSE(Presets().IsButtonHovered());
  ASSERT_TRUE(editor->Render());
  const auto menuBody = editor->PixelAt(200, 259);  // below the rows, inside the menu panel
  EXPECT_NEAR(menuBody[0], 30, 1);
  EXPECT_NEAR(menuBody[1], 33, 1);
  EXPECT_NEAR(menuBody[2], 37, 1);
  Click(100, 208);  // second row
  EXPECT_FALSE(Presets().IsOpen());
  EXPECT_EQ(Value(kLeftDelay), 0.0);
  // 10 ms at 44.1 kHz is 441 samples, so this value depends on the rate given to OpenAt above.
  EXPECT_EQ(Value(kRightDelay), 441.0);
  EXPECT_EQ(Value(kLinkLR), 0.0);
  EXPECT_EQ(Value(kDisplayUnit), 1.0);
  EXPECT_EQ(std::string(PresetName(plugin->CurrentPreset())), "HAAS LEFT");
  EXPECT_FALSE(Box(kTagRightDelay).IsHidden());  // unlinked: the editor followed

  // CurrentPreset follows the parameter values: one step away from the preset's delay is enough to
  // lose its name.
  ClickPlus(kTagRightDelay);
  EXPECT_EQ(std::string(PresetName(plugin->CurrentPreset())), "CUSTOM");
  SetParam(kRightDelay, 0);
  EXPECT_EQ(std::string(PresetName(plugin->CurrentPreset())), "NEUTRAL");  // even while unlinked
}

TEST_F(StiltorEditorTest, PresetMenuClosesOnEscapeAndOnAClickOutside)
{
  Click(100, 288);
  ASSERT_TRUE(Presets().IsOpen());
  // The menu must report Escape as handled.
  EXPECT_TRUE(G().OnKeyDown(100, 288, IKeyPress("", kVK_ESCAPE)));
  EXPECT_FALSE(Presets().IsOpen());

  Click(100, 288);
  Click(450, 200);  // outside the menu: closes, and the polarity toggle below stays untouched
  EXPECT_FALSE(Presets().IsOpen());
  EXPECT_EQ(Value(kInvertLeft), 0.0);
  Click(450, 200);  // closed again: the click reaches nothing
  EXPECT_EQ(PresetControl::PresetMenuRowAt(40, 160), 0);
  // The menu's right and bottom edges are not part of it: just short of 328 and 256 is still the
  // last row, and the edges themselves give -1.
  EXPECT_EQ(PresetControl::PresetMenuRowAt(327.9f, 255.9f), 2);
  EXPECT_EQ(PresetControl::PresetMenuRowAt(328, 200), -1);
  EXPECT_EQ(PresetControl::PresetMenuRowAt(100, 256), -1);
}

TEST_F(StiltorEditorTest, ScaleStaysWithinItsLimits)
{
  // Resize reports success even when it holds the scale at a limit, so the scale has to be read
  // back.
  EXPECT_TRUE(G().Resize(500, 366, 3.f));
  EXPECT_EQ(G().GetDrawScale(), 2.f);
  EXPECT_TRUE(G().Resize(500, 366, 0.5f));
  EXPECT_EQ(G().GetDrawScale(), 0.75f);
  EXPECT_TRUE(editor->Render());
  // 500 * 0.75 = 375, so the rendered picture follows the limited scale and not the 0.5 asked for.
  EXPECT_EQ(editor->Width(), 375);
  EXPECT_NE(G().GetCornerResizer(), nullptr);
}

}  // namespace
}  // namespace kelvara
