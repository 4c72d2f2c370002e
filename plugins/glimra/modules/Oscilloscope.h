#pragma once
// The oscilloscope's window of samples, shared by both looks.
#include <cstddef>
#include <vector>

namespace glimra_modules {

struct ScopeWindow {
  size_t start = 0, length = 0;  // length 0: nothing to draw
  double shownMs = 0;            // the window actually shown, or the set time when nothing is drawn
  bool triggered = false;
};
// The newest window of timeMs (clamped to 2..80 ms) of n samples, started at the rising zero crossing of ch1
// within one window back when the trigger is on. A rate of 0 or less has no window.
ScopeWindow ChooseScopeWindow(const std::vector<float>& ch1, size_t n, double sampleRate, double timeMs, bool trigger);

}  // namespace glimra_modules
