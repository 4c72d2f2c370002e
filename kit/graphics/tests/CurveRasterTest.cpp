// Curves and shapes painted in software against what NanoVG draws of them offscreen.
#include <cmath>
#include <cstdint>
#include <vector>

#include "TestEditor.h"
#include "kit/graphics/CurveRaster.h"

namespace iplug::igraphics::test {
namespace {

// Many small squares filled as one path (a scope's points), over a gradient and within an antialiased scissor:
// painted into a layer shown as one image, they come out as NanoVG's stencil fill draws them, where they overlap,
// touch or stand alone, at several scales and also for a path of one square.
TEST_F(EditorTest, RectanglesPaintedAsOnePathShowWhatNanoVGFills)
{
  constexpr float kW = 160, kH = 120, kSide = 1.5f;
  const float clip[4] = {10.3f, 8.6f, 141.2f, 103.7f};  // x, y, w, h in units
  std::vector<CurveRaster::Rect> units;
  uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / 16777216.0f;
  };
  // A dense ellipse, a sparse cloud and points past the scissor's edges.
  for (int i = 0; i < 512; ++i) {
    const float a = 6.2831853f * float(i) / 512, spread = i % 3 == 0 ? 40 * next() : 2 * next();
    const float x = 80 + std::cos(a) * (55 + spread) - kSide / 2, y = 60 + std::sin(a) * (28 + spread / 2) - kSide / 2;
    units.push_back({x, y, x + kSide, y + kSide});
  }
  struct Case {
    float scale;
    size_t count;
  };
  for (const Case c : {Case{1, 512}, Case{1.5f, 512}, Case{2, 512}, Case{2, 1}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.count << " squares");
    const NVGcolor colour = nvgRGBA(62, 232, 242, 130);
    bool painted = false;
    CurveLayer layer;
    auto& ed = Open(int(kW), int(kH), c.scale, [&](IGraphics* g) {
      g->AttachControl(new LambdaControl(g->GetBounds(), [&](IGraphics& gr) {
        NVGcontext* vg = gr.GetDrawContext();
        nvgBeginPath(vg);
        nvgRect(vg, 0, 0, kW, kH);
        nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, kW, kH, nvgRGB(40, 44, 50), nvgRGB(90, 30, 20)));
        nvgFill(vg);
        if (!painted) {
          nvgSave(vg);
          nvgScissor(vg, clip[0], clip[1], clip[2], clip[3]);
          nvgBeginPath(vg);
          for (size_t i = 0; i < c.count; ++i)
            nvgRect(vg, units[i].x0, units[i].y0, units[i].x1 - units[i].x0, units[i].y1 - units[i].y0);
          nvgFillColor(vg, colour);
          nvgFill(vg);
          nvgRestore(vg);
          return;
        }
        float t[6];
        nvgCurrentTransform(vg, t);
        layer.raster.BeginClipped(clip[0] * t[0] + t[4], clip[1] * t[3] + t[5], (clip[0] + clip[2]) * t[0] + t[4],
                                  (clip[1] + clip[3]) * t[3] + t[5], nullptr, 0);
        std::vector<CurveRaster::Rect> device;
        for (size_t i = 0; i < c.count; ++i) {
          const CurveRaster::Rect& u = units[i];
          device.push_back({u.x0 * t[0] + t[4], u.y0 * t[3] + t[5], u.x1 * t[0] + t[4], u.y1 * t[3] + t[5]});
        }
        layer.raster.FillRects(device.data(), device.size(), RasterPaint::Of(colour));
        DrawCurveLayer(vg, layer);
      }));
    });
    ASSERT_TRUE(ed.Render());
    const std::vector<uint8_t> drawn = ed.Pixels();
    painted = true;
    G().GetControl(0)->SetDirty(false);
    ASSERT_TRUE(ed.Render());
    const std::vector<uint8_t>& shown = ed.Pixels();
    ASSERT_EQ(drawn.size(), shown.size());
    int worst = 0, differing = 0, lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) {
      int d = 0;
      for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(drawn[i + k]) - int(shown[i + k])));
      worst = std::max(worst, d);
      differing += d > 1;
      lit += drawn[i + 1] > drawn[i] + 40;
    }
    EXPECT_GT(lit, int(c.count));  // the squares show at all
    // Blended once into the layer and once over the frame, a pixel can round differently from one blend.
    EXPECT_LE(worst, 3);
    EXPECT_LE(differing, lit / 5);
  }
}

}  // namespace
}  // namespace iplug::igraphics::test
