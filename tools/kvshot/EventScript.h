#pragma once
// The pointer and key events kvshot plays into an editor before it takes the picture. One command per line (or
// separated by ';' on the command line); coordinates are editor units; modifiers are trailing words
// shift, ctrl, alt and right (the right button instead of the left).
//
//   move X Y                 pointer moves there with no button held
//   click X Y [mods]         press and release          dblclick X Y [mods]   a double click
//   down X Y [mods]          press                      up X Y [mods]         release
//   drag X1 Y1 X2 Y2 [mods]  press, move in 8 steps, release
//   wheel X Y NOTCHES [mods] mouse wheel
//   key NAME [mods]          key down and up: a letter or digit, escape, return, tab, backspace, delete, left,
//                            right, up, down, home, end, space, shift, or a virtual key number
//   type TEXT                each character of the rest of the line typed as a key
//   idle [N]                 the plug-in's idle tick N times (1), then a frame
#include <string>
#include <vector>

#include "kit/graphics/IGraphicsStructs.h"

namespace kvshot {

struct ScriptEvent {
  enum class Kind { Move, Click, DblClick, Down, Up, Drag, Wheel, Key, Type, Idle };
  Kind kind = Kind::Move;
  float x = 0.f, y = 0.f, x2 = 0.f, y2 = 0.f, amount = 0.f;
  iplug::igraphics::IMouseMod mod;
  int vk = 0;
  std::string text;
  int line = 0;
};

// Parses a whole script; on a bad line returns false with a one-line reason ("line 3: unknown command 'clik'").
bool ParseScript(const std::string& script, char separator, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace kvshot
