#include "X11Editor.h"

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <malloc.h>

namespace iplug::window {

namespace {

unsigned FontCursorFor(igraphics::ECursor cursor)
{
  using igraphics::ECursor;
  switch (cursor) {
    case ECursor::SIZEALL: return XC_fleur;
    case ECursor::IBEAM: return XC_xterm;
    case ECursor::SIZEWE: return XC_sb_h_double_arrow;
    case ECursor::SIZENS: return XC_sb_v_double_arrow;
    case ECursor::SIZENWSE: return XC_bottom_right_corner;
    case ECursor::HAND: return XC_hand2;
    case ECursor::ARROW: break;
  }
  return XC_left_ptr;
}

// Mesa's renderers that draw on the CPU.
bool IsSoftwareRenderer(const unsigned char* name)
{
  if (name == nullptr) return false;
  const std::string renderer(reinterpret_cast<const char*>(name));
  return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
         renderer.find("Software Rasterizer") != std::string::npos;
}

}  // namespace

std::unique_ptr<X11Editor> X11Editor::Open(igraphics::IGraphics& graphics, XWindowId parent, std::string& error)
{
  std::unique_ptr<X11GLWindow> window =
    X11GLWindow::Create(parent, graphics.WindowWidth(), graphics.WindowHeight(), error);
  if (!window) return nullptr;
  bool opened = false;
  if (!window->WithContext([&] { opened = graphics.OpenWindow(); })) {
    error = "cannot make the editor's GL context current";
    return nullptr;
  }
  if (!opened) {
    error = "NanoVG could not start on the editor's GL context";
    return nullptr;
  }
  std::unique_ptr<X11Editor> editor(new X11Editor(graphics, std::move(window)));
  editor->FollowGraphicsSize();  // the layout may have resized the graphics
  return editor;
}

X11Editor::X11Editor(igraphics::IGraphics& graphics, std::unique_ptr<X11GLWindow> window)
    : mGraphics(graphics), mWindow(std::move(window)), mInput(graphics), mRate(graphics.FPS()),
      mSwappedSize{mWindow->Width(), mWindow->Height()}
{
  mGraphics.SetMayBeSeen(true);
}

X11Editor::~X11Editor()
{
  // NanoVG's GL objects are freed in the context that made them, which other editors go on using. Where no window
  // takes it any more the context goes with this window, and the GL calls are no-ops.
  if (!mWindow->WithContextAnywhere([this] { mGraphics.CloseWindow(); })) mGraphics.CloseWindow();
}

void X11Editor::ProcessEvents()
{
  mWindow->ProcessEvents([this](const XEvent& event) { OnEvent(event); });
}

void X11Editor::OnEvent(const XEvent& event)
{
  if (event.xany.window != mWindow->Id()) return;
  switch (event.type) {
    case Expose:  // only a viewable window is exposed
      mObscured = false;
      SetViewable(true);
      mNeedsFrame = true;
      mSwapsAtSize = 0;
      return;
    case VisibilityNotify:
      SetViewable(true);
      mObscured = event.xvisibility.state == VisibilityFullyObscured;
      if (!mObscured) mNeedsFrame = true;
      mSwapsAtSize = 0;
      mGraphics.SetMayBeSeen(MayBeVisible());
      return;
    case UnmapNotify:
      SetViewable(false);
      return;
    case ButtonPress:
      if (event.xbutton.button == Button1 || event.xbutton.button == Button3) mWindow->TakeFocus();
      break;
    default: break;
  }
  if (mInput.Dispatch(event)) {
    mInputWaiting = true;
    mWindow->SetCursorShape(FontCursorFor(mGraphics.GetMouseCursor()));
  }
}

bool X11Editor::RunFrame()
{
  if (mPacer.InFrame()) return false;
  ProcessEvents();
  FollowGraphicsSize();
  if (!InSight()) {
    // Nothing that shows is worked out for a window nobody sees: showing it exposes it, which asks for a frame. A
    // file dialog answered meanwhile still lands.
    mGraphics.PollFileDialogs();
    return false;
  }
  // Nothing is asked of the controls while the pause after a frame lasts (at once when it answers input): a view that
  // works out its picture when asked whether it changed does so at the frames, not at every tick of the host's timer.
  if (!mPacer.Due(mInputWaiting) || !mRate.Due(mInputWaiting)) return false;
  // Asked at every frame that is due, whether or not a frame is wanted for other reasons.
  const bool dirty = mGraphics.IsDirty();
  if (!dirty && !mNeedsFrame) {
    mInputWaiting = false;  // the input changed nothing that shows
    return false;
  }
  mNeedsFrame = true;
  SetViewable(mWindow->IsShown());
  mNextMapCheck = std::chrono::steady_clock::now() + kMapCheckInterval;
  if (!mViewable) return false;
  bool drawn = false;
  const std::array<int, 2> size{mWindow->Width(), mWindow->Height()};
  mRate.Started();
  mPacer.Run([&] {
    drawn = mWindow->WithContext([&] {
      if (!mRendererKnown) {
        mRendererKnown = true;
        mPacer.HoldCheapFramesAtTheFloor(IsSoftwareRenderer(glGetString(GL_RENDERER)));
      }
      mGraphics.SetFramebufferHoldsLastFrame(mWindow->KeepsBackBuffer() && mSwapsAtSize >= 2 && size == mSwappedSize);
      mGraphics.Draw();
      Show(mGraphics.ChangedRegion());
    });
  });
  if (drawn) {
    // Mesa's software GLX reads a window's new size only at a swap: the first frame after a resize went to a buffer
    // of the old size, so one more frame follows.
    mNeedsFrame = size != mSwappedSize;
    mSwapsAtSize = mNeedsFrame ? 1 : mSwapsAtSize + 1;
    mSwappedSize = size;
    mInputWaiting = false;
#if defined(__GLIBC__)
    // The renderer's first frames at a size compile its shaders; what the compiler freed stays in the heap
    // unless handed back.
    if (mSwapsAtSize == 2 || mSwapsAtSize == 60) malloc_trim(0);
#endif
  }
  return drawn;
}

void X11Editor::Show(const igraphics::TileRegion& changed)
{
  // A frame that is the last one again is not shown again; one drawn over the last shows only what it changed.
  if (changed.Empty()) return;
  // Each rectangle is a copy and a round trip to the X server on the host's thread (on a software renderer a flush
  // of the renderer too): some unchanged tiles cost less, and more than a few rectangles cost more than copying
  // the tiles between them.
  constexpr int kSpareTiles = 16;
  constexpr size_t kMostRectangles = 4;
  const std::vector<igraphics::TileRegion::Rect> rects = changed.Rects(kSpareTiles, kMostRectangles);
  const bool whole = rects.size() == 1 && rects[0].width == changed.Width() && rects[0].height == changed.Height();
  if (whole || !mWindow->KeepsBackBuffer() || changed.Width() != mWindow->Width() ||
      changed.Height() != mWindow->Height()) {
    mWindow->SwapBuffers();
    return;
  }
  mRectangles.clear();
  for (const auto& r : rects) mRectangles.push_back({r.x, r.y, r.width, r.height});
  mWindow->ShowRectangles(mRectangles);
}

bool X11Editor::InSight()
{
  if (mObscured) return false;  // uncovering it sends a visibility event
  const auto now = std::chrono::steady_clock::now();
  if (now >= mNextMapCheck) {
    mNextMapCheck = now + kMapCheckInterval;
    SetViewable(mWindow->IsShown());
  }
  return mViewable;
}

void X11Editor::SetViewable(bool viewable)
{
  if (viewable && !mViewable) mNeedsFrame = true;  // the frames missed meanwhile
  mViewable = viewable;
  mGraphics.SetMayBeSeen(MayBeVisible());
}

void X11Editor::FollowGraphicsSize()
{
  const int width = mGraphics.WindowWidth(), height = mGraphics.WindowHeight();
  if (width == mWindow->Width() && height == mWindow->Height()) return;
  mWindow->SetSize(width, height);
  mNeedsFrame = true;
}

}  // namespace iplug::window
