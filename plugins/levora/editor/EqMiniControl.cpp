// The EQ preview of the track page: the large graph's picture at small size, a hint while the EQ is empty, and the
// mark that says a click opens it.
#include "EqMiniControl.h"

#include "Draw.h"
#include "DrawEq.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

namespace ui {

void DrawEqMini(NVGcontext* vg, const Rect& r, const ViewModel& vm, bool hovered)
{
  DrawEqGraph(vg, r, vm, false, -1, -1);
  bool anyBand = false;
  for (const eq::Band& b : vm.eqState.bands) anyBand = anyBand || b.used;
  if (!anyBand)
    DrawSpacedText(vg, r.x + r.w / 2, r.y + 20, "Klicken zum Öffnen  ·  UNMASK setzt die Punkte", 11,
                   Rgb(88, 91, 97), 0.3f, 1, "Saira");
  if (hovered) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1, 4);
    nvgStrokeColor(vg, Rgb(62, 232, 242, 120));
    nvgStrokeWidth(vg, 1.0f);
    nvgStroke(vg);
  }
  // The open mark: the corners of a 9 x 9 square.
  const float cx = r.x + r.w - 11, cy = r.y + 11, h = 4.5f, arm = 3.0f;
  nvgBeginPath(vg);
  for (const float sx : {-1.0f, 1.0f})
    for (const float sy : {-1.0f, 1.0f}) {
      const float px = cx + sx * h, py = cy + sy * h;
      nvgMoveTo(vg, px - sx * arm, py);
      nvgLineTo(vg, px, py);
      nvgLineTo(vg, px, py - sy * arm);
    }
  nvgStrokeColor(vg, hovered ? kCyan() : Rgb(176, 179, 185));
  nvgStrokeWidth(vg, 1.4f);
  nvgLineCap(vg, NVG_ROUND);
  nvgStroke(vg);
}

}  // namespace ui

EqMiniControl::EqMiniControl(const ui::Rect& r, const ViewModel& vm, std::function<void()> click_)
: GsControl(r), viewModel(&vm), click(std::move(click_))
{
}

void EqMiniControl::OnMouseDown(float, float, const IMouseMod& mod)
{
  if (mod.R) return;
  if (click) click();
  SetDirty(false);
}

void EqMiniControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  ui::DrawEqMini(vg, layoutRect, *viewModel, GetMouseIsOver());
  nvgRestore(vg);
}

}  // namespace levora
