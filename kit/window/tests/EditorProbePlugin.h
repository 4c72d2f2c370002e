#pragma once
// A test-only plug-in with a small editor, built into a VST3 bundle and a CLAP file: a dark background, one lamp
// bound to the "Lit" parameter (green when off, red when on; a click toggles it) and a corner resizer that scales.
#include <thread>

#include "kit/core/Plugin.h"

namespace kvtest::probe {

inline constexpr int kWidth = 200, kHeight = 120;  // editor units
inline constexpr int kFPS = 50;
// Pixel limits of the window, and the scale range that fits them.
inline constexpr int kMinWidth = 100, kMaxWidth = 400, kMinHeight = 60, kMaxHeight = 240;
inline constexpr float kMinScale = 0.5f, kMaxScale = 2.f;
// The lamp, in editor units.
inline constexpr float kLampL = 20.f, kLampT = 20.f, kLampR = 100.f, kLampB = 60.f;
inline constexpr unsigned char kBackground[3] = {20, 40, 60};
inline constexpr unsigned char kLampOff[3] = {0, 200, 0};
inline constexpr unsigned char kLampOn[3] = {200, 0, 0};

// "Idled" is raised once by idle code while the editor is open, so a host can see that idle ran. "Idle ticks"
// counts every idle tick and "Own-thread ticks" those that ran on another thread than the one that made the
// instance (the kit's own idle thread); idle code sets both without an edit. When "Ask scale" is on, the next idle
// tick with an editor asks it once for the scale kAskedScale, as a product's restored setting would, and turns it off.
// "Fixed page" picks the editor's page: off, the resizable one (kWidth x kHeight); on, a smaller one the host may not
// resize (kFixedWidth x kFixedHeight). An open editor switches at its next idle tick, as a product's page button does.
enum EParams { kLit = 0, kIdled, kIdleTicks, kOwnThreadTicks, kAskScale, kFixedPage, kNumParams };
inline constexpr float kAskedScale = 1.5f;
inline constexpr int kFixedWidth = 150, kFixedHeight = 100;

class EditorProbe final : public iplug::Plugin {
public:
  explicit EditorProbe(const iplug::InstanceInfo& info);
  void OnIdle() override;

private:
  std::thread::id mMadeOn = std::this_thread::get_id();
  bool mFixedPageShown = false;
};

}  // namespace kvtest::probe
