#include "NanoVGBackend.h"

#include <algorithm>
#include <climits>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#define NANOVG_GL2_IMPLEMENTATION 1
#include <nanovg_gl.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace iplug::igraphics {

NVGcontext* CreateNanoVGContext() { return nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES); }

void DeleteNanoVGContext(NVGcontext* vg)
{
  if (vg) nvgDeleteGL2(vg);
}

void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color, bool colour, bool stencil)
{
  glViewport(0, 0, pixelWidth, pixelHeight);
  glClearColor(float(color.R) / 255.f, float(color.G) / 255.f, float(color.B) / 255.f, float(color.A) / 255.f);
  glClearStencil(0);
  // The depth goes with the stencil, unused: the two share their pixels, and a software renderer clears both in one
  // fill where it clears the stencil alone by reading and writing back every pixel.
  glClearDepth(1);
  glClear((colour ? GL_COLOR_BUFFER_BIT : 0) | (stencil ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
}

RetainedPicture::~RetainedPicture() { Release(); }

void RetainedPicture::Release()
{
  if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
  if (mColour) glDeleteTextures(1, &mColour);
  if (mStencil) glDeleteRenderbuffers(1, &mStencil);
  mFramebuffer = mColour = mStencil = 0;
  mWidth = mHeight = 0;
}

bool RetainedPicture::Resize(int pixelWidth, int pixelHeight)
{
  if (pixelWidth <= 0 || pixelHeight <= 0) return false;
  if (mFramebuffer && pixelWidth == mWidth && pixelHeight == mHeight) return true;
  Release();
  GLint framebuffer = 0, texture = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGenTextures(1, &mColour);
  glBindTexture(GL_TEXTURE_2D, mColour);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glGenFramebuffers(1, &mFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColour, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
  if (!complete) {
    Release();
    return false;
  }
  mWidth = pixelWidth;
  mHeight = pixelHeight;
  return true;
}

bool RetainedPicture::BeginDrawing(int pixelWidth, int pixelHeight, const IColor& clear)
{
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &mPrevious);
  glGetIntegerv(GL_VIEWPORT, mPreviousViewport);
  if (!Resize(pixelWidth, pixelHeight)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glGenRenderbuffers(1, &mStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, mStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, pixelWidth, pixelHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    EndDrawing();
    return false;
  }
  ClearFramebuffer(pixelWidth, pixelHeight, clear);
  return true;
}

void RetainedPicture::EndDrawing()
{
  // The stencil serves the drawing only: it goes until the next.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &mStencil);
  mStencil = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(mPrevious));
  glViewport(mPreviousViewport[0], mPreviousViewport[1], mPreviousViewport[2], mPreviousViewport[3]);
}

namespace {

bool Inside(int x, int y, int w, int h, int width, int height)
{
  return w > 0 && h > 0 && x >= 0 && y >= 0 && x <= width - w && y <= height - h;
}

}  // namespace

bool RetainedPicture::Read(int x, int y, int w, int h, std::vector<unsigned char>& rgba) const
{
  if (!mFramebuffer || !Inside(x, y, w, h, mWidth, mHeight)) return false;
  GLint framebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  rgba.resize(size_t(w) * size_t(h) * 4);
  glReadPixels(x, mHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
  const size_t row = size_t(w) * 4;
  for (int r = 0; r < h / 2; ++r)
    std::swap_ranges(rgba.begin() + std::ptrdiff_t(size_t(r) * row), rgba.begin() + std::ptrdiff_t(size_t(r + 1) * row),
                     rgba.begin() + std::ptrdiff_t(size_t(h - 1 - r) * row));
  return true;
}

bool RetainedPicture::Write(int x, int y, int w, int h, const unsigned char* rgba)
{
  if (!mFramebuffer || !rgba || !Inside(x, y, w, h, mWidth, mHeight)) return false;
  const size_t row = size_t(w) * 4;
  std::vector<unsigned char> bottomUp(row * size_t(h));
  for (int r = 0; r < h; ++r) std::copy_n(rgba + size_t(h - 1 - r) * row, row, bottomUp.begin() + std::ptrdiff_t(size_t(r) * row));
  GLint texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glBindTexture(GL_TEXTURE_2D, mColour);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, mHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  return true;
}

bool RetainedPicture::CopyToFramebuffer(int x, int y, int w, int h) const
{
  if (mFramebuffer && (w <= 0 || h <= 0)) return true;
  if (!mFramebuffer || !Inside(x, y, w, h, mWidth, mHeight)) return false;
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
  const int y0 = mHeight - y - h;
  glBlitFramebuffer(x, y0, x + w, y0 + h, x, y0, x + w, y0 + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  return true;
}

bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height)
{
  if (!data || size == 0 || size > size_t(INT_MAX)) return false;
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace iplug::igraphics
