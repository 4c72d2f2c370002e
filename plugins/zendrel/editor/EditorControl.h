#pragma once
// The whole editor as one control: it draws each frame from a fresh snapshot and hit-tests the pointer itself
// against its fixed layout and the regions its own last frame left.
#include <optional>
#include <string>

#include "EditorRegions.h"
#include "EditorSnapshot.h"
#include "kit/graphics/IControl.h"

class Zendrel;

namespace zendrel {

struct AboutInfo {
  std::string version;
  std::string format = "VST3";
  std::string system = "Linux";
};

inline constexpr const char* kVersionText = "V1.0.3";

// 1 inside the footer's logo area (18, 546, 164, 24).
int HitTestFooter(float x, float y);

class EditorControl : public iplug::igraphics::IControl {
public:
  EditorControl(const iplug::igraphics::IRECT& bounds, Zendrel& plugin);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  // The hub and the other instances change without a parameter moving: dirty whenever a fresh snapshot differs
  // from the one the last frame painted, besides input, hover and resizing.
  bool IsDirty() override;

  EditorHit HitTest(float x, float y) const;
  // The snapshot a frame of this editor paints from.
  EditorSnapshot MakeSnapshot() const;

  bool AboutOpen() const { return aboutOpen; }
  const AboutInfo& About() const { return about; }
  float Scroll() const { return scroll; }
  const EditorHit& Hover() const { return hover; }
  const EditorRegions& Regions() const { return regions; }

private:
  void SetParamFromUI(int paramIdx, double normalized);
  void ToggleParam(int paramIdx);
  void SetHover(const EditorHit& hit);
  void ClearHover();
  void PressMainView(float x, float y, const iplug::igraphics::IMouseMod& mod);
  void PressSwitch(const EditorHit& hit, float x, float y);
  float MaxScroll() const;

  Zendrel& plugin;
  AboutInfo about;
  bool aboutOpen = false;
  int aboutHover = 0;
  int footerHover = 0;
  EditorHit hover;
  int drag = kHitNone;
  float scroll = 0.0f;
  EditorRegions regions;
  std::optional<EditorSnapshot> drawn;
};

}  // namespace zendrel
