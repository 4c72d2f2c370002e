#pragma once
// The hit lane's threshold band and level envelope, filled between its upper and lower outline. As a NanoVG path
// with a vertex per lane column, the envelope was stencilled as a fan from its first point, which a software GL
// renderer covers many times over in every frame; here both are painted in software at the window's device pixels
// and shown as one image. The outline's edges stay strokes.
#include <nanovg.h>

#include <vector>

#include "ViewModel.h"
#include "kit/graphics/CurveRaster.h"

namespace brakkor::ui {

class EnvelopeLayer {
public:
  // Shows the snapshot's envelope within the lane's clip, at the scale and offset of the current transform, painting
  // it again only when something it shows changed.
  void Draw(NVGcontext* vg, const ViewModel::Snapshot& s);

private:
  // What the picture is made from.
  struct Source {
    float scale = 0, dx = 0, dy = 0;
    float plot[4] = {}, clip[4] = {};
    float levelFloor = 0, thresholdLine = 0;
    std::vector<float> top, bottom;
    bool operator==(const Source&) const = default;
  };
  void Paint(const Source& source, const ViewModel::Snapshot& s);

  iplug::igraphics::CurveLayer layer;
  iplug::igraphics::CurveRaster lowerHalf;  // the envelope's lower half, painted upside down
  std::vector<uint8_t> base;  // the canvas before its upper half: the lower half turned back
  Source painted;
  bool hasPicture = false;
};

}  // namespace brakkor::ui
