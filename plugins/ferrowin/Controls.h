/*
 * Splits each control into a thin class that handles input and a painter that works from plain
 * arguments. The classes override the kit's mouse and draw callbacks and read the bound parameter
 * whenever they need its value. Steppers receive their stepping rule and their text as functions,
 * so one class serves several parameters. The painters need just a NanoVG context and the state to
 * show, and can therefore be called without a control.
 */
#pragma once
// The small controls over the display: segmented selectors, steppers, the Match toggle, the settings gear and the
// Chain button. Each changes its parameter through the kit's user-input path, so the host hears of it.
#include <nanovg.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/IControl.h"

namespace ferrowin {

// Constrains a plain value by the control's parameter rules and sets it as the user's input.
void SetParameterFromUser(iplug::igraphics::IControl& control, double plain);
// The bound parameter's plain value (0 without one).
double ParameterValue(const iplug::igraphics::IControl& control);

// The labels define both the number of segments and the values, since segment i sets the parameter
// to i. With firstSegmentAmber, the accent is amber instead of cyan while segment 0 is selected.
class SegmentedControl : public iplug::igraphics::IControl {
public:
  SegmentedControl(float x, float y, float w, float h, int paramIdx, std::vector<std::string> labels, float textSize,
                   bool firstSegmentAmber);

  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  // Maps a window x coordinate to a segment index; positions outside the control give the nearest
  // end.
  int SegmentAt(float x) const;

private:
  float rx, ry, rw, rh;
  std::vector<std::string> labels;
  float textSize;
  bool firstSegmentAmber;
  // Updated on mouse movement and not reset on leaving, so it has to be read together with
  // GetMouseIsOver.
  int hoverSegment = -1;
};

using StepFunction = std::function<double(double value, int direction, bool shift)>;
using DisplayFunction = std::function<std::string(double value)>;

// The arrows and the wheel call Step, while the middle offers typing or a reset to the default.
// The step function gets the current plain value and returns the wanted one, which is constrained
// afterwards.
class StepperControl : public iplug::igraphics::IControl {
public:
  StepperControl(float x, float y, float w, float h, int paramIdx, StepFunction step, DisplayFunction display);

  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const iplug::igraphics::IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  // direction is 1 or -1; shift asks the step function for its larger step.
  void Step(int direction, bool shift);

private:
  int ZoneAt(float x) const;  // -1 left arrow, +1 right arrow, 0 middle

  float rx, ry, rw, rh;
  StepFunction step;
  DisplayFunction display;
  // Starts in the middle zone, which lights neither arrow.
  int hoverZone = 0;
};

// Has a fixed place in the window and treats a parameter value above 0.5 as on, flipping it with
// each press.
class ToggleControl : public iplug::igraphics::IControl {
public:
  explicit ToggleControl(int paramIdx);
  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
};

// Has no parameter: a click runs action, and active is asked on each draw, so the owner holds the
// open or closed state. Either function may be empty.
class GearControl : public iplug::igraphics::IControl {
public:
  GearControl(float x, float y, float w, float h, std::function<void()> action, std::function<bool()> active);
  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;

private:
  float rx, ry, rw, rh;
  std::function<void()> action;
  std::function<bool()> active;
};

// Toggles like the Match switch but also remembers the press, so that it can look pushed in until
// the mouse is released.
class ChainButtonControl : public iplug::igraphics::IControl {
public:
  explicit ChainButtonControl(int paramIdx);
  void Draw(iplug::igraphics::IGraphics& g) override;
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  bool Pressed() const { return pressed; }

private:
  bool pressed = false;
};

// Step and display functions of the three steppers.
double LinkChannelStep(double v, int direction, bool shift);
double ResponseStep(double v, int direction, bool shift);
// Goes to whole values, one at a time or six with shift.
double RangeStep(double v, int direction, bool shift);
std::string LinkChannelDisplay(double v);
std::string RangeDisplay(double v);

// Painters.
void DrawSegments(NVGcontext* vg, float x, float y, float w, float h, const std::vector<std::string>& labels,
                  int selected, int hover, NVGcolor accent, float textSize);
// leftLit and rightLit colour the arrows, and text is drawn as given, without shrinking it to the
// width.
void DrawStepper(NVGcontext* vg, float x, float y, float w, float h, const std::string& text, bool leftLit,
                 bool rightLit, float size);
void DrawGear(NVGcontext* vg, float x, float y, float w, float h, bool active, bool hovered);
void DrawChainButton(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hovered, bool pressed);

}  // namespace ferrowin
