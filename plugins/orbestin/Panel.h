#pragma once
// The editor's model: the hit-testable items and help regions in a 600 x 348 design space, the pointer and
// knob-gesture state, the tooltip timing and the vectorscope's display gain. All on the user-interface thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PanelHost.h"
#include "kit/graphics/CurveRaster.h"

namespace vrenn::ui {

inline constexpr float kDesignWidth = 600.f;
inline constexpr float kDesignHeight = 348.f;
inline constexpr double kHelpDelaySeconds = 0.6;

enum class PanelItemKind : int32_t { Knob = 0, Button = 1, Routing = 2, Toggle = 3 };

struct PanelItem {
  PanelItemKind kind;
  int32_t param;
  float x, y, w, h;
  const char* label;
  bool accent;  // amber when on; on a routing pair: the output row

  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct HelpRegion {
  float x, y, w, h;
  const char* text;

  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The meter rows as drawn: texts and dot positions (design units, rounded to what a frame can show).
struct MeterView {
  bool hasSignal = false;
  bool negative = false;  // correlation below zero
  bool peaking = false;   // the footer shows the peak
  std::string correlation, balance, footer;
  float correlationX = 0.f, balanceX = 0.f;
  bool operator==(const MeterView&) const = default;
};
MeterView ViewOfMeter(const Meter& m);

struct HelpText {
  std::string text;
  bool knobHint = false;
};

// The help text of an item's parameter for the routing index; nullptr for parameters without help.
const char* ItemHelpText(const PanelItem& item, int routing);
extern const char* const kKnobHint;

class Panel {
public:
  static constexpr uint32_t kScopeCapacity = 512;

  explicit Panel(PanelHost* host);

  int HitTest(float x, float y) const;
  bool IsLockedByRouting(int param) const;
  void SetParam(int param, double value);

  // Pointer input in design units. now: seconds on a steady clock.
  void OnMouseDown(float x, float y, bool shift, bool alt);
  void OnMouseUp();
  void OnMouseDrag(float x, float y, bool shift);
  void OnMouseWheel(float x, float y, float delta, bool shift);
  void OnMouseDblClick(float x, float y);
  void OnMouseOver(float x, float y, double now);
  void OnMouseOut();

  // A tooltip is due (whether or not it has been drawn yet).
  bool HelpWanted(double now) const;
  std::optional<HelpText> ChooseHelp(double now) const;

  void Draw(NVGcontext* vg, double now);
  // The meters or the vectorscope would draw differently from the last frame: a changed meter text or dot, other
  // scope points, or a display gain still on its way.
  bool LiveViewChanged();

  const std::vector<PanelItem>& Items() const { return items; }
  const std::vector<HelpRegion>& HelpRegions() const { return helpRegions; }
  int HoverItem() const { return hoverItem; }
  int HoverRegion() const { return hoverRegion; }
  int PressedItem() const { return pressedItem; }
  bool HelpShown() const { return helpShown; }
  double ScopeGain() const { return scopeGain; }

private:
  int Routing() const;
  bool OutputIsMSNow() const { return Routing() == 1 || Routing() == 3; }
  void DrawKnob(NVGcontext* vg, const PanelItem& item, bool dim);
  void DrawButton(NVGcontext* vg, const PanelItem& item);
  void DrawRoutingPair(NVGcontext* vg, const PanelItem& item, int routing);
  void DrawToggle(NVGcontext* vg, const PanelItem& item);
  void DrawScope(NVGcontext* vg, bool bypassed);
  void DrawMeters(NVGcontext* vg);
  void DrawHelp(NVGcontext* vg, double now);

  std::vector<PanelItem> items;
  std::vector<HelpRegion> helpRegions;
  int hoverItem = -1;
  int hoverRegion = -1;
  float mouseX = 0.f, mouseY = 0.f;
  bool helpShown = false;
  bool clickedSinceHover = false;
  double hoverSince = 0.0;
  PanelHost* host;
  int pressedItem = -1;
  bool dragged = false;
  float dragX = 0.f, dragY = 0.f;
  double dragValue = 0.0;
  double scopeGain = 1.0;
  uint32_t scopeCount = 0;  // points in scopeBuffer
  alignas(32) std::array<float, 2 * kScopeCapacity> scopeBuffer{};
  alignas(32) std::array<float, 2 * kScopeCapacity> scopeProbe{};  // the newest points, not drawn yet
  // The points' squares in device pixels, painted into the layer that shows them.
  std::array<iplug::igraphics::CurveRaster::Rect, kScopeCapacity> scopeSquares{};
  iplug::igraphics::CurveLayer scopeLayer;
  MeterView shownMeter;
};

}  // namespace vrenn::ui
