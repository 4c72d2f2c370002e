#include "WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace kv::platform {

namespace {

// X errors of one connection turned into a flag for the length of a scope; other connections' errors go to the
// handler that was there before (GDK's, the kit's).
class ErrorTrap {
public:
  explicit ErrorTrap(Display* display) : mDisplay(display), mOuter(sActive)
  {
    XSync(display, False);  // earlier requests' errors are not ours to catch
    sActive = this;
    mPrevious = XSetErrorHandler(&ErrorTrap::Handle);
  }
  ~ErrorTrap()
  {
    XSync(mDisplay, False);
    XSetErrorHandler(mPrevious);
    sActive = mOuter;
  }
  // Waits for the server's answers so far; true when none of them was an error.
  bool Clean()
  {
    XSync(mDisplay, False);
    return !mFailed;
  }

private:
  static int Handle(Display* display, XErrorEvent* event)
  {
    ErrorTrap* outermost = nullptr;
    for (ErrorTrap* trap = sActive; trap; trap = trap->mOuter) {
      if (trap->mDisplay == display) {
        trap->mFailed = true;
        return 0;
      }
      outermost = trap;
    }
    return outermost && outermost->mPrevious ? outermost->mPrevious(display, event) : 0;
  }
  Display* mDisplay;
  ErrorTrap* mOuter;
  XErrorHandler mPrevious = nullptr;
  bool mFailed = false;
  static inline ErrorTrap* sActive = nullptr;
};

int ShiftOf(unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

bool HasComposite(Display* display)
{
  int event = 0, error = 0, major = 0, minor = 2;
  return XCompositeQueryExtension(display, &event, &error) && XCompositeQueryVersion(display, &major, &minor) &&
         (major > 0 || minor >= 2);  // naming the window's storage came with 0.2
}

}  // namespace

WindowPicture::WindowPicture(_XDisplay* display, unsigned long window) : mDisplay(display), mWindow(window)
{
  if (!display || !window || !HasComposite(display)) return;
  ErrorTrap trap(display);
  XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
  mKept = trap.Clean();
}

WindowPicture::~WindowPicture()
{
  if (!mKept) return;
  ErrorTrap trap(mDisplay);  // the window may be gone already
  XCompositeUnredirectWindow(mDisplay, mWindow, CompositeRedirectAutomatic);
}

bool WindowPicture::Read(int channels, int& width, int& height, std::vector<uint8_t>& pixels,
                         std::string& error) const
{
  if (!mDisplay || !mWindow) {
    error = "there is no window";
    return false;
  }
  ErrorTrap trap(mDisplay);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(mDisplay, mWindow, &attributes) || !trap.Clean()) {
    error = "the window is gone";
    return false;
  }
  if (attributes.width <= 0 || attributes.height <= 0 || attributes.map_state != IsViewable) {
    error = "the window is not shown";
    return false;
  }
  XImage* image = nullptr;
  if (mKept) {
    // The window's own storage, its border around the content.
    const Pixmap content = XCompositeNameWindowPixmap(mDisplay, mWindow);
    if (trap.Clean())
      image = XGetImage(mDisplay, content, attributes.border_width, attributes.border_width, unsigned(attributes.width),
                        unsigned(attributes.height), AllPlanes, ZPixmap);
    XFreePixmap(mDisplay, content);
  } else {
    image = XGetImage(mDisplay, mWindow, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                      ZPixmap);
  }
  if (!trap.Clean() || !image) {
    if (image) XDestroyImage(image);
    error = mKept ? "the X server cannot read the window"
                  : "the window reaches past the screen's edge and the X server keeps no content of its own for it";
    return false;
  }
  width = attributes.width;
  height = attributes.height;
  // A pixmap's image carries no colour masks: they are the window's visual's.
  const Visual* visual = attributes.visual;
  const unsigned long rm = visual->red_mask, gm = visual->green_mask, bm = visual->blue_mask;
  const int rs = ShiftOf(rm), gs = ShiftOf(gm), bs = ShiftOf(bm);
  pixels.resize(size_t(width) * size_t(height) * size_t(channels));
  uint8_t* o = pixels.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      *o++ = uint8_t((p & rm) >> rs);
      *o++ = uint8_t((p & gm) >> gs);
      *o++ = uint8_t((p & bm) >> bs);
      if (channels == 4) *o++ = 255;
    }
  XDestroyImage(image);
  return true;
}

}  // namespace kv::platform
