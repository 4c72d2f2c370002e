#pragma once
// An editor drawn with NanoVG: the attached controls, their events, the frame loop, fonts, images, text entry,
// pop-up menus, cursors, the corner resizer and the scales. Sizes are in editor units; the window is
// Width() x Height() units drawn at GetTotalScale() pixels per unit: the editor's own scale (GetDrawScale, which the
// plug-in remembers and a corner resizer changes) times the screen's (GetScreenScale, from the host or the desktop,
// never stored).
//
// Life cycle: the plug-in's make-graphics function creates it (MakeGraphics); a window makes its GL context current
// and calls OpenWindow, which creates the NanoVG context, runs the product's layout function and links the editor
// to the plug-in; the window then asks IsDirty once per frame and calls Draw when it is. CloseWindow (or the
// destructor) unlinks it again.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nanovg.h>

#include "IControl.h"
#include "IPopupMenu.h"
#include "TileRegion.h"
#include "kit/core/Plugin.h"

namespace iplug::igraphics {

class ICornerResizerControl;
class FileDialogRun;
class TextEntry;
class PopupMenuView;
class RetainedPicture;
struct FrameUpdate;

inline NVGcolor ToNVGColor(const IColor& c)
{
  return nvgRGBA(static_cast<unsigned char>(c.R), static_cast<unsigned char>(c.G), static_cast<unsigned char>(c.B),
                 static_cast<unsigned char>(c.A));
}

using ILayoutFunc = std::function<void(IGraphics* graphics)>;

class IGraphics : public IEditorLink {
public:
  // delegate may be null (tests of the layer alone); fps is the frame rate the window drives.
  IGraphics(Plugin* delegate, int width, int height, int fps = 30, float scale = 1.f);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Window side --------------------------------------------------------------------------------------------------
  // With the window's GL context current. False when NanoVG cannot start (the editor stays closed).
  bool OpenWindow();
  void CloseWindow();
  bool IsOpen() const { return mVG != nullptr; }
  // A window that hosts the editor answers size requests (in pixels); without one the plug-in's host is asked.
  void SetWindowResizeHandler(std::function<bool(int pixelWidth, int pixelHeight)> handler)
  {
    mWindowResize = std::move(handler);
  }
  // Any control (or open menu, text entry, tooltip) wants a redraw.
  bool IsDirty();
  // Draws a frame into the current GL framebuffer of WindowWidth() x WindowHeight() pixels: whole, or over the last
  // one only where it differs (see SetFramebufferHoldsLastFrame).
  void Draw();
  // Before a Draw: the framebuffer still holds what the last Draw made (a window whose back buffer survives its
  // swaps, with its size and contents unchanged since). Counts for the next Draw only; that Draw then changes only
  // the pixels where what the controls draw differs from the last frame.
  void SetFramebufferHoldsLastFrame(bool holds) { mHoldsLastFrame = holds; }
  // After a Draw: the part of the framebuffer it changed (all of it when drawn whole, empty when the frame was the
  // last one again), for a window that shows only that.
  const TileRegion& ChangedRegion() const { return mChanged; }
  // During DrawBackdrop: the control's picture of the whole window, copied into the frame before the controls draw
  // (where the frame goes over the last one, only where it or the frame changed). The picture must live until the
  // Draw ends. False when it holds nothing.
  bool UseBackdrop(RetainedPicture& picture);
  // Draws into the picture anew at the window's pixels (the total scale), cleared to the background and clipped to
  // `bounds`: a control's still parts, for its backdrop. False when GL refuses.
  bool DrawIntoPicture(RetainedPicture& picture, const IRECT& bounds, const std::function<void(NVGcontext*)>& draw);
  int FPS() const { return mFPS; }

  // Pointer and key input from the window, in editor units.
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseOver(float x, float y, const IMouseMod& mod);  // pointer moved with no button held
  void OnMouseOut();                                         // pointer left the window
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  bool OnKeyDown(float x, float y, const IKeyPress& key);
  bool OnKeyUp(float x, float y, const IKeyPress& key);

  // ---- IEditorLink ------------------------------------------------------------------------------------------------
  void SendParameterValueFromDelegate(int paramIdx, double normalized) override;
  bool MayBeSeen() const override { return mMayBeSeen.load(std::memory_order_relaxed); }
  // The window says whether it may be seen.
  void SetMayBeSeen(bool seen) { mMayBeSeen.store(seen, std::memory_order_relaxed); }

  // ---- Size and scale ---------------------------------------------------------------------------------------------
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int WindowWidth() const { return int(float(mWidth) * GetTotalScale() + 0.5f); }
  int WindowHeight() const { return int(float(mHeight) * GetTotalScale() + 0.5f); }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  // Pixels per editor unit: what one unit is on the screen.
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  // The window sets the screen's scale (host or desktop); the editor keeps its size and own scale and asks nobody.
  // Ignored unless finite and positive.
  void SetScreenScale(float scale);
  IRECT GetBounds() const { return IRECT(0.f, 0.f, float(mWidth), float(mHeight)); }
  // Size and own scale: clamps to the size and scale limits, then asks the window (or the host) for consent, in
  // pixels. False when refused or unchanged. Runs the layout function again when SetLayoutOnResize is on.
  bool Resize(int width, int height, float scale);
  void SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi);
  // Limits of the own scale; the screen's scale is not limited by them.
  void SetScaleConstraints(float lo, float hi);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  void SetLayoutOnResize(bool layout) { mLayoutOnResize = layout; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  bool GetResizingInProcess() const { return mResizingInProcess; }
  // A corner drag resizes the editor until the button is released.
  void StartResizeGesture() { mResizingInProcess = true; }

  // ---- Controls ---------------------------------------------------------------------------------------------------
  // Takes ownership. Later controls lie on top and win the hit test.
  IControl* AttachControl(IControl* control, int ctrlTag = kNoTag, const char* group = "");
  int NControls() const { return int(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int ctrlTag) const;
  int GetControlIdx(const IControl* control) const;
  void RemoveControl(IControl* control);
  void RemoveAllControls();
  void ForAllControls(const std::function<void(IControl&)>& func);
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func);
  void ForControlInGroup(const char* group, const std::function<void(IControl&)>& func);
  void HideControlGroup(const char* group, bool hide);
  void SetAllControlsDirty();
  // The topmost visible control that takes the mouse at the point (the corner resizer first), or null.
  IControl* GetMouseControl(float x, float y) const;

  void AttachCornerResizer(EUIResizerMode mode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = COLOR_TRANSLUCENT, const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  // Takes ownership of a product's own resizer.
  void AttachCornerResizer(ICornerResizerControl* resizer, EUIResizerMode mode = EUIResizerMode::Scale,
                           bool layoutOnResize = false);
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }

  void SetBackgroundColor(const IColor& color) { mBackgroundColor = color; }
  const IColor& GetBackgroundColor() const { return mBackgroundColor; }
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  void EnableTooltips(bool enable) { mEnableTooltips = enable; }
  void SetTooltipDelay(double seconds) { mTooltipDelay = seconds; }
  // Runs before any control sees a key; true ends the key's journey.
  void SetKeyHandlerFunc(IKeyHandlerFunc func) { mKeyHandlerFunc = std::move(func); }

  // ---- Text entry and pop-up menus --------------------------------------------------------------------------------
  // Opens a one-line entry over bounds in the text's style (font, size, entry colours, alignment); Return commits
  // to control.OnTextEntryCompletion, a click elsewhere commits too, Escape cancels without a call.
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                       int valIdx = 0);
  bool IsInTextEntry() const;
  // Shows menu below (or above) bounds; the menu must live until the choice is made.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  bool IsPopupMenuOpen() const;

  // ---- Cursor and links -------------------------------------------------------------------------------------------
  ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
  ECursor GetMouseCursor() const { return mCursor; }
  // http, https, mailto and file addresses, or an absolute folder path; false when refused or not started.
  bool OpenURL(const char* url);

  // ---- Drawing ------------------------------------------------------------------------------------------------------
  NVGcontext* GetDrawContext() const { return mVG; }
  // Loads a TTF from the fonts folder under an id; a missing file is logged once and a fallback face takes the id.
  // False when the fallback stood in (or no face at all could be loaded).
  bool LoadFont(const char* fontID, const char* fileName);
  // Selects the style's face and size on the context.
  void SetTextStyle(const IText& text);
  float MeasureText(const IText& text, const char* str);
  void DrawText(const IText& text, const char* str, const IRECT& bounds);
  // NanoVG images, RGBA 8 bit per channel; 0 on failure.
  // Tests see every text as it is drawn (style, text, rectangle); null switches it off.
  void SetTextObserver(std::function<void(const IText&, const char*, const IRECT&)> observer)
  {
    mTextObserver = std::move(observer);
  }

  // Shapes in editor units. Thickness is in editor units too; angles are degrees, 0 up, growing clockwise.
  void FillRect(const IColor& color, const IRECT& bounds);
  void DrawRect(const IColor& color, const IRECT& bounds, float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r);
  void DrawCircle(const IColor& color, float cx, float cy, float r, float thickness = 1.f);
  void DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg, float thickness = 1.f);
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f);
  // Dashes of dashLength with gaps of the same length, starting with a dash at (x1, y1).
  void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness = 1.f,
                      float dashLength = 2.f);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3);
  // A rounded rectangle whose colour runs from start at (x1, y1) to end at (x2, y2).
  void FillRoundRectLinearGradient(const IColor& start, const IColor& end, float x1, float y1, float x2, float y2,
                                   const IRECT& bounds, float cornerRadius);
  // A path is built by the Path calls and used up by PathStroke or PathFill.
  void PathClear();
  void PathMoveTo(float x, float y);
  void PathLineTo(float x, float y);
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void PathClose();
  void PathStroke(const IColor& color, float thickness = 1.f, const IStrokeOptions& options = IStrokeOptions());
  void PathFill(const IColor& color);

  // ---- File dialogs -------------------------------------------------------------------------------------------------
  // Open or save dialog starting in path with fileName proposed; ext lists extensions without dots, blank
  // separated. The answer comes later, from a frame's IsDirty on the user-interface thread: fileName then holds the
  // chosen file and path its folder (both empty when cancelled), and completion runs once. The buffers must live
  // until then. A dialog asked for while another is open is answered empty.
  void PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action = EFileAction::Open,
                     const char* ext = "", IFileDialogCompletionHandlerFunc completion = nullptr);
  void PromptForDirectory(WDL_String& dir, IFileDialogCompletionHandlerFunc completion = nullptr);
  // Delivers a finished dialog's answer; true when one was. IsDirty calls it every frame.
  bool PollFileDialogs();

  int CreateImageRGBA(int width, int height, const unsigned char* rgba, int flags = 0);
  int LoadImagePNG(const unsigned char* data, size_t size, int flags = 0);
  void UpdateImage(int image, const unsigned char* rgba);
  void DeleteImage(int image);

  Plugin* GetDelegate() const { return mDelegate; }
  void SetLayoutFunc(ILayoutFunc func) { mLayoutFunc = std::move(func); }
  // Steady-clock seconds; tests replace it to drive tooltips.
  void SetClock(std::function<double()> clock) { mClock = std::move(clock); }
  double Now() const { return mClock(); }
  // Face the layer itself uses for menus and tooltips.
  static constexpr const char* kUIFont = "kv-ui";
  static constexpr const char* kUIFontFile = "Roboto-Regular.ttf";

private:
  friend class IControl;
  void RunLayout();
  void OnParamEditedByControl(IControl& control);
  IControl* ControlForKey(float x, float y) const;
  void SetMouseOverControl(IControl* control, float x, float y, const IMouseMod& mod);
  void BeginCapture(IControl* control);
  void EndCapture();
  void FinishPopupMenu(IPopupMenu* chosenMenu);
  void DrawControl(IControl& control);
  void DrawTooltip();
  bool TooltipWanted() const;

  Plugin* mDelegate = nullptr;
  int mWidth, mHeight, mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  int mMinWidth = 0, mMaxWidth = 1 << 16, mMinHeight = 0, mMaxHeight = 1 << 16;
  float mMinScale = 0.1f, mMaxScale = 10.f;
  bool mLayoutOnResize = false;
  bool mResizingInProcess = false;
  bool mEnableMouseOver = false;
  bool mEnableTooltips = false;
  double mTooltipDelay = 0.6;
  IColor mBackgroundColor = COLOR_BLACK;
  ECursor mCursor = ECursor::ARROW;

  NVGcontext* mVG = nullptr;
  bool mLinkedToDelegate = false;
  ILayoutFunc mLayoutFunc;
  IKeyHandlerFunc mKeyHandlerFunc;
  std::function<bool(int, int)> mWindowResize;
  std::function<double()> mClock;
  std::function<void(const IText&, const char*, const IRECT&)> mTextObserver;
  bool mPathOpen = false;
  std::vector<std::unique_ptr<FileDialogRun>> mDialogs;

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<TextEntry> mTextEntry;
  std::unique_ptr<PopupMenuView> mPopup;

  IControl* mCapture = nullptr;       // control that took the last press
  int mCaptureParam = kNoParameter;   // its parameter when pressed: the gesture ends on the same one
  // Controls removed while one of their own handlers may still be running; freed at the next event or frame.
  std::vector<std::unique_ptr<IControl>> mRetired;
  IControl* mMouseOver = nullptr;     // control under the pointer
  float mMouseX = 0.f, mMouseY = 0.f;
  double mHoverSince = 0.0;
  bool mTooltipShown = false;
  std::atomic<bool> mMayBeSeen{true};
  std::unique_ptr<FrameUpdate> mFrame;  // the frame being drawn
  bool mHoldsLastFrame = false;
  TileRegion mChanged;
};

// The kit's make-graphics call, for a product's mMakeGraphicsFunc.
IGraphics* MakeGraphics(Plugin& plugin, int width, int height, int fps = 30, float scale = 1.f);

// The plug-in's open editor, or null while it is closed.
inline IGraphics* GetUI(const Plugin& plugin) { return dynamic_cast<IGraphics*>(plugin.GetEditor()); }

// Calls the plug-in's make-graphics function; null when the plug-in has none.
std::unique_ptr<IGraphics> CreateEditorGraphics(Plugin& plugin);

}  // namespace iplug::igraphics
