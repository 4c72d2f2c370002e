#pragma once
// What the editor panel needs from its owner: parameter values and edit gestures, the text entry, the meters and
// the vectorscope points. PanelControl implements it over the kit; tests implement it with a fake.
#include <cstdint>

#include "Meter.h"

namespace vrenn::ui {

struct PanelRect {
  float x, y, w, h;
};

class PanelHost {
public:
  virtual ~PanelHost() = default;
  virtual double GetParamValue(int index) = 0;  // plain value
  virtual void BeginEdit(int index) = 0;
  virtual void SetParamValue(int index, double plainValue) = 0;
  virtual void EndEdit(int index) = 0;
  // Opens the text entry over the rectangle (design units), prefilled with text.
  virtual void PromptValueEntry(int index, const PanelRect& rect, const char* text) = 0;
  virtual Meter GetMeter() = 0;
  // The newest scope points, oldest first, as x, y pairs; returns how many were copied.
  virtual uint32_t CopyScope(float* destination, uint32_t capacity) = 0;
};

}  // namespace vrenn::ui
