// X11 input turned into the graphics layer's calls, from synthetic events: no X server needed.
#include <gtest/gtest.h>

#include "kit/graphics/tests/TestEditor.h"
#include "kit/window/X11EventTranslator.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;
using iplug::igraphics::test::ProbeControl;
using iplug::window::X11EventTranslator;

// Each test hands synthetic XEvents to the translator's Dispatch and then reads what the probe
// control recorded. The path from event to control runs in the test's own thread, so results can
// be checked right after the call.
class X11EventTranslatorTest : public ::testing::Test {
protected:
  // Drawn at scale 2: window pixels are half-size editor units.
  X11EventTranslatorTest() : graphics(nullptr, 200, 100, 30, 2.f), input(graphics)
  {
    // The probe covers the whole 200 x 100 editor, so every position the tests use lands on it,
    // and an empty event list means the input was dropped rather than missed.
    probe = new ProbeControl(IRECT(0.f, 0.f, 200.f, 100.f), IColor(255, 0, 0, 0));
    graphics.AttachControl(probe);
  }

  // Positions are window pixels, not editor units. As in X11, state is what held before the event:
  // a press does not carry its own button's mask, a release does.
  void Button(int type, unsigned button, int x, int y, unsigned long time = 0, unsigned state = 0)
  {
    // XEvent is a union whose members all begin with the type, so setting it through xbutton is
    // enough for a dispatcher to tell events apart. The braces zero the fields no test sets.
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.time = time;
    event.xbutton.state = state;
    input.Dispatch(event);
  }
  // The release follows 10 ms after the press. Any button but Button1 gets Button3Mask, so this
  // helper suits the left and right buttons only.
  void Click(int x, int y, unsigned long time, unsigned button = Button1)
  {
    Button(ButtonPress, button, x, y, time);
    Button(ButtonRelease, button, x, y, time + 10, button == Button1 ? Button1Mask : Button3Mask);
  }
  void Motion(int x, int y, unsigned state)
  {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.state = state;
    input.Dispatch(event);
  }

  // Must stay declared before input, which is constructed from it: members are initialised in
  // declaration order.
  IGraphics graphics;
  X11EventTranslator input;
  ProbeControl* probe = nullptr;
};

TEST_F(X11EventTranslatorTest, PressAndReleaseArriveInEditorUnitsWithTheirButton)
{
  // At scale 2, pixel (40, 20) is editor position (20, 10).
  Click(40, 20, 1000, Button3);
  ASSERT_EQ(probe->Kinds(), (std::vector<std::string>{"down", "up"}));
  EXPECT_FLOAT_EQ(probe->events[0].x, 20.f);
  EXPECT_FLOAT_EQ(probe->events[0].y, 10.f);
  EXPECT_TRUE(probe->events[0].mod.R);
  EXPECT_FALSE(probe->events[0].mod.L);
}

TEST_F(X11EventTranslatorTest, ASecondPressSoonAndNearIsADoubleClickAndAThirdStartsAfresh)
{
  // The second press comes 200 ms after the first and 2 pixels aside, so it is the double click.
  // The third is only 100 ms later on the same spot, yet counts as a plain press because the
  // double click used up the pair. The fourth comes 700 ms after the third; the fifth is 100 ms
  // after that but 18 pixels away.
  Click(40, 20, 1000);
  Click(42, 21, 1200);  // within time and slop
  Click(42, 21, 1300);  // third press
  Click(42, 21, 2000);  // too late for a double click with the third
  Click(60, 20, 2100);  // too far
  EXPECT_EQ(probe->Kinds(),
            (std::vector<std::string>{"down", "up", "dbl", "up", "down", "up", "down", "up", "down", "up"}));
}

TEST_F(X11EventTranslatorTest, MotionWithAButtonHeldDragsWithDeltasAndModifiers)
{
  Button(ButtonPress, Button1, 10, 10, 0);
  // From (10, 10) to (30, 14) is 20 by 4 pixels, hence deltas of 10 by 2 editor units.
  Motion(30, 14, Button1Mask | ShiftMask | ControlMask);
  Button(ButtonRelease, Button1, 30, 14, 0, Button1Mask);
  ASSERT_EQ(probe->Kinds(), (std::vector<std::string>{"down", "drag", "up"}));
  const auto& drag = probe->events[1];
  EXPECT_FLOAT_EQ(drag.dX, 10.f);
  EXPECT_FLOAT_EQ(drag.dY, 2.f);
  EXPECT_TRUE(drag.mod.L && drag.mod.S && drag.mod.C);
  EXPECT_FALSE(drag.mod.A);
}

TEST_F(X11EventTranslatorTest, WheelNotchesComeFromPressesOnly)
{
  // X11 reports a wheel notch as a press and release of button 4 or 5. Counting releases too would
  // scroll twice per notch, so these three events must give two wheel calls.
  Button(ButtonPress, Button4, 10, 10);
  Button(ButtonRelease, Button4, 10, 10);
  Button(ButtonPress, Button5, 10, 10, 0, Mod1Mask);
  ASSERT_EQ(probe->Kinds(), (std::vector<std::string>{"wheel", "wheel"}));
  EXPECT_FLOAT_EQ(probe->events[0].d, 1.f);
  EXPECT_FLOAT_EQ(probe->events[1].d, -1.f);
  EXPECT_TRUE(probe->events[1].mod.A);
}

TEST_F(X11EventTranslatorTest, AReleaseWithoutItsPressAndTheMiddleButtonAreIgnored)
{
  // The state claims Button1 was held, but no press was dispatched, so the mask alone must not
  // produce an "up".
  Button(ButtonRelease, Button1, 10, 10, 0, Button1Mask);
  Button(ButtonPress, Button2, 10, 10);
  Button(ButtonRelease, Button2, 10, 10);
  EXPECT_TRUE(probe->events.empty());
}

TEST(X11KeyTranslation, KeySymbolsBecomeVirtualKeysAndText)
{
  struct Case {
    unsigned long keysym;
    unsigned state;
    // kVK_NONE marks symbols that are expected to give text without a virtual key.
    int vk;
    const char* text;
  };
  using namespace iplug::igraphics;
  // Letters share one virtual key in both cases: Q is the 17th letter, so kVK_A + 16. Keypad
  // digits match the main row, while keypad minus yields text alone.
  const Case cases[] = {
    {XK_a, 0, kVK_A, "a"},
    {XK_Q, ShiftMask, kVK_A + 16, "Q"},
    {XK_7, 0, kVK_0 + 7, "7"},
    {XK_KP_5, 0, kVK_0 + 5, "5"},
    {XK_space, 0, kVK_SPACE, " "},
    {XK_Return, 0, kVK_RETURN, ""},
    {XK_KP_Enter, 0, kVK_RETURN, ""},
    {XK_BackSpace, 0, kVK_BACK, ""},
    {XK_Escape, 0, kVK_ESCAPE, ""},
    {XK_Delete, 0, kVK_DELETE, ""},
    {XK_Left, 0, kVK_LEFT, ""},
    {XK_Down, 0, kVK_DOWN, ""},
    {XK_Home, 0, kVK_HOME, ""},
    {XK_Shift_L, 0, kVK_SHIFT, ""},
    {XK_Control_R, 0, kVK_CONTROL, ""},
    {XK_Alt_L, 0, kVK_MENU, ""},
    {XK_F5, 0, 116, ""},
    {XK_F12, 0, 123, ""},
    {XK_Tab, 0, kVK_TAB, ""},
    {XK_eacute, 0, kVK_NONE, "\xc3\xa9"},
    {0x10020ac, 0, kVK_NONE, "\xe2\x82\xac"},  // the euro sign as a Unicode key symbol
    {XK_KP_Subtract, 0, kVK_NONE, "-"},
    // The legacy key symbols of Russian, Greek, Hebrew and Polish layouts, which are no Unicode values.
    {XK_Cyrillic_ve, 0, kVK_NONE, "\xd0\xb2"},
    {XK_Cyrillic_YA, ShiftMask, kVK_NONE, "\xd0\xaf"},
    {XK_Greek_PHI, ShiftMask, kVK_NONE, "\xce\xa6"},
    {XK_hebrew_shin, 0, kVK_NONE, "\xd7\xa9"},
    {XK_aogonek, 0, kVK_NONE, "\xc4\x85"},
    {XK_Lstroke, ShiftMask, kVK_NONE, "\xc5\x81"},
  };
  for (const Case& c : cases) {
    const IKeyPress key = X11EventTranslator::KeyFromKeysym(c.keysym, c.state);
    // Hex output names the failing row the way X11's headers write key symbols.
    EXPECT_EQ(key.VK, c.vk) << std::hex << c.keysym;
    EXPECT_STREQ(key.utf8, c.text) << std::hex << c.keysym;
  }
  const IKeyPress withModifiers = X11EventTranslator::KeyFromKeysym(XK_a, ShiftMask | ControlMask | Mod1Mask);
  EXPECT_TRUE(withModifiers.S && withModifiers.C && withModifiers.A);
}

// X11 reports the state before the event: pressing Shift alone arrives without ShiftMask, releasing it with.
TEST(X11KeyTranslation, AModifierKeyCountsAsHeldAfterItsPressAndFreeAfterItsRelease)
{
  // The state is corrected for the key's own press or release first, and the modifiers are then
  // read from the corrected state.
  const auto key = [](unsigned long sym, unsigned stateBefore, bool press) {
    return X11EventTranslator::KeyFromKeysym(sym, X11EventTranslator::StateAfterKey(sym, stateBefore, press));
  };
  EXPECT_TRUE(key(XK_Shift_L, 0, true).S);
  EXPECT_FALSE(key(XK_Shift_R, ShiftMask, false).S);
  EXPECT_TRUE(key(XK_Control_R, 0, true).C);
  EXPECT_FALSE(key(XK_Alt_L, Mod1Mask, false).A);
  // Other modifiers held meanwhile stay as they are; other keys keep the event's state.
  const auto shiftUp = key(XK_Shift_L, ShiftMask | ControlMask, false);
  // Shift and Control held before, Shift released: only Shift's bit may be cleared.
  EXPECT_TRUE(!shiftUp.S && shiftUp.C);
  EXPECT_TRUE(key(XK_a, ShiftMask, false).S);
  EXPECT_FALSE(key(XK_a, 0, true).S);
}

}  // namespace
