#pragma once
// The editor's control classes. Each keeps only what its input needs and hands drawing to a painter; values come
// from the bound parameter or the plug-in on every draw. Boxes are x, y, width, height in design units.
#include <functional>
#include <string>
#include <vector>

#include "DisplayState.h"
#include "EditorPainters.h"
#include "OverlayHost.h"
#include "OverlayState.h"
#include "OverlayText.h"
#include "kit/graphics/ICornerResizerControl.h"
#include "kit/graphics/IControl.h"

namespace chronalt {

using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IRECT;

struct Box {
  float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
  IRECT Rect(float grow = 0.f) const { return IRECT(x - grow, y - grow, x + w + grow, y + h + grow); }
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool Empty() const { return x == 0.f && y == 0.f && w == 0.f && h == 0.f; }
};

// The style of every text field the editor opens: Saira, white on the dark entry background.
iplug::igraphics::IText EntryStyle(float size, iplug::igraphics::EAlign align);

// A control bound to a parameter that sets it as a user edit (clamped, stepped, told to the host).
class ParamControl : public IControl {
public:
  ParamControl(const IRECT& rect, int paramIdx) : IControl(rect, paramIdx) {}
  double RealValue() const;
  void SetRealValue(double value);
};

class DisplayControl : public IControl {
public:
  explicit DisplayControl(const IRECT& rect);
  void Draw(IGraphics& g) override;
  DisplayState& State() { return mState; }

private:
  DisplayState mState;
};

class MainButtonControl : public ParamControl {
public:
  MainButtonControl(const Box& box, int paramIdx);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

private:
  Box mBox;
  bool mPressed = false;
};

class SettingsButtonControl : public IControl {
public:
  SettingsButtonControl(const Box& box, std::function<void()> onClick);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

private:
  Box mBox;
  std::function<void()> mOnClick;
  bool mPressed = false;
};

class ToggleControl : public ParamControl {
public:
  ToggleControl(const Box& box, int paramIdx);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;

private:
  Box mBox;
};

struct StepperSettings {
  double step = 1.0;
  double bigStep = 1.0;
  double quantum = 0.0;
  std::function<std::string(double)> display;
  std::function<std::string(double)> edit;      // optional
  std::function<double(const std::string&)> parse;  // optional
};

class StepperControl : public ParamControl {
public:
  StepperControl(const Box& box, int paramIdx, StepperSettings settings);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;

  void Step(double delta);
  double Quantize(double value) const;
  int Zone(float x) const;

private:
  Box mBox;
  StepperSettings mSettings;
  int mHoverZone = 0;
};

class SegmentedControl : public ParamControl {
public:
  SegmentedControl(const Box& box, int paramIdx, std::vector<std::string> labels);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  int SegmentAt(float x) const;

private:
  Box mBox;
  std::vector<std::string> mLabels;
  int mHovered = -1;
};

class ResetControl : public IControl {
public:
  ResetControl(const Box& box, std::function<void()> onConfirmed);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // One editor update: an armed button gives up after 30 of them.
  void Tick();
  bool Armed() const { return mArmed; }

private:
  Box mBox;
  std::function<void()> mOnConfirmed;
  bool mArmed = false;
  int mArmedTicks = 0;
};

class ClickAreaControl : public IControl {
public:
  ClickAreaControl(const Box& box, std::function<void()> onClick, std::function<void()> onHoverChange = nullptr);
  void Draw(IGraphics& g) override { (void)g; }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

private:
  std::function<void()> mOnClick;
  std::function<void()> mOnHoverChange;
};

class ProjectNameControl : public IControl {
public:
  ProjectNameControl(const Box& box, std::function<std::string()> getText,
                     std::function<void(const std::string&)> setText, std::function<bool()> editable);
  void Draw(IGraphics& g) override { (void)g; }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;

private:
  bool Editable() const { return !mEditable || mEditable(); }
  std::function<std::string()> mGetText;
  std::function<void(const std::string&)> mSetText;
  std::function<bool()> mEditable;
};

class OverlayControl : public IControl {
public:
  OverlayControl(const IRECT& rect, OverlayHost& host);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnTextEntryCompletion(const char* text, int valIdx) override;

  // Fetches the host's data into a fresh record for the view state, as every draw does.
  OverlayState Refresh();
  // Whether the host's data now draws another picture than the last draw did.
  bool PictureChanged();
  const OverlayState& ViewState() const { return mView; }
  // The plug-in's view state reaches the control: the page shown and whether the language list is open.
  void SetView(int32_t page, bool languageListOpen);

private:
  void OpenEntry(const IRECT& rect, const std::string& text, float size, int number);

  OverlayHost& mHost;
  OverlayState mLast;
  OverlayPicture mLastPicture;  // what the last draw showed
  OverlayState mView;
  std::vector<LogEntry> mRows;
  std::string mEditedEntryId;
};

// The kit's corner resizer, drawn as the maker's grip.
class ResizeGripControl : public iplug::igraphics::ICornerResizerControl {
public:
  ResizeGripControl(const IRECT& graphicsBounds, float size);
  void Draw(IGraphics& g) override;
};

// The about panel: a full-window layer; any click closes it.
class AboutPanelControl : public IControl {
public:
  AboutPanelControl(const IRECT& rect, AboutData data);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  const AboutData& Data() const { return mData; }

private:
  AboutData mData;
  bool mLinkHover = false;
};

}  // namespace chronalt
