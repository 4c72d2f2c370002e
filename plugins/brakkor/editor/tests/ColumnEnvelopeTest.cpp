// The lane's envelope painted in software against the same shape drawn as a NanoVG path (band, fill with its
// gradient), the lane's edges stroked over both, on a backdrop at the window's scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorDrawing.h"
#include "ColumnEnvelope.h"
#include "LaneGeometry.h"
#include "kit/graphics/NanoVGBackend.h"
#include "kit/window/OffscreenContext.h"

namespace brakkor::ui {
namespace {

// The shape as the editor drew it before: in its clip, the band, then one path with a vertex per column, the upper
// outline out and the lower one back, filled with the gradient.
void DrawEnvelopePath(NVGcontext* vg, const EnvelopeShape& e)
{
  nvgSave(vg);
  nvgScissor(vg, e.clip.x, e.clip.y, e.clip.w, e.clip.h);
  if (e.band.w > 0 && e.band.h > 0) {
    nvgBeginPath(vg);
    nvgRect(vg, e.band.x, e.band.y, e.band.w, e.band.h);
    nvgFillColor(vg, e.bandColour);
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  for (size_t i = 0; i < e.upper.size(); ++i)
    i == 0 ? nvgMoveTo(vg, e.left, e.upper[i]) : nvgLineTo(vg, e.left + float(i), e.upper[i]);
  for (size_t i = e.lower.size(); i-- > 0;) nvgLineTo(vg, e.left + float(i), e.lower[i]);
  nvgClosePath(vg);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, e.gradientTop, 0, e.centre, e.from, e.to));
  nvgFill(vg);
  nvgRestore(vg);
}

// The outline's edges over either, as the lane strokes them: along the columns above the edge threshold and their
// neighbours.
void DrawEdges(NVGcontext* vg, const Snapshot& s)
{
  const EditorLayout& l = SharedLayout();
  const Rect &plot = l.lanePlot, &lane = l.laneRect;
  const std::vector<float>& lower = s.columnsBottom.size() == s.columnsTop.size() ? s.columnsBottom : s.columnsTop;
  nvgSave(vg);
  nvgScissor(vg, plot.x, lane.y + 2, plot.w, lane.h - 4);
  EnvelopeEdge(vg, s, s.columnsTop, true);
  EnvelopeEdge(vg, s, lower, false);
  nvgRestore(vg);
}

// Columns as the live lane shows them (4 seconds at 48 kHz over the plot's width): the largest positive and
// negative sample of each column, of a tone struck every half second that dies away, its partial steps jagged.
Snapshot Hits(size_t columns, int seed)
{
  Snapshot s;
  s.columnsTop.assign(columns, 0.0f);
  s.columnsBottom.assign(columns, 0.0f);
  const double perColumn = 4.0 * 48000 / double(columns), f = 220.0 + 37.0 * seed;
  for (size_t i = 0; i < columns; ++i)
    for (auto j = int64_t(double(i) * perColumn); j < int64_t(double(i + 1) * perColumn); ++j) {
      const double t = double(j) / 48000, struck = std::fmod(t + 0.1 * seed, 0.5);
      const float x = float(std::exp(-struck / 0.08) * std::sin(2 * M_PI * f * t) * (0.8 + 0.3 * std::sin(7 * t)));
      s.columnsTop[i] = std::max(s.columnsTop[i], x);
      s.columnsBottom[i] = std::max(s.columnsBottom[i], -x);
    }
  return s;
}

class ColumnEnvelope : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    context = iplug::window::OffscreenContext::Create(error);
    if (!context || !context->MakeCurrent()) GTEST_SKIP() << "no GL context: " << error;
    vg = iplug::igraphics::CreateNanoVGContext();
    ASSERT_NE(vg, nullptr);
  }
  void TearDown() override
  {
    if (vg) iplug::igraphics::DeleteNanoVGContext(vg);
  }
  // One frame of the window's size at `scale`: a backdrop, then the envelope drawn by `draw`.
  std::vector<uint8_t> Render(int width, int height, float scale, const std::function<void()>& draw)
  {
    const int w = int(std::lround(float(width) * scale)), h = int(std::lround(float(height) * scale));
    EXPECT_TRUE(framebuffer.Resize(w, h));
    framebuffer.Bind();
    iplug::igraphics::ClearFramebuffer(w, h, iplug::igraphics::IColor(255, 0, 0, 0));
    nvgBeginFrame(vg, float(w), float(h), 1.0f);
    nvgSave(vg);
    nvgScale(vg, scale, scale);
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, float(width), float(height));
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, float(width), 0, Rgb(18, 20, 24), Rgb(70, 40, 30)));
    nvgFill(vg);
    draw();
    nvgRestore(vg);
    nvgEndFrame(vg);
    std::vector<uint8_t> rgba;
    framebuffer.ReadRGBA(rgba);
    return rgba;
  }

  std::unique_ptr<iplug::window::OffscreenContext> context;
  iplug::window::Framebuffer framebuffer;
  NVGcontext* vg = nullptr;
};

TEST_F(ColumnEnvelope, LanePaintedAsThePathDrawsIt)
{
  struct Case {
    const char* name;
    int width, height;
    float scale;
    int seed;
    bool silent, upperOnly;
  };
  const Case cases[] = {
      {"lane at 1", 1280, 760, 1, 0, false, false},
      {"lane at 2", 1280, 760, 2, 1, false, false},
      {"silent lane at 1", 1280, 760, 1, 0, true, false},
      {"silent lane at 2", 1280, 760, 2, 0, true, false},
      {"lane of one outline at 1", 1280, 760, 1, 2, false, true},
      {"lane of an odd plot at 1.5", 1111, 651, 1.5f, 3, false, false},
  };
  // One layer through all cases: each one's picture is painted anew from the last one's.
  EnvelopeLayer layer;
  for (const Case& c : cases) {
    const EditorLayout& l = ComputeEditorLayout(float(c.width), float(c.height));
    Snapshot s = Hits(size_t(l.lanePlot.w), c.seed);
    if (c.silent) {
      std::fill(s.columnsTop.begin(), s.columnsTop.end(), 0.0f);
      s.columnsBottom = s.columnsTop;
    }
    if (c.upperOnly) s.columnsBottom.clear();
    const EnvelopeShape shape = LaneEnvelopeShape(s);
    const std::vector<uint8_t> paths = Render(c.width, c.height, c.scale, [&] {
      DrawEnvelopePath(vg, shape);
      DrawEdges(vg, s);
    });
    const std::vector<uint8_t> painted = Render(c.width, c.height, c.scale, [&] {
      layer.Draw(vg, shape);
      DrawEdges(vg, s);
    });
    ASSERT_EQ(paths.size(), painted.size());
    // As the other painted curves against their paths: fewer than one pixel in 200 of the plot off by more than one
    // level. The path's antialiasing of the outline's steep steps differs from pixel to pixel, so a few stand
    // further off.
    size_t differing = 0, far = 0;
    for (size_t i = 0; i < paths.size(); i += 4) {
      int d = 0;
      for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(paths[i + k]) - int(painted[i + k])));
      differing += d > 1;
      far += d > 16;
    }
    const Rect& plot = l.lanePlot;
    const double area = double(plot.w * plot.h * c.scale * c.scale);
    EXPECT_LT(double(differing), area / 200) << c.name;
    EXPECT_LT(double(far), area / 500) << c.name;
  }
}

}  // namespace
}  // namespace brakkor::ui
