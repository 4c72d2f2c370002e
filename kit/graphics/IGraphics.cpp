/*
 * Runs one editor: it owns the controls, draws them through NanoVG, routes mouse and key events to
 * them, and passes parameter values and size changes between them and the plugin. OpenWindow has
 * to come before drawing, fonts and images, which need the context it creates; it then runs the
 * layout function, where controls can be attached. An open popup menu or text entry gets input
 * ahead of the controls, and a press captures its control until the release. Removed controls wait
 * in mRetired until a later draw or input event, so a control can be removed from inside its own
 * handler. Positions are in logical units, which the draw scale and the screen scale turn into
 * pixels.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "EmbeddedFonts.h"
#include "FileDialogRun.h"
#include "FontFolder.h"
#include "ICornerResizerControl.h"
#include "NanoVGBackend.h"
#include "PopupMenuView.h"
#include "TextEntry.h"
#include "platform/OpenLink.h"
#include "kit/core/RatePace.h"

namespace iplug::igraphics {

namespace {
const IText kTooltipText(12.f, IColor(255, 20, 22, 26), IGraphics::kUIFont, EAlign::Near);
}  // namespace

// Width, height and frame rate are raised to at least 1, and a scale that is not finite and
// positive becomes 1, so later divisions by them have a usable divisor. No window or context
// exists until OpenWindow.
IGraphics::IGraphics(Plugin* delegate, int width, int height, int fps, float scale)
: mDelegate(delegate), mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mFPS(std::max(fps, 1)),
  mDrawScale(std::isfinite(scale) && scale > 0.f ? scale : 1.f), mClock(SteadySeconds)
{
  if (delegate) mLayoutFunc = delegate->mLayoutFunc;
}

IGraphics::~IGraphics() { CloseWindow(); }

IGraphics* MakeGraphics(Plugin& plugin, int width, int height, int fps, float scale)
{
  return new IGraphics(&plugin, width, height, fps, scale);
}

std::unique_ptr<IGraphics> CreateEditorGraphics(Plugin& plugin)
{
  if (!plugin.mMakeGraphicsFunc) return nullptr;
  // The unique_ptr takes ownership of the raw pointer that the plugin's function returns.
  return std::unique_ptr<IGraphics>(plugin.mMakeGraphicsFunc());
}

// ---- Window side ---------------------------------------------------------------------------------------------------

bool IGraphics::OpenWindow()
{
  if (mVG) return true;
  mVG = CreateNanoVGContext();
  if (!mVG) return false;
  // The layer's own face for menus and tooltips, compiled in like the products' faces, which come from their layout.
  LoadFont(kUIFont, kUIFontFile);
  // The layout runs after the context exists, because LoadFont and the image functions fail
  // without one. It runs before the parameter values are sent below, because those reach only
  // controls that are already attached.
  RunLayout();
  if (mDelegate) {
    mDelegate->AttachEditor(this);
    mLinkedToDelegate = true;
    mDelegate->SetEditorSize(mWidth, mHeight, mDrawScale);
    for (int i = 0; i < mDelegate->NParams(); ++i)
      SendParameterValueFromDelegate(i, mDelegate->GetParam(i)->GetNormalized());
  }
  SetAllControlsDirty();
  return true;
}

// Undoes OpenWindow in reverse dependency order: the popup and the text entry refer to their owner
// controls, so they go first, and the controls go while the NanoVG context still exists. A second
// call, such as the destructor's after an explicit close, finds nothing left to release.
void IGraphics::CloseWindow()
{
  // The delegate is detached only if this object attached itself and is still the current editor,
  // so closing an old editor does not unhook a newer one.
  if (mLinkedToDelegate && mDelegate && mDelegate->GetEditor() == this) mDelegate->DetachEditor();
  mLinkedToDelegate = false;
  mPopup.reset();
  mTextEntry.reset();
  mCapture = mMouseOver = nullptr;
  mCornerResizer.reset();
  mControls.clear();
  mRetired.clear();
  if (mVG) {
    DeleteNanoVGContext(mVG);
    mVG = nullptr;
  }
}

void IGraphics::RunLayout()
{
  if (mLayoutFunc) mLayoutFunc(this);
}

bool IGraphics::IsDirty()
{
  bool dirty = false;
  // Every visible control is asked (no early exit), so controls that count frames in IsDirty see each one.
  for (auto& control : mControls)
    if (!control->IsHidden() && control->IsDirty()) dirty = true;
  if (mCornerResizer && mCornerResizer->IsDirty()) dirty = true;
  if (mPopup && mPopup->IsDirty()) dirty = true;
  // The tooltip appears after a delay with no event to announce it, so each poll compares what is
  // wanted now with what the last draw showed. A difference in either direction asks for a redraw.
  if (TooltipWanted() != mTooltipShown) dirty = true;
  if (PollFileDialogs()) dirty = true;
  return dirty;
}

void IGraphics::DrawControl(IControl& control)
{
  const IRECT& r = control.GetRECT();
  const float m = control.GetDrawMargin();
  nvgSave(mVG);
  // The scissor limits a control to its rectangle plus its own margin. The save and restore around
  // it keep this limit, and other state the control sets, from reaching the next control.
  nvgScissor(mVG, r.L - m, r.T - m, r.W() + 2.f * m, r.H() + 2.f * m);
  control.Draw(*this);
  nvgRestore(mVG);
}

// Registers a picture for the frame in progress. The list holds raw pointers, so the picture has
// to stay alive until Draw clears the list at its end. A false return means there is no frame data
// yet or the picture is not valid, and nothing was registered.
bool IGraphics::UseBackdrop(RetainedPicture& picture)
{
  if (!mFrame || !picture.Valid()) return false;
  mFrame->backdrops.push_back(&picture);
  return true;
}

bool IGraphics::DrawIntoPicture(RetainedPicture& picture, const IRECT& bounds,
                                const std::function<void(NVGcontext*)>& draw)
{
  const int width = WindowWidth(), height = WindowHeight();
  if (!mVG || !picture.BeginDrawing(width, height, GetBackgroundColor())) return false;
  // This is a NanoVG frame of its own, and NanoVG frames do not nest. It therefore has to run
  // outside the main frame, as Draw arranges by calling DrawBackdrop before its own nvgBeginFrame.
  // The pixel ratio is 1 because the size is already in pixels.
  nvgBeginFrame(mVG, float(width), float(height), 1.f);
  nvgScale(mVG, GetTotalScale(), GetTotalScale());
  nvgScissor(mVG, bounds.L, bounds.T, bounds.W(), bounds.H());
  draw(mVG);
  nvgEndFrame(mVG);
  picture.EndDrawing();
  return true;
}

void IGraphics::Draw()
{
  // No control handler is running at this point of the frame, so controls removed earlier can now
  // be destroyed.
  mRetired.clear();
  if (!mVG) return;
  const int pw = WindowWidth(), ph = WindowHeight();
  if (!mFrame) mFrame = std::make_unique<FrameUpdate>();
  mFrame->width = pw;
  mFrame->height = ph;
  // The flag is read and then cleared a few lines below, so it counts for this frame alone and has
  // to be set again for another one.
  mFrame->overLastFrame = mHoldsLastFrame;
  mFrame->background = mBackgroundColor;
  mFrame->backdrops.clear();
  mHoldsLastFrame = false;
  for (auto& control : mControls)
    if (!control->IsHidden()) control->DrawBackdrop(*this);
  // The backdrops' pictures are drawn by now: what follows is the frame, which reaches the framebuffer at its end.
  BeginFrameUpdate(mVG, *mFrame);
  nvgBeginFrame(mVG, float(pw), float(ph), 1.f);
  // Drawn at the screen's pixels, so texts are rasterised at their size there, never scaled up.
  nvgScale(mVG, GetTotalScale(), GetTotalScale());
  for (auto& control : mControls) {
    if (!control->IsHidden()) DrawControl(*control);
    control->SetClean();
  }
  if (mCornerResizer) {
    if (!mCornerResizer->IsHidden()) DrawControl(*mCornerResizer);
    mCornerResizer->SetClean();
  }
  // Drawn after the controls and the grip so that they lie on top: first the text entry, then the
  // menu, then the tooltip.
  if (mTextEntry) mTextEntry->Draw(*this);
  if (mPopup) {
    mPopup->Draw(*this);
    mPopup->SetClean();
  }
  DrawTooltip();
  nvgEndFrame(mVG);
  const TileRegion* changed = EndFrameUpdate(mVG);
  mChanged.Reset(pw, ph);
  // A null result gives no region to narrow the update to, so the whole window counts as changed.
  if (changed) mChanged.Add(*changed);
  else mChanged.AddAll();
  mFrame->backdrops.clear();
}

bool IGraphics::TooltipWanted() const
{
  // A control hidden under a resting pointer (a page switch) keeps mMouseOver until the pointer moves.
  return mEnableTooltips && mMouseOver && !mMouseOver->IsHidden() && !mCapture && !mPopup && !mTextEntry &&
         mMouseOver->GetTooltip()[0] && Now() - mHoverSince >= mTooltipDelay;
}

void IGraphics::DrawTooltip()
{
  mTooltipShown = TooltipWanted();
  if (!mTooltipShown) return;
  const char* text = mMouseOver->GetTooltip();
  // A help text wider than the window is broken into lines that fit inside it, 8 units from either edge.
  constexpr float kPad = 6.f, kEdge = 8.f, kLine = 16.f;
  // A window 600 units wide allows a box of 584. The floor of 24 leaves 12 units for text after
  // the padding, so the break width stays positive in a very narrow window.
  const float widest = std::max(float(mWidth) - 2.f * kEdge, 4.f * kPad);
  std::vector<std::pair<const char*, const char*>> lines;
  float textWidth = MeasureText(kTooltipText, text);
  if (textWidth + 2.f * kPad > widest) {
    nvgSave(mVG);
    SetTextStyle(kTooltipText);
    nvgTextAlign(mVG, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    NVGtextRow rows[8];
    textWidth = 0.f;
    for (const char* start = text;;) {
      // At most 8 rows come back per call, so a full batch means there may be more and the loop
      // goes on from the last row's next pointer. Text of exactly 8 rows takes one more pass,
      // which returns 0 and ends the loop. The rows point into the tooltip text and copy nothing.
      const int n = nvgTextBreakLines(mVG, start, nullptr, widest - 2.f * kPad, rows, 8);
      for (int i = 0; i < n; ++i) {
        lines.emplace_back(rows[i].start, rows[i].end);
        textWidth = std::max(textWidth, rows[i].width);
      }
      if (n < 8) break;
      start = rows[n - 1].next;
    }
    nvgRestore(mVG);
  }
  // Text that fits on one line skipped the breaking above and is taken whole here.
  if (lines.empty()) lines.emplace_back(text, text + std::strlen(text));
  const float w = textWidth + 2.f * kPad, h = 4.f + kLine * float(lines.size());
  // The inner max keeps the upper limit from falling below kEdge, which std::clamp requires. In a
  // window 400 wide, a box of 100 starts at 292 at the latest.
  const float x = std::clamp(mMouseX + 12.f, kEdge, std::max(kEdge, float(mWidth) - kEdge - w));
  float y = mMouseY + 18.f;
  // A box that would cross the bottom edge moves above the pointer. With a height of 400, the
  // pointer at 380 and a box of 20, y would be 398, so it becomes 354. The outer max keeps the top
  // edge visible.
  if (y + h > float(mHeight)) y = std::max(0.f, std::min(mMouseY - h - 6.f, float(mHeight) - h));
  nvgBeginPath(mVG);
  nvgRoundedRect(mVG, x, y, w, h, 3.f);
  nvgFillColor(mVG, nvgRGBA(240, 242, 245, 245));
  nvgFill(mVG);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line(lines[i].first, lines[i].second);
    const float top = y + 2.f + kLine * float(i);
    DrawText(kTooltipText, line.c_str(), IRECT(x + kPad, top, x + w, top + kLine));
  }
}

// ---- Input ---------------------------------------------------------------------------------------------------------

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y)) return mCornerResizer.get();
  // Controls are drawn in list order, so the search runs backwards to find the topmost one first.
  // Hidden, disabled and mouse-ignoring controls are passed over, and the press can reach what
  // lies beneath them.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl& c = **it;
    if (!c.IsHidden() && !c.GetIgnoreMouse() && !c.IsDisabled() && c.IsHit(x, y)) return &c;
  }
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mRetired.clear();
  mMouseX = x;
  mMouseY = y;
  // An open menu takes the press whether or not it closes, so a click that dismisses it does not
  // also act on the control below.
  if (mPopup) {
    const PopupMenuView::Outcome outcome = mPopup->OnMouseDown(x, y);
    if (outcome.done) FinishPopupMenu(outcome.chosenMenu);
    return;
  }
  if (mTextEntry) {
    if (mTextEntry->Bounds().Contains(x, y)) return;
    // A press outside the entry commits its text and then goes on to the control under the
    // pointer. The entry is moved out of the member first, so the callback sees no open entry and
    // may create a new one.
    std::unique_ptr<TextEntry> entry = std::move(mTextEntry);
    entry->Owner().OnTextEntryCompletion(entry->Text().c_str(), entry->ValIdx());
    SetAllControlsDirty();
  }
  IControl* control = GetMouseControl(x, y);
  if (!control) return;
  // Capture comes before the handler, so the host hears that a gesture has begun before the
  // control can change the value.
  BeginCapture(control);
  control->OnMouseDown(x, y, mod);
}

// The parameter index is stored apart from the control pointer. RemoveControl can clear mCapture
// in mid-gesture, and EndCapture still knows which parameter to close.
void IGraphics::BeginCapture(IControl* control)
{
  mCapture = control;
  mCaptureParam = control->GetParamIdx();
  if (mCaptureParam > kNoParameter && mDelegate) mDelegate->BeginInformHostOfParamChange(mCaptureParam);
}

void IGraphics::EndCapture()
{
  // The gesture ends even when the pressed control was removed meanwhile.
  mCapture = nullptr;
  mResizingInProcess = false;
  if (mCaptureParam > kNoParameter && mDelegate) mDelegate->EndInformHostOfParamChange(mCaptureParam);
  mCaptureParam = kNoParameter;
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  mRetired.clear();
  mMouseX = x;
  mMouseY = y;
  IControl* control = mCapture;
  if (control) control->OnMouseUp(x, y, mod);
  // Runs after the handler, so a value set on release still falls inside the host's gesture.
  EndCapture();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  mRetired.clear();
  mMouseX = x;
  mMouseY = y;
  // A control that opened a menu on its press still holds the capture, so drags are held back
  // while the menu is open.
  if (mCapture && !mPopup) mCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  mRetired.clear();
  // With a menu or entry open, the second click counts as a plain press, so quick clicks in a menu
  // are not lost.
  if (mPopup || mTextEntry) {
    OnMouseDown(x, y, mod);
    return;
  }
  mMouseX = x;
  mMouseY = y;
  IControl* control = GetMouseControl(x, y);
  if (!control) return;
  BeginCapture(control);
  control->OnMouseDblClick(x, y, mod);
}

// OnMouseOut goes to the old control only on a change, while OnMouseOver is repeated on each move.
// The change also restarts the tooltip delay.
void IGraphics::SetMouseOverControl(IControl* control, float x, float y, const IMouseMod& mod)
{
  if (control != mMouseOver) {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = control;
    mHoverSince = Now();
  }
  if (control) control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  mRetired.clear();
  // Any real movement restarts the tooltip delay. A repeated event at the same position does not,
  // so the delay can still run out.
  if (x != mMouseX || y != mMouseY) mHoverSince = Now();
  mMouseX = x;
  mMouseY = y;
  if (mPopup) {
    mPopup->OnMouseOver(x, y);
    return;
  }
  if (!mEnableMouseOver) return;
  SetMouseOverControl(GetMouseControl(x, y), x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  mRetired.clear();
  mMouseX = x;
  mMouseY = y;
  if (mPopup || mTextEntry) return;
  if (IControl* control = GetMouseControl(x, y)) control->OnMouseWheel(x, y, mod, d);
}

// While a control is pressed it gets the keys even if the pointer has left it.
IControl* IGraphics::ControlForKey(float x, float y) const { return mCapture ? mCapture : GetMouseControl(x, y); }

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key)
{
  mRetired.clear();
  if (mPopup) {
    const PopupMenuView::Outcome outcome = mPopup->OnKeyDown(key);
    if (outcome.done) FinishPopupMenu(outcome.chosenMenu);
    // Keys are reported as handled while the menu is open, even those it does nothing with, so
    // they reach neither the key handler nor a control.
    return true;
  }
  if (mTextEntry) {
    const TextEntry::Result result = mTextEntry->OnKeyDown(key);
    if (result != TextEntry::Result::Continue) {
      // Any result other than Continue closes the entry, but only Commit delivers the text. The
      // entry leaves the member before the callback, which may open another one.
      std::unique_ptr<TextEntry> entry = std::move(mTextEntry);
      if (result == TextEntry::Result::Commit)
        entry->Owner().OnTextEntryCompletion(entry->Text().c_str(), entry->ValIdx());
    }
    SetAllControlsDirty();
    return true;
  }
  if (mKeyHandlerFunc && mKeyHandlerFunc(key, false)) return true;
  IControl* control = ControlForKey(x, y);
  return control && control->OnKeyDown(x, y, key);
}

bool IGraphics::OnKeyUp(float x, float y, const IKeyPress& key)
{
  mRetired.clear();
  if (mPopup || mTextEntry) return true;
  if (mKeyHandlerFunc && mKeyHandlerFunc(key, true)) return true;
  IControl* control = ControlForKey(x, y);
  return control && control->OnKeyUp(x, y, key);
}

// ---- Parameters ----------------------------------------------------------------------------------------------------

void IGraphics::SendParameterValueFromDelegate(int paramIdx, double normalized)
{
  ForControlWithParam(paramIdx, [normalized](IControl& c) { c.SetValueFromDelegate(normalized); });
}

// The edited control already holds the new value. The delegate gets it before the sibling controls
// do, so it is up to date when they change, and the edited control itself is left out of the loop.
void IGraphics::OnParamEditedByControl(IControl& control)
{
  const int paramIdx = control.GetParamIdx();
  const double value = control.GetValue();
  if (mDelegate) {
    mDelegate->SetParameterValue(paramIdx, value);
    mDelegate->OnParamChangeUI(paramIdx, kUI);
  }
  // Other controls bound to the same parameter follow.
  for (auto& other : mControls) {
    if (other.get() != &control && other->GetParamIdx() == paramIdx) {
      other->SetValue(value);
      other->SetDirty(false);
    }
  }
}

// ---- Size and scale ------------------------------------------------------------------------------------------------

void IGraphics::SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi)
{
  // The steps keep 1 <= minimum <= maximum, which std::clamp in Resize relies on. The current size
  // is left alone, and the new limits take effect at the next Resize.
  mMinWidth = std::max(1, std::min(widthLo, widthHi));
  mMaxWidth = std::max(mMinWidth, widthHi);
  mMinHeight = std::max(1, std::min(heightLo, heightHi));
  mMaxHeight = std::max(mMinHeight, heightHi);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  // The lower limit never drops under 0.1, and the upper one follows it: 0.01 and 0.05 both end up
  // as 0.1.
  mMinScale = std::max(0.1f, std::min(lo, hi));
  mMaxScale = std::max(mMinScale, hi);
}

// Clamps the request, asks for the window to change and stores the new size only after agreement.
// It returns false both for a refusal and for a request that changes nothing.
bool IGraphics::Resize(int width, int height, float scale)
{
  if (!std::isfinite(scale) || scale <= 0.f) return false;
  width = std::clamp(width, mMinWidth, mMaxWidth);
  height = std::clamp(height, mMinHeight, mMaxHeight);
  scale = std::clamp(scale, mMinScale, mMaxScale);
  // The comparison uses the clamped values, so dragging on past a limit does not ask the host
  // again and again for the same size.
  if (width == mWidth && height == mHeight && scale == mDrawScale) return false;

  const float total = scale * mScreenScale;
  // Adding 0.5 before truncation rounds to the nearest pixel: 601 units at a total scale of 1.25
  // are 751.25, which gives 751.
  const int pw = int(float(width) * total + 0.5f), ph = int(float(height) * total + 0.5f);
  bool agreed = true;
  // The window callback takes precedence over the delegate. With no callback and no open window
  // there is nobody to ask, and the change goes ahead.
  if (mWindowResize) agreed = mWindowResize(pw, ph);
  else if (mDelegate && IsOpen()) agreed = mDelegate->EditorResize(pw, ph);
  if (!agreed) return false;

  const bool sizeChanged = width != mWidth || height != mHeight;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  if (mDelegate) mDelegate->SetEditorSize(mWidth, mHeight, mDrawScale);
  // The layout runs before the OnRescale calls, so controls it attaches are rescaled as well.
  if (sizeChanged && mLayoutOnResize && IsOpen()) RunLayout();
  for (auto& control : mControls) control->OnRescale();
  if (mCornerResizer) mCornerResizer->OnRescale();
  SetAllControlsDirty();
  return true;
}

// Only the pixels per unit change here. The logical size stays as it is, and no window resize is
// requested, unlike in Resize.
void IGraphics::SetScreenScale(float scale)
{
  if (!std::isfinite(scale) || scale <= 0.f || scale == mScreenScale) return;
  mScreenScale = scale;
  for (auto& control : mControls) control->OnRescale();
  if (mCornerResizer) mCornerResizer->OnRescale();
  SetAllControlsDirty();
}

// ---- Controls ------------------------------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group)
{
  if (!control) return nullptr;
  // Takes ownership of the control. Its place in the list sets the drawing order, later ones on
  // top. SetGraphics comes before OnAttached so that the control can already reach its graphics
  // there.
  mControls.emplace_back(control);
  control->SetGraphics(this, ctrlTag, group);
  control->OnAttached();
  return control;
}

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[size_t(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
  // Untagged controls share kNoTag, so a search for it would return an arbitrary one.
  if (ctrlTag == kNoTag) return nullptr;
  for (auto& control : mControls)
    if (control->GetTag() == ctrlTag) return control.get();
  return nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const
{
  for (int i = 0; i < NControls(); ++i)
    if (mControls[size_t(i)].get() == control) return i;
  return -1;
}

void IGraphics::RemoveControl(IControl* control)
{
  const int idx = GetControlIdx(control);
  if (idx < 0) return;
  // These pointers do not own the control, so each one that refers to it is cleared before it
  // leaves the list. mCaptureParam stays, which lets the release end the host's gesture.
  if (mCapture == control) mCapture = nullptr;
  if (mMouseOver == control) mMouseOver = nullptr;
  if (mTextEntry && &mTextEntry->Owner() == control) mTextEntry.reset();
  if (mPopup && &mPopup->Owner() == control) mPopup.reset();
  // The control is kept alive, not destroyed, because the call may come from one of its own
  // methods.
  mRetired.push_back(std::move(mControls[size_t(idx)]));
  mControls.erase(mControls.begin() + idx);
  SetAllControlsDirty();
}

void IGraphics::RemoveAllControls()
{
  mCapture = mMouseOver = nullptr;
  mTextEntry.reset();
  mPopup.reset();
  for (auto& control : mControls) mRetired.push_back(std::move(control));
  mControls.clear();
  // The grip goes too, so a layout that starts by removing everything has to attach it again.
  if (mCornerResizer) mRetired.push_back(std::move(mCornerResizer));
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  for (auto& control : mControls) func(*control);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func)
{
  if (paramIdx <= kNoParameter) return;
  for (auto& control : mControls)
    if (control->GetParamIdx() == paramIdx) func(*control);
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl&)>& func)
{
  // An empty name would match the controls that have no group, so it selects none.
  if (!group || !group[0]) return;
  for (auto& control : mControls)
    if (std::strcmp(control->GetGroup(), group) == 0) func(*control);
}

void IGraphics::HideControlGroup(const char* group, bool hide)
{
  ForControlInGroup(group, [hide](IControl& c) { c.Hide(hide); });
}

void IGraphics::SetAllControlsDirty()
{
  for (auto& control : mControls) control->SetDirty(false);
  if (mCornerResizer) mCornerResizer->SetDirty(false);
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  AttachCornerResizer(new ICornerResizerControl(GetBounds(), size, color, mouseOverColor, dragColor), mode,
                      layoutOnResize);
}

// Takes ownership of the resizer, and a null one just removes the current grip. The old grip is
// retired because it may be the caller. SetGraphics has to precede OnRescale, which reads the
// scale and bounds through GetUI.
void IGraphics::AttachCornerResizer(ICornerResizerControl* resizer, EUIResizerMode mode, bool layoutOnResize)
{
  if (mCapture == mCornerResizer.get()) mCapture = nullptr;
  if (mMouseOver == mCornerResizer.get()) mMouseOver = nullptr;
  if (mCornerResizer) mRetired.push_back(std::move(mCornerResizer));
  mCornerResizer.reset(resizer);
  if (!resizer) return;
  resizer->SetMode(mode);
  resizer->SetGraphics(this, kNoTag, "");
  resizer->OnRescale();
  mLayoutOnResize = layoutOnResize;
}

// ---- Text entry and menus ------------------------------------------------------------------------------------------

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx)
{
  // A menu and a text entry are never open together: creating one drops the other. An entry
  // dropped this way does not deliver its text.
  mPopup.reset();
  mTextEntry = std::make_unique<TextEntry>(control, text, bounds, str, valIdx, control.GetTextEntryLength());
  SetAllControlsDirty();
}

bool IGraphics::IsInTextEntry() const { return mTextEntry != nullptr; }

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  mTextEntry.reset();
  mPopup = std::make_unique<PopupMenuView>(*this, control, menu, bounds, valIdx);
}

bool IGraphics::IsPopupMenuOpen() const { return mPopup != nullptr; }

void IGraphics::FinishPopupMenu(IPopupMenu* chosenMenu)
{
  // The view is moved into a local first, so the callbacks see no open menu and may create a new
  // one, while the view's owner and root menu stay reachable here.
  std::unique_ptr<PopupMenuView> popup = std::move(mPopup);
  if (chosenMenu) {
    // A submenu without its own function reports through the root's.
    const IPopupFunction& func = chosenMenu->GetFunction() ? chosenMenu->GetFunction() : popup->Menu().GetFunction();
    if (func) func(chosenMenu);
  }
  // The owner is told in either case, with null when the menu closed without a choice.
  popup->Owner().OnPopupMenuSelection(chosenMenu, popup->ValIdx());
  SetAllControlsDirty();
}

// ---- Cursor and links ----------------------------------------------------------------------------------------------

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  // The old cursor is returned so that a caller can put it back later.
  const ECursor previous = mCursor;
  mCursor = cursor;
  return previous;
}

bool IGraphics::OpenURL(const char* url) { return url && kv::platform::OpenLink(url); }

// ---- Fonts, text, images -------------------------------------------------------------------------------------------

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!mVG || !fontID || !fileName) return false;
  // A layout may run again on a resize, so an ID that is already registered counts as success and
  // is not loaded twice.
  if (nvgFindFont(mVG, fontID) >= 0) return true;
  // The sources are tried in order: the fonts folder, the embedded faces, then a fallback. A name
  // with a folder in it, such as sub/a.ttf, differs from its own filename part and skips the
  // folder lookup. The error_code overload keeps a file system failure from throwing.
  const std::string dir = FontsDirectory();
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::path(dir) / fileName;
  // Only a plain file name inside the override folder is looked up there.
  if (!dir.empty() && path.filename() == fileName && std::filesystem::is_regular_file(path, ec) &&
      nvgCreateFont(mVG, fontID, path.c_str()) >= 0)
    return true;
  // NanoVG only reads the bytes, which live as long as the module.
  if (const EmbeddedFont* face = FindEmbeddedFont(fileName);
      face && nvgCreateFontMem(mVG, fontID, const_cast<unsigned char*>(face->data), int(face->size), 0) >= 0)
    return true;
  ReportMissingFont(fileName, dir);
  const std::string fallback = FallbackFontPath(dir);
  // The fallback is registered under the requested ID, so text in that font can still be drawn.
  // The result stays false because the requested face was not found.
  if (!fallback.empty()) nvgCreateFont(mVG, fontID, fallback.c_str());
  return false;
}

void IGraphics::SetTextStyle(const IText& text)
{
  if (!mVG) return;
  nvgFontFace(mVG, text.mFont.empty() ? kUIFont : text.mFont.c_str());
  nvgFontSize(mVG, text.mSize);
  nvgFontBlur(mVG, 0.f);
}

float IGraphics::MeasureText(const IText& text, const char* str)
{
  if (!mVG || !str) return 0.f;
  // Measuring changes the font and alignment, so the state is saved and restored and this can be
  // called in the middle of a control's drawing.
  nvgSave(mVG);
  SetTextStyle(text);
  nvgTextAlign(mVG, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  const float width = nvgTextBounds(mVG, 0.f, 0.f, str, nullptr, nullptr);
  nvgRestore(mVG);
  return width;
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& textBounds)
{
  if (!str) return;
  // The observer is called before the context check, so it receives texts even when no window is
  // open.
  if (mTextObserver) mTextObserver(text, str, textBounds);
  if (!mVG) return;
  nvgSave(mVG);
  SetTextStyle(text);
  IRECT bounds = textBounds;
  if (text.mAngle != 0.f) {
    // Laid out in the rectangle as the turned text sees it: a quarter turn swaps its width and height.
    const bool quarter = std::fmod(std::fabs(text.mAngle), 180.f) == 90.f;
    // At 270 degrees the remainder is 90, so a box 20 wide and 100 high is laid out as 100 by 20.
    // The origin then moves to the box's centre, and the rectangle is built around it so that the
    // text turns in place.
    const float w = quarter ? textBounds.H() : textBounds.W(), h = quarter ? textBounds.W() : textBounds.H();
    nvgTranslate(mVG, textBounds.MW(), textBounds.MH());
    nvgRotate(mVG, nvgDegToRad(text.mAngle));
    bounds = IRECT(-0.5f * w, -0.5f * h, 0.5f * w, 0.5f * h);
  }
  int align = 0;
  // These are the values for near and middle alignment; the other cases below replace x or y.
  float x = bounds.L, y = bounds.MH();
  switch (text.mAlign) {
    case EAlign::Near: align |= NVG_ALIGN_LEFT; break;
    case EAlign::Center: align |= NVG_ALIGN_CENTER; x = bounds.MW(); break;
    case EAlign::Far: align |= NVG_ALIGN_RIGHT; x = bounds.R; break;
  }
  switch (text.mVAlign) {
    case EVAlign::Top: align |= NVG_ALIGN_TOP; y = bounds.T; break;
    case EVAlign::Middle: align |= NVG_ALIGN_MIDDLE; break;
    case EVAlign::Bottom: align |= NVG_ALIGN_BOTTOM; y = bounds.B; break;
  }
  nvgTextAlign(mVG, align);
  nvgFillColor(mVG, ToNVGColor(text.mFGColor));
  nvgText(mVG, x, y, str, nullptr);
  nvgRestore(mVG);
}

int IGraphics::CreateImageRGBA(int width, int height, const unsigned char* rgba, int flags)
{
  // Zero means no image, and UpdateImage and DeleteImage ignore it, so a failed result can be
  // passed on to them. The buffer has to hold width * height * 4 bytes.
  if (!mVG || width <= 0 || height <= 0 || !rgba) return 0;
  return nvgCreateImageRGBA(mVG, width, height, flags, rgba);
}

int IGraphics::LoadImagePNG(const unsigned char* data, size_t size, int flags)
{
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  if (!mVG || !DecodePNG(data, size, rgba, width, height)) return 0;
  return CreateImageRGBA(width, height, rgba.data(), flags);
}

void IGraphics::UpdateImage(int image, const unsigned char* rgba)
{
  // The size is not passed again, so the buffer must cover the whole image at the size it was
  // created with.
  if (mVG && image > 0 && rgba) nvgUpdateImage(mVG, image, rgba);
}

void IGraphics::DeleteImage(int image)
{
  if (mVG && image > 0) nvgDeleteImage(mVG, image);
}

}  // namespace iplug::igraphics
