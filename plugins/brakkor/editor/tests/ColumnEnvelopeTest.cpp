// The lane's plot painted in software (grid, selected hit's band, threshold band, envelope fill with its gradient,
// edges, level lines' dashes, the time ruler's strip and ticks) against the same plot drawn as NanoVG paths, on a backdrop at the window's scales;
// and painted over the frame's pixels as it is shown over them.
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

void FillRectPath(NVGcontext* vg, float x, float y, float w, float h, NVGpaint paint)
{
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, paint);
  nvgFill(vg);
}

// The plot as the editor drew it before, in its clip: the grid, the selected hit's band, the threshold band, one
// path with a vertex per column (the upper outline out, the lower one back) filled with the gradient, the edges
// stroked along the columns above the edge threshold and their neighbours, the level lines' dashes; then, outside
// the clip, the time ruler's strip, its line and its ticks.
void DrawPlotPaths(NVGcontext* vg, const Snapshot& s, int activeLine, bool rulerHot, bool edges = true)
{
  const EditorLayout& l = SharedLayout();
  const Rect &plot = l.lanePlot, &lane = l.laneRect;
  const float centre = plot.y + plot.h / 2;
  nvgSave(vg);
  nvgScissor(vg, plot.x, lane.y + 2, plot.w, lane.h - 4);
  const auto solid = [&](NVGcolor c) { return nvgLinearGradient(vg, 0, 0, 0, 1, c, c); };
  for (const float db : {0.0f, -12.0f, -24.0f, -36.0f})
    for (bool upper : {true, false})
      FillRectPath(vg, plot.x, DbToY(s, db, upper), plot.w, 1, solid(Rgb(255, 255, 255, db == 0 ? 10 : 7)));
  FillRectPath(vg, plot.x, centre, plot.w, 1, solid(Rgb(255, 255, 255, 14)));
  if (ValidFocus(s)) {
    const float mx = s.points[size_t(s.focusIndex)].x;
    FillRectPath(vg, mx - 2, lane.y + 2, 70, lane.h - 4,
                 nvgLinearGradient(vg, mx, 0, mx + 70, 0, Rgb(255, 255, 255, 16), Rgb(255, 255, 255, 0)));
  }
  const float thrUpper = DbToY(s, s.thresholdLine, true), thrLower = DbToY(s, s.thresholdLine, false);
  FillRectPath(vg, plot.x, thrUpper, plot.w, thrLower - thrUpper, solid(Rgb(0, 0, 0, 60)));
  const std::vector<float>& lower = s.columnsBottom.size() == s.columnsTop.size() ? s.columnsBottom : s.columnsTop;
  const size_t n = std::min(size_t(plot.w), s.columnsTop.size());
  nvgBeginPath(vg);
  for (size_t i = 0; i < n; ++i) {
    const float y = LevelToY(s, s.columnsTop[i], true);
    i == 0 ? nvgMoveTo(vg, plot.x, y) : nvgLineTo(vg, plot.x + float(i), y);
  }
  for (size_t i = n; i-- > 0;) nvgLineTo(vg, plot.x + float(i), LevelToY(s, lower[i], false));
  nvgClosePath(vg);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, plot.y, 0, centre, WithAlpha(kCyan, 150 / 255.f), WithAlpha(kCyan, 70 / 255.f)));
  nvgFill(vg);
  const float t = EdgeThreshold(s);
  for (bool upper : {true, false}) {
    if (!edges) break;
    const std::vector<float>& v = upper ? s.columnsTop : lower;
    nvgBeginPath(vg);
    bool previousOn = false;
    for (size_t i = 0; i < n; ++i) {
      const bool on = v[i] > t || (i > 0 && v[i - 1] > t) || (i + 1 < n && v[i + 1] > t);
      const float x = plot.x + float(i), y = LevelToY(s, v[i], upper);
      if (on) previousOn ? nvgLineTo(vg, x, y) : nvgMoveTo(vg, x, y);
      previousOn = on;
    }
    nvgStrokeColor(vg, WithAlpha(kCyan, 220 / 255.f));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
  }
  struct Line {
    int kind;
    NVGcolor colour;
    float dash, value;
  };
  for (const Line& line : {Line{kThresholdLine, kCyan, 3, s.thresholdLine}, Line{kCeilingLine, kRed, 3, s.ceilingLine},
                           Line{kTargetLine, kAmber, 6, s.targetLine}}) {
    const bool active = line.kind == activeLine, inactiveTarget = !active && line.kind == kTargetLine;
    for (bool upper : {true, false}) {
      const float y = DbToY(s, line.value, upper);
      nvgBeginPath(vg);
      for (float x = plot.x; x < plot.Right(); x += inactiveTarget ? 10 : line.dash + 3) {
        nvgMoveTo(vg, x, y);
        nvgLineTo(vg, std::min(x + (inactiveTarget ? 6 : line.dash), plot.Right()), y);
      }
      nvgStrokeColor(vg, WithAlpha(line.colour, active ? 0.95f : inactiveTarget ? 0.65f : 0.45f));
      nvgStrokeWidth(vg, 1);
      nvgStroke(vg);
      if (active) FillRectPath(vg, plot.x, y - 0.5f, plot.w, 1, solid(WithAlpha(line.colour, 0.5f)));
    }
  }
  nvgRestore(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, plot.x, plot.Bottom() + 2, plot.w, lane.Bottom() - plot.Bottom() - 3, 4);
  nvgFillColor(vg, Rgb(255, 255, 255, rulerHot ? 30 : 16));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgMoveTo(vg, plot.x, plot.Bottom() + 2.5f);
  nvgLineTo(vg, plot.Right(), plot.Bottom() + 2.5f);
  nvgStrokeColor(vg, Rgb(255, 255, 255, rulerHot ? 70 : 40));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  const double spp = SecondsPerPixel(s), visible = plot.w * spp;
  double step = 60;
  for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0})
    if (visible / candidate <= 8) {
      step = candidate;
      break;
    }
  for (double t = std::ceil(s.viewStartSong / step) * step; t < s.viewStartSong + visible; t += step)
    FillRectPath(vg, plot.x + float((t - s.viewStartSong) / spp), plot.Bottom() + 2, 1, 5, solid(Rgb(255, 255, 255, 110)));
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
    bool silent, upperOnly, focus;
    int activeLine;
    bool rulerHot;
    double viewStart;
  };
  const Case cases[] = {
      {"lane at 1", 1280, 760, 1, 0, false, false, false, kNoLine, false, 0.0},
      {"lane at 2 with a selected hit", 1280, 760, 2, 1, false, false, true, kNoLine, true, 1.37},
      {"silent lane at 1", 1280, 760, 1, 0, true, false, false, kTargetLine, false, 0.05},
      {"silent lane at 2", 1280, 760, 2, 0, true, false, false, kNoLine, false, 2.0},
      {"lane of one outline at 1 with a selected hit", 1280, 760, 1, 2, false, true, true, kThresholdLine, true, 0.5},
      {"lane of an odd plot at 1.5", 1111, 651, 1.5f, 3, false, false, false, kCeilingLine, false, 0.73},
  };
  // One layer through all cases: each one's picture is painted anew from the last one's.
  EnvelopeLayer layer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorLayout& l = ComputeEditorLayout(float(c.width), float(c.height));
    Snapshot s = Hits(size_t(l.lanePlot.w), c.seed);
    if (c.silent) {
      std::fill(s.columnsTop.begin(), s.columnsTop.end(), 0.0f);
      s.columnsBottom = s.columnsTop;
    }
    if (c.upperOnly) s.columnsBottom.clear();
    s.viewStartSong = c.viewStart;
    s.secondsPerColumn = 4.0 / double(l.lanePlot.w);
    if (c.focus) {
      s.points.push_back({.x = l.lanePlot.x + 0.3f * l.lanePlot.w, .level = -10, .levelled = -12});
      s.focusIndex = 0;
    }
    const EnvelopeShape shape = LaneEnvelopeShape(s, c.activeLine, c.rulerHot);
    const std::vector<uint8_t> plain = Render(c.width, c.height, c.scale, [] {});
    const std::vector<uint8_t> paths = Render(c.width, c.height, c.scale, [&] { DrawPlotPaths(vg, s, c.activeLine, c.rulerHot); });
    const std::vector<uint8_t> painted = Render(c.width, c.height, c.scale, [&] { layer.Draw(vg, shape); });
    const std::vector<uint8_t> noEdges =
        Render(c.width, c.height, c.scale, [&] { DrawPlotPaths(vg, s, c.activeLine, c.rulerHot, false); });
    ASSERT_EQ(paths.size(), painted.size());
    // Pixels the plot changes in either picture, and of them those the edges stroke over. Off the edges the pictures
    // are the same pixels but for rounding and the path's antialiasing of the outline's steep steps, which differs
    // from pixel to pixel. On them NanoVG's mitred joins widen a stroke whose segments turn at every column, where
    // the painter measures the distance to the line.
    struct Count {
      size_t pixels = 0, differing = 0, far = 0;
    } plot, edge;
    for (size_t i = 0; i < paths.size(); i += 4) {
      int d = 0, fromPlain = 0, stroked = 0;
      for (size_t k = 0; k < 3; ++k) {
        d = std::max(d, std::abs(int(paths[i + k]) - int(painted[i + k])));
        fromPlain = std::max({fromPlain, std::abs(int(paths[i + k]) - int(plain[i + k])),
                              std::abs(int(painted[i + k]) - int(plain[i + k]))});
        stroked = std::max(stroked, std::abs(int(paths[i + k]) - int(noEdges[i + k])));
      }
      if (fromPlain == 0) continue;
      Count& n = stroked > 0 ? edge : plot;
      ++n.pixels;
      n.differing += d > 1;
      n.far += d > 48;
    }
    EXPECT_GT(plot.pixels, size_t(1000));
    // Off the edges fewer than 1 pixel in 100 off by more than one level and 1 in 2000 visibly off; on the edges
    // fewer than 1 in 20 visibly off.
    EXPECT_LT(plot.differing * 100, plot.pixels) << plot.pixels << " covered";
    EXPECT_LT(plot.far * 2000, plot.pixels) << plot.pixels << " covered";
    EXPECT_LE(edge.far * 20, edge.pixels) << edge.pixels << " on the edges";

    // Over the frame's pixels the layer paints what the frame shows with its image over them.
    const int w = int(std::lround(float(c.width) * c.scale)), h = int(std::lround(float(c.height) * c.scale));
    EnvelopeLayer over;
    ASSERT_TRUE(over.PaintOver(shape, c.scale, plain.data(), w, h, true));
    EXPECT_FALSE(over.PaintOver(shape, c.scale, plain.data(), w, h, false));  // nothing changed: not painted again
    const iplug::igraphics::CurveRaster& r = over.Raster();
    ASSERT_GT(r.Width(), 0);
    int worst = 0;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        for (size_t k = 0; k < 3; ++k) {
          const size_t frame = (size_t(r.Y() + y) * size_t(w) + size_t(r.X() + x)) * 4 + k;
          const size_t canvas = (size_t(y) * size_t(r.Width()) + size_t(x)) * 4 + k;
          worst = std::max(worst, std::abs(int(r.Pixels()[canvas]) - int(painted[frame])));
        }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace brakkor::ui
