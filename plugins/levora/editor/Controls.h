/*
 * Declares the controls the plug-in editor is built from. GsControl adds a rectangle in editor
 * units, an optional parameter redirect and a hit margin to the kit's IControl, and the other
 * classes here derive from it, apart from the corner resizer. Smaller controls get std::function
 * callbacks for reading state and reporting clicks, while larger ones keep a plain pointer to the
 * Editor, which they do not own and which must outlive them. The kit calls the mouse handlers and
 * Draw, and fields such as drag values, hover indexes and scroll positions carry state from one
 * call to the next. The drawing functions in levora::ui take that state as plain arguments, so the
 * geometry used for hit tests here has to match the geometry used there.
 */
#pragma once
// The editor's control family. A control reads what it shows from the view model or its callbacks and sends what it
// changes through its callbacks, its bound parameter, or (for the mixer) the strips' registry slots.
#include <functional>
#include <string>
#include <vector>

#include <nanovg.h>

#include "Editor.h"
#include "Layout.h"
#include "ViewModel.h"
#include "kit/graphics/IControl.h"
#include "kit/graphics/ICornerResizerControl.h"
#include "kit/graphics/IPopupMenu.h"

namespace levora {

using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;

// ui::Rect keeps an origin and a size while the kit's IRECT keeps four edges, so a layout
// rectangle cannot be handed to the kit as it is.
iplug::igraphics::IRECT ToIRECT(const ui::Rect& r);

class GsControl : public iplug::igraphics::IControl {
public:
  // The default of -1 is the kit's value for a control without a parameter.
  explicit GsControl(const ui::Rect& r, int param = -1);
  ui::Rect layoutRect;
  // Null until set from outside. It is a plain pointer, so the redirect must stay alive as long as
  // the control can use it.
  Editor::ParamRedirect* paramRedirect = nullptr;
  float hitMargin = 0.0f;

  void Place(const ui::Rect& r);
  double ParamValue() const;
  double NormalizedParamValue() const;
  void SetNormalizedValue(double v);
  bool Redirected() const;
};

// A push button whose look is computed on every draw.
class ButtonControl : public GsControl {
public:
  using Look = ButtonControlLook;
  // Both callbacks are stored in the control, so whatever they capture by reference must live at
  // least as long as the control does.
  ButtonControl(const ui::Rect& r, std::function<Look()> look, std::function<void()> click, int param = -1);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  bool pressed = false;

private:
  std::function<Look()> look;
  std::function<void()> click;
};

class PillControl : public GsControl {
public:
  // Unlike ButtonControl, param has no default here, so a pill without a parameter has to be given
  // -1 explicitly.
  PillControl(const ui::Rect& r, std::string label, int param, std::function<bool()> isOn,
              std::function<void()> click, std::function<bool()> isEnabled);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  bool On() const;

private:
  std::string label;
  std::function<bool()> isOn;
  std::function<void()> click;
  std::function<bool()> isEnabled;
};

class ArrowControl : public GsControl {
public:
  ArrowControl(const ui::Rect& r, int direction, std::function<void()> click, std::function<bool()> isEnabled);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  int direction;
  std::function<void()> click;
  std::function<bool()> isEnabled;
};

// A small single-action control: back, gear, title.
class ActionControl : public GsControl {
public:
  using Painter = std::function<void(NVGcontext*, const ui::Rect&, bool hovered)>;
  // The painter receives the NanoVG context, the rectangle and the hover flag, which lets one
  // class serve controls that look entirely different.
  ActionControl(const ui::Rect& r, Painter paint, std::function<void()> click);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  Painter paint;
  std::function<void()> click;
};

class ComboControl : public GsControl {
public:
  // The menu counts in positions, while current and choose deal in item values. ItemAt translates
  // between them, so a position must not be passed straight to choose: separators take up
  // positions too.
  ComboControl(const ui::Rect& r, std::vector<std::string> items, std::vector<int32_t> order,
               std::function<int32_t()> current, std::function<void(int32_t)> choose);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // The kit passes a null menu when the pop-up is dismissed without a selection, so the pointer
  // needs a test before use.
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;
  // What a menu position chooses; -1 for a separator or out of range.
  int32_t ItemAt(int position) const;
  void Choose(int position);

private:
  std::vector<std::string> items;
  std::vector<int32_t> order;
  std::function<int32_t()> current;
  std::function<void(int32_t)> choose;
  // A member rather than a local, because the selection arrives in a later call, when a menu on
  // the stack of OnMouseDown would be gone.
  iplug::igraphics::IPopupMenu menu;
};

class ModeSwitchControl : public GsControl {
public:
  // The mode is read as an int but set as a bool. DrawModeSwitch highlights LUFS for 0 and PEAK
  // for 1, and neither half for other values.
  ModeSwitchControl(const ui::Rect& r, std::function<int()> mode, std::function<void(bool)> setMode);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  std::function<int()> mode;
  std::function<void(bool)> setMode;
  // -1 matches neither half in DrawModeSwitch, so nothing is drawn as hovered.
  int hovered = -1;
};

class FaderControl : public GsControl {
public:
  // compact chooses between the two looks of DrawFader. The meter callback may return null, which
  // DrawFader takes as having no meter to draw.
  FaderControl(const ui::Rect& r, int param, bool compact, std::function<const MeterHold*()> meter);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void Draw(IGraphics& g) override;

private:
  void SetValueUnits(double v);
  bool compact;
  std::function<const MeterHold*()> meter;
  // The kit's drag call brings only the movement since the previous one, so the value reached so
  // far has to be kept between calls.
  bool dragging = false;
  double dragValue = 0.0;
};

class BarSliderControl : public GsControl {
public:
  BarSliderControl(const ui::Rect& r, int param, std::string format, bool lineLook,
                   std::function<bool()> isEnabled = nullptr);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void Draw(IGraphics& g) override;

private:
  // An empty callback counts as enabled. The order of the test matters, since calling an empty
  // std::function throws std::bad_function_call.
  bool Enabled() const { return !isEnabled || isEnabled(); }
  void SetUnits(double v);
  std::string format;
  bool lineLook;
  std::function<bool()> isEnabled;
};

// The TARGET bar of the track page: its value box edits the target; the rest opens and closes the fold section.
class FoldBarControl : public GsControl {
public:
  FoldBarControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;
  void Draw(IGraphics& g) override;
  ui::Rect ValueBox() const;

private:
  Editor* editor;
  bool dragging = false;
  float dragValue = 0.0f;
};

class MixerControl : public GsControl {
public:
  MixerControl(const ui::Rect& r, Editor& editor);
  int StripHeaderAt(float x, float y) const;
  int StripFaderAt(float x, float y) const;
  int StripPinkMixAt(float x, float y) const;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;
  // In editor units: strips are 76 wide, so a scroll of 76 puts the second strip at the left edge.
  float scroll = 0.0f;

private:
  ui::Rect Area() const;
  // dx, w, dy and h describe an area relative to a strip's corner. They must follow
  // DrawMixerStrips, where for example the fader is 56 wide and starts 10 across and 86 down.
  int StripAt(float x, float y, float dx, float w, float dy, float h) const;
  // DrawMixerStrips uses scroll unchecked, so the limit must be kept on this side. Ten strips are
  // 760 wide, so in an area of 380 the valid range is 0 to 380.
  void ClampScroll();
  void RequestLevelPlane(int strip, float db);
  void RequestPinkMix(int strip, float fraction);
  void SendParam(int strip, int index, float value);
  Editor* editor;
  // A drag is tied to a registry slot and not to a position in the strip list, because positions
  // can shift when strips come or go. -1 means no slot is held.
  int32_t faderSlot = -1, pinkSlot = -1;
  float faderValue = 0.0f, pinkValue = 100.0f;
  bool scrollDrag = false;
  // These are positions in the strip list, as DrawMixerStrips compares them with its loop index;
  // -1 matches no strip.
  int hoverFader = -1, hoverHeader = -1;
};

class SessionListControl : public GsControl {
public:
  SessionListControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& g) override;

private:
  // DrawSessionList draws rows 20 units high beginning with firstRow, so a point 45 below the top
  // lies on the third visible row.
  int RowAt(float y) const;
  Editor* editor;
  int firstRow = 0, hoverRow = -1;
};

class PinkMapControl : public GsControl {
public:
  PinkMapControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void Draw(IGraphics& g) override;

private:
  Editor* editor;
  // Must not become negative: DrawPinkMap uses it as an index and checks only the upper end.
  int firstRow = 0;
};

class TabsControl : public GsControl {
public:
  TabsControl(const ui::Rect& r, Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  // Tab numbers do not follow the drawn order, which is EQ 0, PHASE 2, SESSION 1, so the place
  // under the pointer is not yet the tab number.
  int TabAt(float x) const;
  Editor* editor;
  int hovered = -1;
};

// Whatever the editor draws over the whole window for a while: the notice, the overlap pop-up, the About page.
class BackgroundControl : public GsControl {
public:
  BackgroundControl(Editor& editor, std::string version);
  void Draw(IGraphics& g) override;

private:
  Editor* editor;
  std::string version;
};

class HintControl : public GsControl {
public:
  explicit HintControl(Editor& editor);
  void Draw(IGraphics& g) override;
  // Needs the NanoVG context because the height of wrapped text can only be measured with the font
  // at hand.
  ui::Rect Box(float width, float height, NVGcontext* vg) const;

private:
  Editor* editor;
};

class OverlapPopupControl : public GsControl {
public:
  explicit OverlapPopupControl(Editor& editor);
  void Draw(IGraphics& g) override;

private:
  Editor* editor;
};

class AboutOverlayControl : public GsControl {
public:
  explicit AboutOverlayControl(Editor& editor);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;

private:
  Editor* editor;
};

// Zooms the track view by a corner drag; resizes the master view with the kit's own drag.
class CornerResizer : public iplug::igraphics::ICornerResizerControl {
public:
  CornerResizer(const iplug::igraphics::IRECT& bounds, std::function<int()> viewMode, std::function<void(float)> setScale);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void ResetScale();
  float pendingZoom = 0.0f;

private:
  std::function<int()> viewMode;
  std::function<void(float)> setScale;
  bool zooming = false;
  // Drag calls deliver steps, so the total movement is summed up here and related to the scale at
  // the start of the drag.
  float startScale = 1.0f, accumX = 0.0f, accumY = 0.0f;
};

}  // namespace levora
