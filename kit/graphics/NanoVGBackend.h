#pragma once
// The GL side of the layer: NanoVG's OpenGL 2 renderer, clearing the frame, pictures kept between frames and decoding
// PNG images.
#include <cstddef>
#include <vector>

#include <nanovg.h>

#include "IGraphicsStructs.h"
#include "TileRegion.h"

namespace iplug::igraphics {

// With a GL context current; null when the renderer cannot start (missing GL functions or shaders).
NVGcontext* CreateNanoVGContext();
void DeleteNanoVGContext(NVGcontext* vg);

// While set, what contexts made by CreateNanoVGContext on this thread are asked to draw marks the region (in the
// pixels of the frame, with their scissors, rounded out); null stops it.
void CollectDrawnRegion(TileRegion* region);

// Sets the viewport to the frame and clears its colour and its stencil, one of them or neither.
void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color, bool colour = true, bool stencil = true);
// Clears the stencil of the current framebuffer (the region's size) in the region only.
void ClearStencil(const TileRegion& region);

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

  // Resizes, binds the picture's framebuffer and clears it to the colour; false when GL refuses (nothing is bound
  // then). Every drawing until EndDrawing goes into the picture.
  bool BeginDrawing(int pixelWidth, int pixelHeight, const IColor& clear);
  // Binds the framebuffer and viewport that were current before BeginDrawing again (the stencil the drawing had is
  // let go).
  void EndDrawing();
  bool Read(int x, int y, int width, int height, std::vector<unsigned char>& rgba) const;
  // Only what differs from the picture goes to GL, and only that counts as changed.
  bool Write(int x, int y, int width, int height, const unsigned char* rgba);
  // Copies the whole picture into the current framebuffer, which has the picture's size.
  bool CopyToFramebuffer() const;
  // Into a framebuffer that holds this picture as the last call copied it, except in `stale`: copies only what
  // changed since then and what lies in `stale`. Null (or a stale region of another size) copies the whole picture.
  bool CopyChangedToFramebuffer(const TileRegion* stale);
  bool Valid() const { return mFramebuffer != 0; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  // Makes the picture this size (anew when the size changes, its pixels then undefined); false when GL refuses.
  bool Resize(int pixelWidth, int pixelHeight);
  void Release();
  // Copies the rectangles by drawing them from the picture's texture.
  bool DrawRegion(const std::vector<TileRegion::Rect>& rects);
  unsigned mFramebuffer = 0, mColour = 0, mStencil = 0, mProgram = 0;
  std::vector<float> mVertices;
  int mWidth = 0, mHeight = 0;
  // The picture's pixels as GL has them, top down, to tell what a write changes; and what changed since the last
  // CopyChangedToFramebuffer.
  std::vector<unsigned char> mShadow;
  TileRegion mChanged;
  std::vector<unsigned char> mUpload;
  int mPrevious = 0;
  int mPreviousViewport[4] = {};
};

// PNG (or any format stb_image reads) from memory into 8-bit RGBA; false for data it cannot read.
bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height);

}  // namespace iplug::igraphics
