#pragma once
// What moves while the player plays (waveforms, spectra, loudness and live histories) painted in software at the
// window's pixels and shown as one image. A software GL renderer spends a draw call on each column of a waveform and
// thousands of triangles on a long stroke or on a fill below a curve; here each is a band of pixels.
#include <deque>
#include <vector>

#include "EditorStyle.h"
#include "kit/graphics/CurveRaster.h"
#include "kit/graphics/IGraphics.h"

namespace kelvara::ui {

// Points in view units.
using ViewPoints = std::vector<ig::CurvePoint>;

class PaintedLayer {
public:
  // Starts a picture over the rectangle grown by `margin` on every side (view units); nothing is clipped inside it.
  // A picture whose `key` equals the last one's at the same place and scale is kept: Begin then returns false and
  // the painting calls until Show change nothing. A key of 0 always paints.
  bool Begin(ig::IGraphics& g, const ig::IRECT& rect, float margin, size_t key = 0);
  void FillRect(const ig::IRECT& rect, const ig::IColor& colour);
  // The area below an x-ordered polyline down to `bottom`, closed by vertical edges at its ends (NanoVG's fill of
  // that path).
  void FillBelow(const ViewPoints& points, float bottom, const ig::IColor& colour);
  // A stroke along the polyline, round joins and caps.
  void Stroke(const ViewPoints& points, float width, const ig::IColor& colour);
  // Draws the picture as one image at the window's pixels, only over the columns and rows it painted: the renderer
  // shades every pixel an image covers, the transparent ones too.
  void Show(ig::IGraphics& g);

private:
  ig::CurvePoints Pixels(const ViewPoints& points) const;
  // The painted rows of each band of columns, in device pixels.
  void FindPaintedSpans();
  struct Span {
    int x, y, w, h;
  };
  std::vector<Span> spans;

  ig::CurveLayer layer;
  float pixelsPerUnit = 1.f;
  bool painting = false;  // the picture is being painted anew
  bool uploaded = false;  // the image holds the pixels
  size_t lastKey = 0;
  int lastX = 0, lastY = 0;
  float lastScale = 0.f;
};

// The layers of a frame, handed out in drawing order: the same part of the picture gets the same layer from frame
// to frame while the page stays.
class PaintedLayers {
public:
  void Rewind() { next = 0; }
  PaintedLayer& Next();

private:
  std::deque<PaintedLayer> layers;
  size_t next = 0;
};

// A key of what a kept picture shows: combines the values in order.
class PictureKey {
public:
  PictureKey& Add(double v);
  PictureKey& Add(const ig::IRECT& r);
  PictureKey& Add(const ig::IColor& c);
  size_t Value() const { return hash == 0 ? 1 : hash; }

private:
  size_t hash = 1469598103934665603ull;
};

}  // namespace kelvara::ui
