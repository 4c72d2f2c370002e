#pragma once
// The per-channel delay's editor: a fixed 500 x 366 layout drawn in code, scaled 75 % .. 200 % by a corner grip.
#include <string>

#include <nanovg.h>

namespace iplug::igraphics {
class IGraphics;
}

namespace kelvara {

class Stiltor;

constexpr int kStiltorEditorWidth = 500;
constexpr int kStiltorEditorHeight = 366;
constexpr float kStiltorMinScale = 0.75f;
constexpr float kStiltorMaxScale = 2.0f;

// Control tags.
enum EStiltorControlTag {
  kTagLeftDelay = 99,
  kTagRightDelay = 100,
  kTagInvertLeft = 102,
  kTagInvertRight = 103,
  kTagBypass = 104,
};

// Attaches every control once (nothing when the editor already has controls), then lays out for the link mode.
void LayoutStiltorEditor(Stiltor& plugin, iplug::igraphics::IGraphics* graphics);
// Places the value boxes and polarity toggles for the current link mode and shows or hides the right-hand pair.
void RelayoutStiltorEditor(const Stiltor& plugin, iplug::igraphics::IGraphics& graphics);

// Label above a value box for a link mode; right is the second box.
const char* DelayLabel(int linkMode, bool right);
// "44.1 kHz  |  LATENCY 441 SMP".
std::string FooterText(double sampleRate);
// The card, title, status dot, captions, panel, divider and footer behind the controls.
void DrawBackground(NVGcontext* vg, double sampleRate, bool bypassed);

}  // namespace kelvara
