#pragma once
// Turns X11 pointer, wheel and key events into the graphics layer's input calls: positions from window pixels into
// editor units, buttons and modifier masks into IMouseMod, key symbols into virtual key codes and UTF-8 text. X11
// has no double clicks, so a second press of the same button soon after and near the first becomes one.
#include "kit/graphics/IGraphics.h"

union _XEvent;

namespace iplug::window {

class X11EventTranslator {
public:
  explicit X11EventTranslator(igraphics::IGraphics& graphics) : mGraphics(graphics) {}

  // True when the event was input for the editor and went to the graphics.
  bool Dispatch(const _XEvent& event);
  // A key symbol (after Shift and the keyboard layout) with the modifier state of the event.
  static igraphics::IKeyPress KeyFromKeysym(unsigned long keysym, unsigned state);
  // X11 gives a key event the modifier state from before it; for a modifier key's own press or release this adds
  // or removes its mask, so that pressing Shift reads as Shift held, as editors expect.
  static unsigned StateAfterKey(unsigned long keysym, unsigned state, bool press);

  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickSlopPixels = 4;

private:
  bool OnButton(int button, bool press, int x, int y, unsigned state, unsigned long time);
  void OnMotion(int x, int y, unsigned state);
  igraphics::IMouseMod Mod(unsigned state) const;
  float ToUnitsX(int x) const { return float(x) / mGraphics.GetTotalScale(); }
  float ToUnitsY(int y) const { return float(y) / mGraphics.GetTotalScale(); }

  igraphics::IGraphics& mGraphics;
  float mLastX = 0.f, mLastY = 0.f;  // editor units
  unsigned mButtonsDown = 0;          // bit 0 left, bit 1 right
  // The last press that may start a double click.
  int mClickButton = 0;
  unsigned long mClickTime = 0;
  int mClickX = 0, mClickY = 0;
};

}  // namespace iplug::window
