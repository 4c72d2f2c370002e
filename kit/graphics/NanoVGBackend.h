#pragma once
// The GL side of the layer: NanoVG's OpenGL 2 renderer, clearing the frame, pictures kept between frames and decoding
// PNG images.
#include <cstddef>
#include <vector>

#include <nanovg.h>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

// With a GL context current; null when the renderer cannot start (missing GL functions or shaders).
NVGcontext* CreateNanoVGContext();
void DeleteNanoVGContext(NVGcontext* vg);

// Sets the viewport to the frame and clears its colour and its stencil, or one of them.
void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color, bool colour = true, bool stencil = true);

// A picture kept on the GL side between frames: drawn with NanoVG into a framebuffer of its own when it changes (or
// written from memory), then copied into each frame, which costs a copy of its pixels instead of drawing them again
// (on a software renderer the vector drawing is the dear part). Regions are in pixels from the top-left corner,
// pixels RGBA rows top down. Its GL objects belong to the context current while it is made; destroy it with that
// context current, as the layer destroys its controls.
class RetainedPicture {
public:
  RetainedPicture() = default;
  ~RetainedPicture();
  RetainedPicture(const RetainedPicture&) = delete;
  RetainedPicture& operator=(const RetainedPicture&) = delete;

  // Makes the picture this size (anew when the size changes, its pixels then undefined); false when GL refuses.
  bool Resize(int pixelWidth, int pixelHeight);
  // Resizes, binds the picture's framebuffer and clears it to the colour; false when GL refuses (nothing is bound
  // then). Every drawing until EndDrawing goes into the picture.
  bool BeginDrawing(int pixelWidth, int pixelHeight, const IColor& clear);
  // Binds the framebuffer and viewport that were current before BeginDrawing again (the stencil the drawing had is
  // let go).
  void EndDrawing();
  bool Read(int x, int y, int width, int height, std::vector<unsigned char>& rgba) const;
  bool Write(int x, int y, int width, int height, const unsigned char* rgba);
  // Copies a region of the picture to the same place in the current framebuffer, which has the picture's size; an
  // empty region copies nothing.
  bool CopyToFramebuffer(int x, int y, int width, int height) const;
  bool CopyToFramebuffer() const { return CopyToFramebuffer(0, 0, mWidth, mHeight); }
  bool Valid() const { return mFramebuffer != 0; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  void Release();
  unsigned mFramebuffer = 0, mColour = 0, mStencil = 0;
  int mWidth = 0, mHeight = 0;
  int mPrevious = 0;
  int mPreviousViewport[4] = {};
};

// PNG (or any format stb_image reads) from memory into 8-bit RGBA; false for data it cannot read.
bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height);

}  // namespace iplug::igraphics
