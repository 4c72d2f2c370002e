#pragma once
// The EQ view's UNMASK button and its menu: the tracks that overlap the viewed track, ticked when their EQ already
// gives way to it. A tick or untick goes through the menu's item callback; a press beside the menu closes it.
#include <functional>

#include "Controls.h"

namespace levora {

namespace ui {
void DrawUnmaskButton(NVGcontext* vg, const Rect& r, int count, bool open, bool hovered);
// The rows of `vm.unmaskPartners` in `r`; hoveredRow -1 for none.
void DrawUnmaskMenu(NVGcontext* vg, const Rect& r, const ViewModel& vm, int hoveredRow);
}  // namespace ui

class UnmaskButtonControl : public GsControl {
public:
  UnmaskButtonControl(const ui::Rect& r, const ViewModel& viewModel, std::function<bool()> isOpen,
                      std::function<void()> click);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  const ViewModel* viewModel;
  std::function<bool()> isOpen;
  std::function<void()> click;
};

// Covers the whole EQ view while shown, so that a press anywhere outside the menu box closes it.
class UnmaskMenuControl : public GsControl {
public:
  UnmaskMenuControl(const ViewModel& viewModel, std::function<void()> close,
                    std::function<void(const ui::UnmaskItem&)> toggleItem);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;
  int HoveredRow() const { return hoverRow; }

private:
  const ViewModel* viewModel;
  std::function<void()> close;
  std::function<void(const ui::UnmaskItem&)> toggleItem;
  int hoverRow = -1;
};

}  // namespace levora
