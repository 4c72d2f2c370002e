#pragma once
// The controls of the large EQ view: the graph with its points, the band panel of the selected point and the
// AMOUNT line slider. They edit through the editor (the shown EQ through its engine or pending buffer, a keyed band
// through its own track) and show the view model.
#include <functional>
#include <vector>

#include "Controls.h"
#include "EqGraphModel.h"

namespace levora {

class EqGraphControl : public GsControl {
public:
  EqGraphControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;

  ui::EqGraphFrame Frame() const;
  int32_t hoverPoint = -1;
  bool hoverHandle = false;
  int32_t dragPoint = -1;

private:
  void Select(int32_t point);
  Editor* editor;
  bool dragOnHandle = false, dragOnRing = false;
  ui::EqDragStart start;
  float dragDX = 0.0f, dragDY = 0.0f;
};

class EqBandPanelControl : public GsControl {
public:
  EqBandPanelControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;
  // Hit where the card is drawn for the selected point now, even before the next frame has moved it there.
  bool IsHit(float x, float y) const override;

  // Moves the card next to the selected point; false when no point is selected.
  bool Follow();
  const iplug::igraphics::IPopupMenu& Menu() const { return menu; }
  int32_t menuKind = 0;  // 1 type, 2 side-chain source, 3 track
  int32_t editField = 0;

private:
  bool Placement(ui::Rect& r) const;
  // The selected point's EQ and the band inside it; false when the point does not exist.
  bool Edited(eq::State& state, eq::Band*& band) const;
  int32_t OwnerSlot() const;
  void Apply(const eq::State& state);
  void Press(float x, float y, const IMouseMod& mod);
  void OpenTrackMenu(const ui::Rect& at);
  void OpenSourceMenu(const eq::Band& band, const ui::Rect& at);
  void OpenTypeMenu(const eq::Band& band, const ui::Rect& at);
  Editor* editor;
  int32_t hoverField = 0, dragField = 0;
  float accumulator = 0.0f;
  iplug::igraphics::IPopupMenu menu;
  std::vector<int32_t> menuSlots, trackMenuSlots;
};

// A line slider over a value 0..1 reached through callbacks, not a parameter.
class FuncLineSliderControl : public GsControl {
public:
  FuncLineSliderControl(const ui::Rect& r, std::function<float()> get, std::function<void(float)> set,
                        float defaultValue);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void Draw(IGraphics& g) override;

private:
  std::function<float()> get;
  std::function<void(float)> set;
  float defaultValue;
};

}  // namespace levora
