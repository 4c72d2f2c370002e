/*
 * Makes an OpenGL context that needs no window, and a framebuffer object to draw into and read
 * back. Create takes the process-wide EGL display, adds a config and a pbuffer where the display
 * cannot do without them, and returns with the new context current. The framebuffer's GL calls act
 * on whichever context is current, so one has to be current before it is resized, bound, read or
 * released. A failure comes back as null with a reason, or as false from the framebuffer.
 */
#include "OffscreenContext.h"

#include "ExtensionList.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

// Must stand before the GL headers: glext.h declares prototypes such as glGenFramebuffers only
// when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <mutex>

namespace iplug::window {

namespace {
// EGL displays are process-wide. Ours is initialised once and kept: terminating it unloads Mesa's driver, and
// starting it again costs more than all the drawing of a test.
std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
// Set under the lock before gDisplay and left alone once a display is kept, so Create can read it
// after AcquireDisplay has returned one.
bool gSurfaceless = false;

EGLDisplay AcquireDisplay(std::string& error)
{
  std::lock_guard<std::mutex> lock(gDisplayMutex);
  if (gDisplay != EGL_NO_DISPLAY) return gDisplay;
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
    reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // eglGetProcAddress may return a pointer for a call the library does not support, so the
  // extension list has to name the platform too. HasExtension takes a null list as naming nothing.
  if (getPlatformDisplay && HasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) {
      gSurfaceless = true;
      gDisplay = d;
      return gDisplay;
    }
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  // A failure leaves gDisplay unset, so the next call tries again from the start.
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
    error = "no EGL display (neither Mesa's surfaceless platform nor a default display)";
    return EGL_NO_DISPLAY;
  }
  gDisplay = d;
  return gDisplay;
}
}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error)
{
  EGLDisplay display = AcquireDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  std::unique_ptr<OffscreenContext> ctx(new OffscreenContext());
  ctx->mDisplay = display;
  // The bound API is per-thread state that eglCreateContext reads, and EGL starts with OpenGL ES,
  // so this comes first.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL has no desktop OpenGL";
    return nullptr;
  }

  EGLConfig config = nullptr;
  EGLint count = 0;
  // Without a config there is no pbuffer either: mSurface stays null and MakeCurrent binds the
  // context with no surface.
  const bool configless = gSurfaceless && HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
  if (!configless) {
    const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                              EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1) {
      error = "no EGL configuration for an OpenGL pbuffer";
      return nullptr;
    }
    // One pixel is enough, as the drawing goes to a framebuffer object and the pbuffer only lets
    // the context be made current.
    const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    ctx->mSurface = eglCreatePbufferSurface(display, config, pbuffer);
    if (ctx->mSurface == EGL_NO_SURFACE) {
      error = "cannot create an EGL pbuffer";
      return nullptr;
    }
  }
  ctx->mContext = eglCreateContext(display, configless ? EGL_NO_CONFIG_KHR : config, EGL_NO_CONTEXT, nullptr);
  if (ctx->mContext == EGL_NO_CONTEXT) {
    error = "cannot create an OpenGL context";
    return nullptr;
  }
  if (!ctx->MakeCurrent()) {
    error = "cannot make the OpenGL context current";
    return nullptr;
  }
  return ctx;
}

OffscreenContext::~OffscreenContext()
{
  if (!mDisplay) return;
  // EGL puts off destroying a context that is still current, so it is unbound first. The display
  // stays initialised for the next context.
  eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
  if (mSurface != EGL_NO_SURFACE) eglDestroySurface(mDisplay, mSurface);
}

bool OffscreenContext::MakeCurrent()
{
  return eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
}

Framebuffer::~Framebuffer() { Release(); }

void Framebuffer::Release()
{
  if (mFBO) glDeleteFramebuffers(1, &mFBO);
  if (mColor) glDeleteRenderbuffers(1, &mColor);
  if (mStencil) glDeleteRenderbuffers(1, &mStencil);
  // Zeroed names make a second Release harmless and make the next Resize allocate.
  mFBO = mColor = mStencil = 0;
  mWidth = mHeight = 0;
}

bool Framebuffer::Resize(int width, int height)
{
  if (width == mWidth && height == mHeight && mFBO) return true;
  Release();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width < 1 || height < 1 || width > maxSize || height > maxSize) return false;
  glGenFramebuffers(1, &mFBO);
  glBindFramebuffer(GL_FRAMEBUFFER, mFBO);
  glGenRenderbuffers(1, &mColor);
  glBindRenderbuffer(GL_RENDERBUFFER, mColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
  glGenRenderbuffers(1, &mStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, mStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mStencil);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    return false;
  }
  // Recorded only once the framebuffer is complete, so after a refused size both stay 0.
  mWidth = width;
  mHeight = height;
  return true;
}

void Framebuffer::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, mFBO); }

void Framebuffer::ReadRGBA(std::vector<uint8_t>& rgba) const
{
  const size_t row = size_t(mWidth) * 4;
  rgba.resize(row * size_t(mHeight));
  Bind();
  // With an alignment of 8 left set, rows 3 pixels wide would take 16 bytes instead of 12 and
  // overrun the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL's rows run bottom to top.
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in: of 5 rows, 0 and 4 then 1 and 3 change places, and row 2
  // stays.
  for (int y = 0; y < mHeight / 2; ++y) {
    uint8_t* a = rgba.data() + size_t(y) * row;
    uint8_t* b = rgba.data() + size_t(mHeight - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

}  // namespace iplug::window
