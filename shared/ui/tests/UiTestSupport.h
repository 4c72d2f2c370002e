#pragma once
// Offscreen editors that draw with the raw NanoVG context, and the colours blending should give.
#include <array>
#include <cmath>
#include <functional>

#include "kit/graphics/tests/TestEditor.h"
#include "shared/ui/SuiteColours.h"

namespace kelvara::ui::test {

using iplug::igraphics::IColor;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;
using iplug::window::OffscreenEditor;

using Colour = std::array<double, 3>;

inline Colour C(Rgb c) { return {double(c.r), double(c.g), double(c.b)}; }

// src at alpha (0..1) over dst.
inline Colour Over(Colour src, double alpha, Colour dst)
{
  return {src[0] * alpha + dst[0] * (1.0 - alpha), src[1] * alpha + dst[1] * (1.0 - alpha),
          src[2] * alpha + dst[2] * (1.0 - alpha)};
}

inline Colour Mix(Colour a, Colour b, double t) { return Over(b, t, a); }

// Hands the NanoVG context to a function while the control draws.
class DrawingControl : public IControl {
public:
  DrawingControl(const IRECT& r, std::function<void(NVGcontext*)> draw) : IControl(r), mDraw(std::move(draw)) {}
  void Draw(IGraphics& g) override { mDraw(g.GetDrawContext()); }

private:
  std::function<void(NVGcontext*)> mDraw;
};

class UiTest : public iplug::igraphics::test::EditorTest {
protected:
  // A width x height editor at scale on the background colour that runs draw over its whole area.
  OffscreenEditor& OpenDrawing(int width, int height, float scale, std::function<void(NVGcontext*)> draw,
                               const IColor& background = iplug::igraphics::COLOR_BLACK)
  {
    return Open(width, height, scale, [=](IGraphics* g) {
      g->SetBackgroundColor(background);
      g->LoadFont("Saira", "Saira-Medium.ttf");
      g->AttachControl(new DrawingControl(g->GetBounds(), draw));
    });
  }

  using EditorTest::Near;
  static ::testing::AssertionResult Near(const std::array<uint8_t, 4>& px, Colour expected)
  {
    return EditorTest::Near(px, int(std::lround(expected[0])), int(std::lround(expected[1])),
                            int(std::lround(expected[2])));
  }

  static bool Lit(const std::array<uint8_t, 4>& px) { return px[0] + px[1] + px[2] > 60; }
};

}  // namespace kelvara::ui::test
