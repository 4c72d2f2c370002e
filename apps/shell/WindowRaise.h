#pragma once
// Brings the running instance's main window to the front: the top-level window whose title is the display name.
#include <string>

namespace iplug {

// False when no X display or no such window was found.
bool RaiseWindowTitled(const std::string& title);

}  // namespace iplug
