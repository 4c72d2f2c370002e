#include "X11PluginEditor.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

#include "DesktopScale.h"
#include "FrameRateCap.h"
#include "kit/graphics/ICornerResizerControl.h"

namespace iplug::window {

namespace {

// Holds a flag up for the life of a scope, also when the host or the product throws.
class RaisedFlag {
public:
  explicit RaisedFlag(bool& flag) : mFlag(flag) { mFlag = true; }
  ~RaisedFlag() { mFlag = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
  bool& mFlag;
};

// The scale at which a width x height editor fills at most w x h pixels as fully as it can. Of the scales that give
// the same pixel sizes it takes one that makes a side exact (1.5 for 300 x 180 of 200 x 120), so that the sizes it
// gives fit again to the same scale.
double FillingScale(int w, int h, int width, int height)
{
  const double top = std::min((w + 0.499) / width, (h + 0.499) / height);
  const double pw = std::floor(width * top + 0.5), ph = std::floor(height * top + 0.5);
  const double bottom = std::max((pw - 0.5) / width, (ph - 0.5) / height);
  for (const double exact : {pw / width, ph / height})
    if (exact >= bottom && exact <= top) return exact;
  return (bottom + top) / 2.0;
}

}  // namespace

std::unique_ptr<X11PluginEditor> X11PluginEditor::Create(Plugin& plugin, HostResizeRequest requestResize)
{
  std::unique_ptr<igraphics::IGraphics> graphics = igraphics::CreateEditorGraphics(plugin);
  if (!graphics) return nullptr;
  // Not open yet and without a resize handler, so this only takes the remembered size and scale.
  if (plugin.GetEditorWidth() > 0 && plugin.GetEditorHeight() > 0)
    graphics->Resize(plugin.GetEditorWidth(), plugin.GetEditorHeight(), plugin.GetEditorScale());
  // Hosts ask for the size before they give a window: the desktop's scale is read now.
  DisplayConnection connection = OpenDisplay();
  graphics->SetScreenScale(float(DesktopScale(connection.get())));
  auto editor = std::unique_ptr<X11PluginEditor>(
    new X11PluginEditor(plugin, std::move(graphics), std::move(requestResize)));
  editor->mScaleConnection = std::move(connection);
  return editor;
}

X11PluginEditor::X11PluginEditor(Plugin& plugin, std::unique_ptr<igraphics::IGraphics> graphics,
                                 HostResizeRequest request)
    : mPlugin(plugin), mGraphics(std::move(graphics)), mRequestResize(std::move(request))
{
  mGraphics->SetWindowResizeHandler([this](int width, int height) { return OnGraphicsResize(width, height); });
}

X11PluginEditor::~X11PluginEditor() { Detach(); }

// ---- Size ----------------------------------------------------------------------------------------------------------

bool X11PluginEditor::CanResize() const { return mPlugin.GetConfig().hostResize; }

bool X11PluginEditor::KeepsAspectRatio() const
{
  const igraphics::ICornerResizerControl* resizer = mGraphics->GetCornerResizer();
  const bool sizeMode = resizer && resizer->GetMode() == igraphics::EUIResizerMode::Size;
  return !sizeMode && !mGraphics->GetLayoutOnResize();
}

int X11PluginEditor::ScreenLimit(int pixels) const
{
  return int(std::lround(double(pixels) * ScreenScale()));
}

void X11PluginEditor::ClampToPluginLimits(int& width, int& height) const
{
  const Config& c = mPlugin.GetConfig();
  if (c.minWidth > 0) width = std::max(width, ScreenLimit(c.minWidth));
  if (c.maxWidth > 0) width = std::min(width, ScreenLimit(c.maxWidth));
  if (c.minHeight > 0) height = std::max(height, ScreenLimit(c.minHeight));
  if (c.maxHeight > 0) height = std::min(height, ScreenLimit(c.maxHeight));
  width = std::max(width, 1);
  height = std::max(height, 1);
}

X11PluginEditor::Fit X11PluginEditor::FitToPixels(int width, int height) const
{
  const igraphics::IGraphics& g = *mGraphics;
  if (!CanResize()) return {g.Width(), g.Height(), g.GetDrawScale()};
  ClampToPluginLimits(width, height);
  if (KeepsAspectRatio()) {
    // The screen's share of the scale is given; the editor's own scale makes up the rest.
    const double scale = FillingScale(width, height, g.Width(), g.Height()) / g.GetScreenScale();
    return {g.Width(), g.Height(), std::clamp(float(scale), g.GetMinScale(), g.GetMaxScale())};
  }
  const double scale = g.GetTotalScale();
  return {std::max(1, int(std::floor((width + 0.499) / scale))),
          std::max(1, int(std::floor((height + 0.499) / scale))), g.GetDrawScale()};
}

int X11PluginEditor::Pixels(int units, float ownScale) const
{
  return int(float(units) * (ownScale * mGraphics->GetScreenScale()) + 0.5f);
}

void X11PluginEditor::AdjustSize(int& width, int& height) const
{
  const Fit fit = FitToPixels(FromHost(width), FromHost(height));
  width = ToHost(Pixels(fit.width, fit.scale));
  height = ToHost(Pixels(fit.height, fit.scale));
}

void X11PluginEditor::SetSizeFromHost(int width, int height)
{
  if (mAskingHost) {
    // The host answers our own request from inside it; the graphics commits its size when the request returns.
    mDeferredHostSize.emplace(width, height);
    return;
  }
  SetSizeInPixels(FromHost(width), FromHost(height));
}

void X11PluginEditor::SetSizeInPixels(int width, int height)
{
  // The size it has already: fitting again could only move the own scale by a rounding.
  if (width == Width() && height == Height()) {
    if (mEditor) mEditor->FollowGraphicsSize();
    return;
  }
  const Fit fit = FitToPixels(width, height);
  {
    const RaisedFlag applying(mApplyingHostSize);
    mGraphics->Resize(fit.width, fit.height, fit.scale);
  }
  if (mEditor) mEditor->FollowGraphicsSize();
}

bool X11PluginEditor::RequestResize(int width, int height)
{
  ClampToPluginLimits(width, height);
  if (!mRequestResize || mAskingHost || !mRequestResize(ToHost(width), ToHost(height))) return false;
  // A host may agree without sizing the editor itself.
  SetSizeInPixels(width, height);
  return true;
}

bool X11PluginEditor::OnGraphicsResize(int width, int height)
{
  if (mApplyingHostSize) return true;
  int limitedWidth = width, limitedHeight = height;
  ClampToPluginLimits(limitedWidth, limitedHeight);
  // A size outside the limits never reaches the host: the graphics keeps the size it has.
  if (limitedWidth != width || limitedHeight != height) return false;
  return AskHost(width, height);
}

bool X11PluginEditor::AskHost(int width, int height)
{
  if (!mRequestResize || mAskingHost) return false;
  const std::pair<int, int> asked{ToHost(width), ToHost(height)};
  bool agreed = false;
  {
    const RaisedFlag asking(mAskingHost);
    agreed = mRequestResize(asked.first, asked.second);
  }
  if (mDeferredHostSize && *mDeferredHostSize == asked) mDeferredHostSize.reset();
  return agreed;
}

// ---- Scale ---------------------------------------------------------------------------------------------------------

bool X11PluginEditor::SetHostScale(double scale)
{
  if (!std::isfinite(scale) || scale < kMinScreenScale || scale > kMaxScreenScale) return false;
  mHostScaleGiven = true;
  mHostPixels = 1.0;
  if (float(scale) == ScreenScale()) return true;
  ApplyScreenScale(float(scale));
  if (mEditor && !mTopLevel) AskHost(Width(), Height());
  return true;
}

void X11PluginEditor::ApplyScreenScale(float scale)
{
  mGraphics->SetScreenScale(scale);
  if (!mEditor) return;  // the host reads the new size before it gives a window
  mEditor->FollowGraphicsSize();
  if (mTopLevel) AdvertiseSizeLimits();
}

void X11PluginEditor::FollowHostUnits()
{
  mHostUnitsChecked = true;
  if (mHostScaleGiven || mTopLevel) return;
  const auto [parentWidth, parentHeight] = mEditor->Window().ParentSize();
  const int width = Width(), height = Height();
  if (parentWidth <= width || parentHeight <= height) return;
  const double k = double(parentWidth) / width;
  // Both sides grown by the same factor, to the pixel: a host working in larger units, not a window with room to spare.
  if (k < 1.2 || k > kMaxScreenScale || std::abs(parentHeight - std::lround(height * k)) > 1) return;
  const std::pair<int, int> believed{width, height};  // in the host's units, which are k pixels
  mHostPixels = k;
  ApplyScreenScale(float(k));
  if (std::make_pair(HostWidth(), HostHeight()) != believed) AskHost(Width(), Height());
}

// ---- Window --------------------------------------------------------------------------------------------------------

bool X11PluginEditor::Attach(XWindowId parent, std::string& error)
{
  Detach();
  if (parent == 0) {
    error = "the host gave no parent window";
    return false;
  }
  mEditor = X11Editor::Open(*mGraphics, parent, error);
  if (!mEditor) return false;
  mScaleConnection.reset();  // the window's connection holds the server now
  mEditor->Window().SetVisible(true);
  mPlugin.SetEditorWindowId(mEditor->Window().Id());
  return true;
}

bool X11PluginEditor::OpenTopLevel(const std::string& title, std::string& error)
{
  Detach();
  mEditor = X11Editor::Open(*mGraphics, 0, error);
  if (!mEditor) return false;
  mScaleConnection.reset();  // the window's connection holds the server now
  mTopLevel = true;
  mEditor->Window().SetTitle(title);
  AdvertiseSizeLimits();
  mEditor->Window().SetVisible(true);
  mPlugin.SetEditorWindowId(mEditor->Window().Id());
  return true;
}

void X11PluginEditor::AdvertiseSizeLimits()
{
  const Config& c = mPlugin.GetConfig();
  if (!CanResize()) {
    mEditor->Window().SetSizeHints(Width(), Height(), Width(), Height(), 0, 0);
    return;
  }
  const int aspectWidth = KeepsAspectRatio() ? mGraphics->Width() : 0;
  const int aspectHeight = KeepsAspectRatio() ? mGraphics->Height() : 0;
  mEditor->Window().SetSizeHints(ScreenLimit(c.minWidth), ScreenLimit(c.minHeight), ScreenLimit(c.maxWidth),
                                 ScreenLimit(c.maxHeight), aspectWidth, aspectHeight);
}

void X11PluginEditor::Detach()
{
  if (mEditor) mPlugin.SetEditorWindowId(0);
  mHostUnitsChecked = false;
  mEditor.reset();
  mTopLevel = false;
  mDeferredHostSize.reset();
}

bool X11PluginEditor::CloseRequested() const { return mEditor && mEditor->Window().CloseRequested(); }

bool X11PluginEditor::WaitForInput(int timeoutMs) const
{
  if (!mEditor) return false;
  if (mEditor->Window().HasQueuedEvents()) return true;
  pollfd p{mEditor->Window().ConnectionFd(), POLLIN, 0};
  return poll(&p, 1, std::max(timeoutMs, 0)) > 0;
}

void X11PluginEditor::SetVisible(bool visible)
{
  if (mEditor) mEditor->Window().SetVisible(visible);
}

int X11PluginEditor::ConnectionFd() const { return mEditor ? mEditor->Window().ConnectionFd() : -1; }

XWindowId X11PluginEditor::WindowId() const { return mEditor ? mEditor->Window().Id() : 0; }

int X11PluginEditor::FrameIntervalMs() const { return FrameRateCap::TimerIntervalMs(mGraphics->FPS()); }

void X11PluginEditor::OnConnectionReadable()
{
  if (mEditor) mEditor->ProcessEvents();
}

bool X11PluginEditor::OnFrameTimer()
{
  if (!mEditor) return false;
  if (mTopLevel) {
    // The window manager sized the window: the editor fits itself to it, and the window then to the editor.
    const X11GLWindow& window = mEditor->Window();
    const int width = window.Width(), height = window.Height();
    mEditor->ProcessEvents();
    if (window.Width() != width || window.Height() != height) SetSizeInPixels(window.Width(), window.Height());
  }
  if (mDeferredHostSize) {
    const auto [width, height] = *mDeferredHostSize;
    mDeferredHostSize.reset();
    if (width != HostWidth() || height != HostHeight()) SetSizeFromHost(width, height);
  }
  const bool drawn = mEditor->RunFrame();
  if (drawn && !mHostUnitsChecked) FollowHostUnits();
  return drawn;
}

}  // namespace iplug::window
