#pragma once
// A GL context without a window (Mesa's EGL on the surfaceless platform, else a pbuffer on the default display),
// and a framebuffer object to draw into and read back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug::window {

class OffscreenContext {
public:
  // Null with the reason in error when no context can be made.
  static std::unique_ptr<OffscreenContext> Create(std::string& error);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool MakeCurrent();

private:
  OffscreenContext() = default;
  void* mDisplay = nullptr;
  void* mContext = nullptr;
  void* mSurface = nullptr;
};

// RGBA8 colour and 8-bit stencil (NanoVG fills through the stencil). Needs its context current.
class Framebuffer {
public:
  Framebuffer() = default;
  ~Framebuffer();
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  // Allocates (or re-allocates) the buffers and binds them; false when GL refuses the size.
  bool Resize(int width, int height);
  void Bind() const;
  // Rows top to bottom, 4 bytes per pixel.
  void ReadRGBA(std::vector<uint8_t>& rgba) const;
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  void Release();
  unsigned mFBO = 0, mColor = 0, mStencil = 0;
  int mWidth = 0, mHeight = 0;
};

}  // namespace iplug::window
