/*
 * Each X event enters through Dispatch, which decodes it, converts its pixel position to editor
 * units and makes at most one call on the graphics. Keys pass through stateless helpers that build
 * an IKeyPress from the key symbol and modifier mask. Pointer events depend on what earlier ones
 * left behind: the held buttons decide between drag and hover, the last position gives drag
 * distances, and the last press decides whether the next is a double click. Events must therefore
 * arrive in server order.
 */
#include "X11EventTranslator.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace iplug::window {

using igraphics::IKeyPress;
using igraphics::IMouseMod;

namespace {

constexpr unsigned kLeftBit = 1u << 0;
constexpr unsigned kRightBit = 1u << 1;

// Punctuation and other symbols outside the table give kVK_NONE; such a key still reaches the
// graphics, carrying its text in utf8 alone.
int VirtualKey(unsigned long sym)
{
  using namespace igraphics;
  // Both cases share one code, so XK_c and XK_C each give kVK_A + 2; the case survives only in the
  // UTF-8 text.
  if (sym >= XK_a && sym <= XK_z) return kVK_A + int(sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return kVK_A + int(sym - XK_A);
  if (sym >= XK_0 && sym <= XK_9) return kVK_0 + int(sym - XK_0);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return kVK_0 + int(sym - XK_KP_0);
  // XK_F5 gives 112 + 4 = 116.
  if (sym >= XK_F1 && sym <= XK_F12) return 112 + int(sym - XK_F1);  // the Windows codes of F1..F12
  switch (sym) {
    case XK_BackSpace: return kVK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return kVK_TAB;
    case XK_Return:
    case XK_KP_Enter: return kVK_RETURN;
    case XK_Shift_L:
    case XK_Shift_R: return kVK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return kVK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return kVK_MENU;
    case XK_Escape: return kVK_ESCAPE;
    case XK_space: return kVK_SPACE;
    case XK_Prior:
    case XK_KP_Prior: return kVK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return kVK_NEXT;
    case XK_End:
    case XK_KP_End: return kVK_END;
    case XK_Home:
    case XK_KP_Home: return kVK_HOME;
    case XK_Left:
    case XK_KP_Left: return kVK_LEFT;
    case XK_Up:
    case XK_KP_Up: return kVK_UP;
    case XK_Right:
    case XK_KP_Right: return kVK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return kVK_DOWN;
    case XK_Delete:
    case XK_KP_Delete: return kVK_DELETE;
    default: return kVK_NONE;
  }
}

// The character a key symbol types, 0 for keys that type none. xkbcommon's table knows every key symbol, also the
// legacy ones of Cyrillic, Greek, Hebrew or Polish layouts (Cyrillic_ve, aogonek), which are no Unicode values;
// control characters (Return, BackSpace, Escape, Delete) are keys, not text.
char32_t Character(unsigned long sym)
{
  const char32_t c = xkb_keysym_to_utf32(xkb_keysym_t(sym));
  return c < 0x20 || (c >= 0x7f && c < 0xa0) ? 0 : c;
}

// Writes one to four bytes and no terminator, so out must be zeroed beforehand. U+00E9 takes the
// second branch: 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9. Surrogates and values from 0x110000 up
// leave out untouched.
void EncodeUtf8(char32_t c, char (&out)[5])
{
  if (c < 0x80) {
    out[0] = char(c);
  } else if (c < 0x800) {
    out[0] = char(0xc0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    if (c >= 0xd800 && c <= 0xdfff) return;  // surrogates are no characters
    out[0] = char(0xe0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3f));
    out[2] = char(0x80 | (c & 0x3f));
  } else if (c < 0x110000) {
    out[0] = char(0xf0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3f));
    out[2] = char(0x80 | ((c >> 6) & 0x3f));
    out[3] = char(0x80 | (c & 0x3f));
  }
}

}  // namespace

IKeyPress X11EventTranslator::KeyFromKeysym(unsigned long keysym, unsigned state)
{
  IKeyPress key(nullptr, VirtualKey(keysym), (state & ShiftMask) != 0, (state & ControlMask) != 0,
                (state & Mod1Mask) != 0);
  if (const char32_t c = Character(keysym)) EncodeUtf8(c, key.utf8);
  return key;
}

unsigned X11EventTranslator::StateAfterKey(unsigned long keysym, unsigned state, bool press)
{
  unsigned mask = 0;
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R: mask = ShiftMask; break;
    case XK_Control_L:
    case XK_Control_R: mask = ControlMask; break;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: mask = Mod1Mask; break;
    default: return state;
  }
  return press ? state | mask : state & ~mask;
}

IMouseMod X11EventTranslator::Mod(unsigned state) const
{
  // X numbers the middle button 2, so the right one is Button3.
  return IMouseMod((state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & ShiftMask) != 0,
                   (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

bool X11EventTranslator::Dispatch(const XEvent& event)
{
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = event.xbutton;
      return OnButton(int(b.button), event.type == ButtonPress, b.x, b.y, b.state, b.time);
    }
    case MotionNotify:
      OnMotion(event.xmotion.x, event.xmotion.y, event.xmotion.state);
      return true;
    case LeaveNotify:
      // A drag goes on outside the window; X keeps sending its motion to us.
      if (mButtonsDown == 0) mGraphics.OnMouseOut();
      return true;
    case KeyPress:
    case KeyRelease: {
      XKeyEvent copy = event.xkey;  // XLookupString wants a mutable event
      char text[16];
      KeySym sym = NoSymbol;
      // Only sym is used; the text written here is dropped because KeyFromKeysym derives its own
      // UTF-8 from the symbol.
      XLookupString(&copy, text, sizeof text, &sym, nullptr);
      const IKeyPress key = KeyFromKeysym(sym, StateAfterKey(sym, event.xkey.state, event.type == KeyPress));
      const float x = ToUnitsX(event.xkey.x), y = ToUnitsY(event.xkey.y);
      if (event.type == KeyPress) mGraphics.OnKeyDown(x, y, key);
      else mGraphics.OnKeyUp(x, y, key);
      return true;
    }
    default: return false;
  }
}

bool X11EventTranslator::OnButton(int button, bool press, int x, int y, unsigned state, unsigned long time)
{
  const float ux = ToUnitsX(x), uy = ToUnitsY(y);
  // Storing the press position makes the first drag after it measure from where the button went
  // down.
  mLastX = ux;
  mLastY = uy;
  // Wheel notches arrive as buttons 4 and 5. They return before the click bookkeeping, so
  // scrolling neither starts a drag nor breaks up a double click.
  if (button == Button4 || button == Button5) {
    // Each wheel notch is a press and a release; the press carries it. Up is away from the user.
    if (press) mGraphics.OnMouseWheel(ux, uy, Mod(state), button == Button4 ? 1.f : -1.f);
    return true;
  }
  if (button != Button1 && button != Button3) return false;
  const unsigned bit = button == Button1 ? kLeftBit : kRightBit;
  IMouseMod mod = Mod(state);
  // The state holds the buttons as they were before this event.
  (button == Button1 ? mod.L : mod.R) = true;

  if (!press) {
    if ((mButtonsDown & bit) == 0) return true;  // its press went to another window
    mButtonsDown &= ~bit;
    // On release mod still shows the released button as down, which tells the graphics which
    // button went up.
    mGraphics.OnMouseUp(ux, uy, mod);
    return true;
  }
  mButtonsDown |= bit;
  // A press at time 1000 on (10, 10) and another at 1350 on (13, 12) pair up: 350 ms, 3 and 2
  // pixels. mClickButton 0 equals no button handled here, so the very first press cannot match.
  // The distance is in window pixels, whatever the editor's scale.
  const bool doubleClick = mClickButton == button && time - mClickTime <= kDoubleClickMs &&
                           std::abs(x - mClickX) <= kDoubleClickSlopPixels &&
                           std::abs(y - mClickY) <= kDoubleClickSlopPixels;
  if (doubleClick) {
    mClickButton = 0;  // a third press starts afresh
    mGraphics.OnMouseDblClick(ux, uy, mod);
  } else {
    mClickButton = button;
    mClickTime = time;
    mClickX = x;
    mClickY = y;
    mGraphics.OnMouseDown(ux, uy, mod);
  }
  return true;
}

void X11EventTranslator::OnMotion(int x, int y, unsigned state)
{
  const float ux = ToUnitsX(x), uy = ToUnitsY(y);
  const IMouseMod mod = Mod(state);
  // The deltas need the previous position, so mLastX and mLastY are updated only after this call.
  if (mButtonsDown != 0) mGraphics.OnMouseDrag(ux, uy, ux - mLastX, uy - mLastY, mod);
  else mGraphics.OnMouseOver(ux, uy, mod);
  mLastX = ux;
  mLastY = uy;
}

}  // namespace iplug::window
