#pragma once
// JUCE looks up the window-manager atoms it sets on its windows only when they already exist, and an X server
// without a window manager (Xvfb in tests) has none: JUCE then sets a property named by atom 0 and Xlib ends the
// process. Creating the atoms first (once per process, on a connection kept open) makes JUCE's windows safe there;
// on a desktop they exist anyway.
namespace kelvara {

void ensureWindowManagerAtoms();

}  // namespace kelvara
