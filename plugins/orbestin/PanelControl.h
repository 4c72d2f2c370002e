#pragma once
// The whole editor of the mid/side matrix as one kit control: it scales the 600 x 348 design space to its
// rectangle, forwards every pointer event to the panel model and reaches the plug-in through the kit.
#include <cstdint>
#include <functional>
#include <memory>

#include "Meter.h"
#include "Panel.h"
#include "PanelHost.h"
#include "ScopeRing.h"
#include "kit/graphics/IControl.h"

namespace iplug::igraphics {
class IGraphics;
}

namespace vrenn {

using MeterFunc = std::function<Meter()>;

class PanelControl : public iplug::igraphics::IControl, public ui::PanelHost {
public:
  PanelControl(const iplug::igraphics::IRECT& bounds, MeterFunc meterFunc, const ScopeRing* ring);

  // ---- Kit events ---------------------------------------------------------------------------------------------------
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  bool IsDirty() override;

  // ---- PanelHost ----------------------------------------------------------------------------------------------------
  double GetParamValue(int index) override;
  void BeginEdit(int index) override;
  void SetParamValue(int index, double plainValue) override;
  void EndEdit(int index) override;
  void PromptValueEntry(int index, const ui::PanelRect& rect, const char* text) override;
  Meter GetMeter() override { return mMeterFunc ? mMeterFunc() : Meter{}; }
  uint32_t CopyScope(float* destination, uint32_t capacity) override;

  const ui::Panel& GetPanel() const { return *mPanel; }
  int PendingEntry() const { return mPendingEntry; }

private:
  float Scale() const;
  float DesignX(float x) const;
  float DesignY(float y) const;
  double Now() const;

  std::unique_ptr<ui::Panel> mPanel;
  MeterFunc mMeterFunc;
  const ScopeRing* mRing;
  int mPendingEntry = -1;
  iplug::igraphics::IText mEntryStyle;
};

// The kit's layout function: fonts, the panel over the whole layer, scale limits and the corner resizer.
void LayoutEditor(iplug::igraphics::IGraphics* graphics, MeterFunc meterFunc, const ScopeRing* ring);

}  // namespace vrenn
