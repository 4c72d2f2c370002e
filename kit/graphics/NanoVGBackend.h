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

// Sets the viewport to the frame and clears its colour and its stencil, one of them or neither.
void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color, bool colour = true, bool stencil = true);

class RetainedPicture;

// How the next frame of a context reaches its framebuffer, of width x height pixels: cleared to the background (or
// covered by the backdrops, copied in their order), then NanoVG's calls. A framebuffer that still holds the
// context's last frame (`overLastFrame`) gets only the region where the frame's calls differ from the last frame's
// (in what they draw or in their order) and where a backdrop changed: cleared or copied there, and the calls that
// meet it drawn clipped to it by GL's scissor, so a software renderer rasterises only what changed.
struct FrameUpdate {
  int width = 0, height = 0;
  bool overLastFrame = false;
  IColor background;
  std::vector<RetainedPicture*> backdrops;
};
// Around one frame of the context on this thread: from before its nvgBeginFrame to after its nvgEndFrame. The
// update must live until then. End returns the region the frame changed (all of it for a frame drawn whole; empty
// when it is the last frame again), valid until the next frame; null when the context is not the kit's.
void BeginFrameUpdate(NVGcontext* vg, const FrameUpdate& update);
const TileRegion* EndFrameUpdate(NVGcontext* vg);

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
  // let go). A picture that is only copied needs no copy of its pixels in memory (keepPixels false): Read and Write
  // then fail until it is resized.
  void EndDrawing(bool keepPixels = true);
  bool Read(int x, int y, int width, int height, std::vector<unsigned char>& rgba) const;
  // Only what differs from the picture goes to GL, and only that counts as changed. Rows of the source are
  // `rowPixels` apart (0: `width`), so a part of a whole picture in memory goes in as it lies.
  bool Write(int x, int y, int width, int height, const unsigned char* rgba, int rowPixels = 0);
  // Copies the whole picture into the current framebuffer, which has the picture's size.
  bool CopyToFramebuffer() const;
  // Copies the rectangles only, drawn from the picture's texture into the frame.
  bool CopyToFramebuffer(const std::vector<TileRegion::Rect>& rects);
  // What was drawn or written since the last ForgetChanged: where a frame over the last one copies it in again.
  const TileRegion& Changed() const { return mChanged; }
  void ForgetChanged() { mChanged.Reset(mWidth, mHeight); }
  bool Valid() const { return mFramebuffer != 0; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  // Makes the picture this size (anew when the size changes, its pixels then undefined); false when GL refuses.
  bool Resize(int pixelWidth, int pixelHeight);
  void Release();
  unsigned mFramebuffer = 0, mColour = 0, mStencil = 0, mProgram = 0;
  std::vector<float> mVertices;
  int mWidth = 0, mHeight = 0;
  // The picture's pixels as GL has them, rows bottom up as GL keeps them (a write's rows go to GL straight from
  // there), to tell what a write changes; and what changed since the last ForgetChanged.
  std::vector<unsigned char> mShadow;
  TileRegion mChanged;
  int mPrevious = 0;
  int mPreviousViewport[4] = {};
};

// PNG (or any format stb_image reads) from memory into 8-bit RGBA; false for data it cannot read.
bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height);

}  // namespace iplug::igraphics
