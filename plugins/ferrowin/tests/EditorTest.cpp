// The editor: its texts for each link state, the steppers' rules, and the controls driven with pointer events on
// an offscreen editor with pixel probes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Controls.h"
#include "DisplayControl.h"
#include "EditorText.h"
#include "KVFerrowin.h"
#include "StatusTexts.h"
#include "TestLinkName.h"
#include "kit/window/OffscreenEditor.h"

namespace ferrowin::test {
namespace {

::testing::Environment* const gLinkName = ::testing::AddGlobalTestEnvironment(new TestLinkName("editor"));

// Channel 0 means that Auto has not settled on a channel yet. The cases below use link state 0 for
// not linked, 1 for linked, 2 for a paused sender and 3 for a channel that is taken.
DisplayState Receiver(int channel, bool autoMode, int linkState)
{
  DisplayState d;
  d.receive = true;
  d.channelNumber = channel;
  d.autoMode = autoMode;
  d.linkState = linkState;
  return d;
}

DisplayState Sender(int channel, bool autoMode, int linkState)
{
  DisplayState d = Receiver(channel, autoMode, linkState);
  d.receive = false;
  return d;
}

TEST(EditorTexts, HeaderAndStatusLinesFollowTheLinkState)
{
  struct Case {
    const char* name;
    DisplayState d;
    std::string pill, status;
    TextColour pillColour, statusColour;
  };
  // The base for two cases: audioLinked alone decides whether the receiver plays the sender's
  // input and shows the latency, or warns that the chain stays on. The copy keeps the 12.3 ms,
  // which must then not appear in its text.
  DisplayState chainOff = Receiver(2, false, 1);
  chainOff.chainOff = true;
  chainOff.audioLinked = true;
  chainOff.latencyMs = 12.3;
  DisplayState noAudio = chainOff;
  noAudio.audioLinked = false;
  // The limit warning has to win over the ordinary text for a linked receiver on Auto.
  DisplayState limit = Receiver(3, true, 1);
  limit.atRangeLimit = true;
  DisplayState byName = Receiver(7, true, 1);
  byName.pairing = 1;
  DisplayState linkedSender = Sender(4, false, 1);
  // A tie at one decimal: -3.25 is exact in binary and must show as -3.3, rounded away from zero.
  linkedSender.receiverGainDb = -3.25;
  const Case cases[] = {
      {"receiver on Auto without sender", Receiver(0, true, 0), "SEARCHING  AUTO", "SEARCHING FOR THE SENDER",
       TextColour::Caption, TextColour::Grey},
      {"receiver on 4 without sender", Receiver(4, false, 0), "NOT LINKED  CH 4", "NO SENDER ON CHANNEL 4",
       TextColour::Caption, TextColour::Grey},
      {"paused sender", Receiver(4, false, 2), "PAUSED  CH 4", "SENDER PAUSED - HOLDING GAIN", TextColour::Amber,
       TextColour::Grey},
      {"range limit", limit, "LINKED  AUTO CH 3", "CORRECTION AT RANGE LIMIT", TextColour::Cyan, TextColour::Alarm},
      {"paired by name", byName, "LINKED  AUTO CH 7", "AUTO: PAIRED BY TRACK NAME, CH 7", TextColour::Cyan,
       TextColour::Grey},
      {"chain off", chainOff, "LINKED  CH 2", "CHAIN OFF - SENDER INPUT, 12.3 ms", TextColour::Cyan,
       TextColour::Amber},
      {"chain off without audio", noAudio, "LINKED  CH 2", "NO SENDER AUDIO - CHAIN STAYS ON", TextColour::Cyan,
       TextColour::Alarm},
      {"sender on taken 4", Sender(4, false, 3), "CH 4 BUSY", "CHANNEL 4 IS TAKEN - PICK ANOTHER", TextColour::Alarm,
       TextColour::Alarm},
      {"sender on Auto, all taken", Sender(0, true, 3), "ALL CHANNELS BUSY", "ALL 16 CHANNELS ARE IN USE",
       TextColour::Alarm, TextColour::Alarm},
      {"sender linked", linkedSender, "LINKED  CH 4", "RECEIVER LINKED  |  -3.3 dB", TextColour::Cyan,
       TextColour::Cyan},
      {"sender on Auto holding 2", Sender(2, true, 0), "NOT LINKED  AUTO CH 2", "CHANNEL 2  -  NO RECEIVER YET",
       TextColour::Caption, TextColour::Light},
      {"sender on Auto before a channel", Sender(0, true, 0), "NOT LINKED  AUTO", "NO RECEIVER ON CHANNEL 0 YET",
       TextColour::Caption, TextColour::Light},
  };
  for (const Case& c : cases) {
    const StatusLine pill = LinkPill(c.d);
    // The pill has one function for both modes, while the status line has one for each, so the
    // mode picks which is called.
    const StatusLine status = c.d.receive ? ReceiverStatus(c.d) : SenderStatus(c.d);
    EXPECT_EQ(pill.text, c.pill) << c.name;
    EXPECT_EQ(status.text, c.status) << c.name;
    EXPECT_EQ(pill.colour, c.pillColour) << c.name;
    EXPECT_EQ(status.colour, c.statusColour) << c.name;
  }
}

TEST(EditorTexts, NumbersAndSummary)
{
  // The sign has to follow the rounded value: -0.04 rounds to zero and shows neither a minus nor a
  // plus.
  EXPECT_EQ(FormatSigned(-0.04, 1), "0.0");
  EXPECT_EQ(FormatSigned(3.25, 1), "+3.3");
  EXPECT_EQ(FormatSigned(-6.02, 1), "-6.0");
  EXPECT_EQ(LoudnessText(-std::numeric_limits<double>::infinity()), "--");
  // The limit itself already counts as nothing to show.
  EXPECT_EQ(LoudnessText(-70.0), "--");
  EXPECT_EQ(LoudnessText(std::nan("")), "--");
  EXPECT_EQ(LoudnessText(-14.04), "-14.0");
  DisplayState d;
  // A default state must give the summary of the default settings.
  EXPECT_EQ(SettingsSummary(d), "MOM | 50 ms | \u00B124 dB");
  EXPECT_EQ(ResponseText(2.5), "2.5 s");
  // 1 s is the first value shown in seconds, and a whole number drops its decimal.
  EXPECT_EQ(ResponseText(1.0), "1 s");
}

TEST(EditorSteppers, StepRules)
{
  // The three step functions share one signature (value, direction, shift), so one table can drive
  // them all.
  struct Case {
    double (*step)(double, int, bool);
    double from;
    int direction;
    bool shift;
    double to;
  };
  // Response times move along fixed stops: 0.06 lies between two of them and goes up to 0.1 or
  // down to 0.05, while the ends 0.02 and 10 hold. Range moves in whole dB, so 23.6 goes up to 25,
  // and Shift takes 6 dB at once, from 24 to 18.
  const Case cases[] = {
      {LinkChannelStep, 0, 1, false, 1}, {LinkChannelStep, 0, 1, true, 4}, {ResponseStep, 0.05, 1, false, 0.1},
      {ResponseStep, 0.05, 1, true, 0.3}, {ResponseStep, 0.05, -1, false, 0.02}, {ResponseStep, 0.06, 1, false, 0.1},
      {ResponseStep, 0.06, -1, false, 0.05}, {ResponseStep, 10, 1, false, 10}, {ResponseStep, 0.02, -1, true, 0.02},
      {RangeStep, 24, -1, true, 18},      {RangeStep, 23.6, 1, false, 25},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.step(c.from, c.direction, c.shift), c.to) << c.from << " " << c.direction << c.shift;
  EXPECT_EQ(LinkChannelDisplay(0.0), "AUTO");
  EXPECT_EQ(LinkChannelDisplay(7.0), "7");
  EXPECT_EQ(RangeDisplay(24.0), "\u00B124 dB");
}

class Editor : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Has to come before the editor opens. The 0 keeps a directory already set in the environment.
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);  // the editor's own faces, not a stand-in
    plug.SetSampleRateAndBlockSize(48000.0, 512);
    plug.OnReset();
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(plug, error);
    // A machine without offscreen GL skips the test; the body does not run, so the tests can use
    // editor without a null check.
    if (!editor) GTEST_SKIP() << "no offscreen GL: " << error;
  }
  iplug::igraphics::IGraphics& G() { return editor->Graphics(); }
  template <typename T>
  T* Find(int paramIdx)
  {
    for (int i = 0; i < G().NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G().GetControl(i)); c && c->GetParamIdx() == paramIdx) return c;
    return nullptr;
  }
  // A left press and release at one point, with no drag between them.
  void Click(float x, float y, bool shift = false, bool alt = false)
  {
    const iplug::igraphics::IMouseMod mod(true, false, shift, false, alt);
    G().OnMouseDown(x, y, mod);
    G().OnMouseUp(x, y, mod);
  }
  double Value(int idx) { return plug.GetParam(idx)->Value(); }
  // Allows each colour channel to be off by 1 for rounding in the blend; alpha is not compared.
  bool Near(std::array<uint8_t, 4> p, int r, int g, int b)
  {
    return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
  }

  // Declared before the editor, which was opened on it: members are destroyed in reverse order, so
  // the editor goes first.
  KVFerrowin plug{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

TEST_F(Editor, ModeSegmentsSwitchPagesAtOnce)
{
  auto* display = dynamic_cast<DisplayControl*>(G().GetControl(0));
  ASSERT_NE(display, nullptr);
  auto* chain = Find<ChainButtonControl>(KVFerrowin::kChain);
  auto* match = Find<ToggleControl>(KVFerrowin::kMatch);
  auto* measure = Find<SegmentedControl>(KVFerrowin::kMeasure);
  ASSERT_TRUE(chain && match && measure);
  // A new plug-in starts on the Send page, so the receiver's controls exist but are hidden.
  EXPECT_TRUE(chain->IsHidden());
  EXPECT_TRUE(match->IsHidden());

  Click(260.f, 120.f);  // "RECEIVE"
  EXPECT_EQ(Value(KVFerrowin::kMode), 1.0);
  // Read without a render in between: the click itself has to update both the state and the
  // visible controls.
  EXPECT_TRUE(display->State().receive);
  EXPECT_FALSE(chain->IsHidden());
  EXPECT_FALSE(match->IsHidden());
  EXPECT_TRUE(measure->IsHidden());

  Click(496.f, 184.f);  // the gear opens the settings page
  EXPECT_TRUE(plug.SettingsOpen());
  EXPECT_TRUE(match->IsHidden());
  EXPECT_FALSE(measure->IsHidden());
  Click(400.f, 246.f);  // "INTEGRATED"
  // The third segment, counted from 0.
  EXPECT_EQ(Value(KVFerrowin::kMeasure), 2.0);
  Click(496.f, 184.f);
  EXPECT_FALSE(plug.SettingsOpen());
  EXPECT_FALSE(match->IsHidden());
}

TEST_F(Editor, LinkChannelStepperArrowsTextEntryAndReset)
{
  auto* stepper = Find<StepperControl>(KVFerrowin::kLinkChannel);
  ASSERT_NE(stepper, nullptr);
  Click(500.f, 120.f);
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 1.0);
  Click(500.f, 120.f, true);
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 5.0);
  // From 5, twenty steps of 1 would reach 25; the stepper has to stop at 16.
  for (int i = 0; i < 20; ++i) Click(500.f, 120.f);
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 16.0);
  G().OnMouseDblClick(440.f, 120.f, iplug::igraphics::IMouseMod(true));  // the middle does not reset
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 16.0);
  // A comma is taken as the decimal separator, so this reads as 3.0.
  stepper->OnTextEntryCompletion("3,0", 0);
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 3.0);
  // Text that is no number, or not a finite one, must leave the value as it was.
  stepper->OnTextEntryCompletion("abc", 0);
  stepper->OnTextEntryCompletion("inf", 0);
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 3.0);
  // The same spot where the double click did nothing: Alt is what resets, here to 0, which is
  // AUTO.
  Click(440.f, 120.f, false, true);  // Alt: default
  EXPECT_EQ(Value(KVFerrowin::kLinkChannel), 0.0);
}

TEST_F(Editor, RangeStepperAndTypedNegativeValue)
{
  // Set directly instead of by a click; opening the settings page then brings up the range
  // stepper.
  plug.GetParam(KVFerrowin::kMode)->Set(1.0);
  plug.ToggleSettings();
  auto* range = Find<StepperControl>(KVFerrowin::kRange);
  ASSERT_NE(range, nullptr);
  Click(300.f, 338.f, true);
  EXPECT_EQ(Value(KVFerrowin::kRange), 18.0);
  // The range is symmetric around 0, so the sign of typed text is dropped: -12 gives 12. Values
  // beyond the maximum end at 40.
  range->OnTextEntryCompletion("-12", 0);
  EXPECT_EQ(Value(KVFerrowin::kRange), 12.0);
  range->OnTextEntryCompletion("400", 0);
  EXPECT_EQ(Value(KVFerrowin::kRange), 40.0);
}

TEST_F(Editor, ChainButtonFlipsOnPressAndShowsItsColours)
{
  Click(260.f, 120.f);  // Receive: the button shows
  auto* chain = Find<ChainButtonControl>(KVFerrowin::kChain);
  ASSERT_NE(chain, nullptr);
  // Press and release are sent apart, to show that the value flips on the press and the pressed
  // look ends with the release.
  G().OnMouseDown(280.f, 448.f, iplug::igraphics::IMouseMod(true));
  EXPECT_EQ(Value(KVFerrowin::kChain), 0.0);
  EXPECT_TRUE(chain->Pressed());
  G().OnMouseUp(280.f, 448.f, iplug::igraphics::IMouseMod(true));
  EXPECT_FALSE(chain->Pressed());

  // Takes the pointer off the button first, so a hover highlight cannot change the probed colours.
  G().OnMouseOut();
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(Near(editor->PixelAt(5, 5), 17, 19, 23)) << "window";
  EXPECT_TRUE(Near(editor->PixelAt(50, 448), 64, 44, 14)) << "chain off";
  Click(280.f, 448.f);
  G().OnMouseOut();
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(Near(editor->PixelAt(50, 448), 26, 28, 31)) << "chain on";
  // Leaves a picture in the build directory for viewing; its result is not checked.
  iplug::window::WritePNG(std::string(KV_BINARY_DIR) + "/ferrowin-receiver.png", editor->Width(), editor->Height(),
                          editor->Pixels());
}

// The lit knob's glow (radius 27 around its centre at 193, 185) is round and reaches past the switch's bounds
// (142, 164)-(214, 206): above and to the right of them it tints the panel, beyond its radius nothing does.
TEST_F(Editor, MatchGlowReachesPastTheSwitchAndIsRound)
{
  plug.GetParam(KVFerrowin::kMode)->Set(1.0);
  // Setting the parameter directly does not go through the click handling, so the pages are
  // brought up to date by hand.
  plug.UpdatePages();
  G().OnMouseOut();
  // Renders with the switch on or off and returns the green value of one pixel. All controls are
  // marked dirty so that the whole picture is drawn anew.
  auto greenAt = [&](bool match, int x, int y) {
    plug.GetParam(KVFerrowin::kMatch)->Set(match ? 1.0 : 0.0);
    G().SetAllControlsDirty();
    EXPECT_TRUE(editor->Render());
    return int(editor->PixelAt(x, y)[1]);
  };
  struct Probe {
    const char* where;
    int x, y;
    bool tinted;
  };
  // The first two points lie 23 pixels from the centre, within the radius of 27, yet 2 pixels
  // outside the bounds. The last is 25 right and 25 up, about 35 away: beyond the circle but
  // inside its 54-pixel square, so a square glow would show there.
  const Probe probes[] = {
      {"above the bounds", 193, 162, true},
      {"right of the bounds", 216, 185, true},
      {"corner of the glow's square", 218, 160, false},
  };
  for (const Probe& p : probes) {
    // Comparing the same pixel lit and dark cancels out the panel's own shading, leaving the
    // glow's share.
    const int lit = greenAt(true, p.x, p.y), dark = greenAt(false, p.x, p.y);
    if (p.tinted)
      EXPECT_GE(lit - dark, 6) << p.where;
    else
      EXPECT_LE(std::abs(lit - dark), 1) << p.where;
  }
}

// The etched line above the footer is one dark and one light pixel row, not a smear over both.
TEST_F(Editor, EtchedLineKeepsItsTwoPixelRows)
{
  ASSERT_TRUE(editor->Render());
  // A line lying across both rows would blend them to about 37, 38, 42 in each, far outside the
  // tolerance of 1.
  EXPECT_TRUE(Near(editor->PixelAt(100, 492), 22, 23, 26)) << "dark row";
  EXPECT_TRUE(Near(editor->PixelAt(100, 493), 52, 54, 58)) << "light row";
}

TEST_F(Editor, CorrectionBarFillsTowardsTheGain)
{
  auto* display = dynamic_cast<DisplayControl*>(G().GetControl(0));
  // Starts from the plug-in's real state and overrides what the bar needs, so no audio or link has
  // to run.
  DisplayState d = plug.MakeDisplayState(NowMs());
  d.receive = true;
  d.linkState = 1;
  // A gain of 9 dB in a range of 6 dB: the bar must stop at its right end, not run past it.
  d.gainDb = 9.0;
  d.rangeDb = 6.0;
  d.atRangeLimit = true;
  display->SetState(d);
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(Near(editor->PixelAt(480, 354), 255, 183, 74)) << "full to the right in amber";
  // A positive gain fills from the centre to the right, so the left half must stay free of amber.
  EXPECT_FALSE(Near(editor->PixelAt(80, 354), 255, 183, 74)) << "nothing left of the centre";
}

}  // namespace
}  // namespace ferrowin::test
