#pragma once
// The base of every control: its rectangles, visibility, mouse handling flags, dirty state, tag and group,
// tooltip and parameter binding. Values are normalised 0..1, as the host sees the bound parameter.
#include <string>

#include "IGraphicsStructs.h"

namespace iplug {
class Plugin;
class IParam;
}

namespace iplug::igraphics {

class IControl {
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- Events, in editor units ------------------------------------------------------------------------------------
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) { (void)x; (void)y; (void)mod; }
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
  {
    (void)x; (void)y; (void)dX; (void)dY; (void)mod;
  }
  // The second press of a double click; by default it acts as another press.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }
  // d is in wheel notches, positive away from the user.
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) { (void)x; (void)y; (void)mod; (void)d; }
  virtual bool OnKeyDown(float x, float y, const IKeyPress& key) { (void)x; (void)y; (void)key; return false; }
  virtual bool OnKeyUp(float x, float y, const IKeyPress& key) { (void)x; (void)y; (void)key; return false; }
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // The committed text (never null) of an entry this control opened.
  virtual void OnTextEntryCompletion(const char* text, int valIdx) { (void)text; (void)valIdx; }
  // menu is the (sub)menu holding the chosen item, nullptr when the menu was dismissed.
  virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) { (void)menu; (void)valIdx; }
  virtual void OnResize() {}
  virtual void OnRescale() {}
  virtual void OnAttached() {}

  // Before the frame's vector drawing: a control that keeps a picture of the whole window (a RetainedPicture, drawn
  // with the graphics' NanoVG context outside any frame) hands it to IGraphics::UseBackdrop here and returns true, so
  // that Draw only adds what moves; the frame's colour is then not cleared, only its stencil. False: it gave none.
  virtual bool DrawBackdrop(IGraphics& g) { (void)g; return false; }
  virtual void Draw(IGraphics& g) = 0;
  // Asked once per frame; true makes the editor redraw.
  virtual bool IsDirty() { return mDirty; }
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

  // ---- Values -------------------------------------------------------------------------------------------------------
  double GetValue() const { return mValue; }
  void SetValue(double normalized) { mValue = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized; }
  // A value from the host or the plug-in: shown, not sent back.
  virtual void SetValueFromDelegate(double normalized, int valIdx = 0);
  // A value the user made: shown, sent to the plug-in and the host, and the action function runs.
  virtual void SetValueFromUserInput(double normalized, int valIdx = 0);
  void SetValueToDefault();

  int GetParamIdx() const { return mParamIdx; }
  void SetParamIdx(int paramIdx) { mParamIdx = paramIdx; }
  const IParam* GetParam() const;
  void SetActionFunction(IActionFunction func) { mActionFunc = std::move(func); }

  // ---- Dirty state ------------------------------------------------------------------------------------------------
  // triggerAction: also send the value to the plug-in (when bound) and run the action function.
  void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  void SetClean() { mDirty = false; }

  // ---- Geometry -----------------------------------------------------------------------------------------------------
  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; SetDirty(false); }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; SetDirty(false); }
  // Moves the control: both rectangles, mouse-over cleared, OnResize called.
  void SetTargetAndDrawRECTs(const IRECT& r);
  // How far the drawing may reach beyond the rectangle on every side (a glow round a switch); 0 clips to it.
  void SetDrawMargin(float margin) { mDrawMargin = margin > 0.f ? margin : 0.f; }
  float GetDrawMargin() const { return mDrawMargin; }

  // ---- Flags --------------------------------------------------------------------------------------------------------
  void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetDisabled(bool disabled) { mDisabled = disabled; SetDirty(false); }
  bool IsDisabled() const { return mDisabled; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  void SetTooltip(const char* text) { mTooltip = text ? text : ""; }
  const char* GetTooltip() const { return mTooltip.c_str(); }
  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.c_str(); }
  // Longest text (in characters) the user may type into an entry this control opens; 0 is no limit.
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetText(const IText& text) { mText = text; }
  const IText& GetText() const { return mText; }

  IGraphics* GetUI() const { return mGraphics; }
  Plugin* GetDelegate() const;

private:
  friend class IGraphics;
  void SetGraphics(IGraphics* g, int tag, const char* group);

  IGraphics* mGraphics = nullptr;
  IRECT mRECT, mTargetRECT;
  float mDrawMargin = 0.f;
  int mParamIdx = kNoParameter;
  IActionFunction mActionFunc;
  double mValue = 0.0;
  bool mDirty = true;
  bool mHide = false;
  bool mIgnoreMouse = false;
  bool mDisabled = false;
  std::string mTooltip;
  int mTag = kNoTag;
  std::string mGroup;
  int mTextEntryLength = 0;
  IText mText;

protected:
  bool mMouseIsOver = false;
};

}  // namespace iplug::igraphics
