#pragma once
// One channel's delay: a value box with minus and plus buttons and a label row above it. Steps, drags (Shift for
// fine), Alt-click to 0, the wheel and typed values all end in SetDelay, which keeps whole samples within
// -latency .. 192000. The box shows samples or milliseconds as the display unit says.
#include <functional>
#include <string>

#include "kit/graphics/IControl.h"

namespace kelvara {

class DelayControl : public iplug::igraphics::IControl {
public:
  struct Callbacks {
    std::function<bool()> milliseconds;   // "Display unit" is milliseconds
    std::function<double()> sampleRate;   // at least 1
    std::function<std::string()> label;   // follows the link mode
  };
  enum EHoverZone { kHoverNone, kHoverMinus, kHoverPlus };
  static constexpr float kLabelRow = 18.f;

  // box: the value box, x, y, width, height.
  DelayControl(float x, float y, float w, float h, int paramIdx, Callbacks callbacks);

  // Moves the value box; the control reaches kLabelRow higher for its label row and is hit in the box only.
  void SetBox(float x, float y, float w, float h);
  iplug::igraphics::IRECT Box() const { return GetTargetRECT(); }

  // The bound delay in whole samples, as processing uses it.
  double DisplayedDelay() const;
  void SetDelay(double samples);
  void Step(int direction, bool fine);
  void OpenTextEntry();

  // Texts as drawn: the value in the display unit, and the line above it in the other unit (or the drag hint).
  std::string MainText() const;
  std::string SecondaryText() const;
  int HoverZone() const { return hoverZone; }
  bool IsDragging() const { return dragging; }
  bool IsFine() const { return fine; }

  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  bool OnKeyDown(float x, float y, const iplug::igraphics::IKeyPress& key) override;
  bool OnKeyUp(float x, float y, const iplug::igraphics::IKeyPress& key) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;

private:
  bool Milliseconds() const { return callbacks.milliseconds && callbacks.milliseconds(); }
  double SampleRate() const;
  EHoverZone ZoneAt(float x) const;
  // Samples per step or per dragged pixel before the fine factor.
  double Unit(double samplesWithoutMs) const;
  // Wraps an edit the kit does not wrap itself (wheel, typed text) in a host gesture.
  void AsHostGesture(const std::function<void()>& edit);
  bool FineKey(const iplug::igraphics::IKeyPress& key);
  void DrawValueBox(iplug::igraphics::IGraphics& g, const std::string& text);

  Callbacks callbacks;
  bool pressed = false;
  bool dragging = false;
  bool fine = false;
  bool horizontal = true;
  float pressX = 0.f, pressY = 0.f;
  double dragValue = 0.0;
  int hoverZone = kHoverNone;
};

// A typed delay: commas count as decimal points; a number with nothing but white space after it, or nothing.
bool ParseTypedNumber(const std::string& text, double& value);

}  // namespace kelvara
