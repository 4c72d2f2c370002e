// The parts of the editor painted in software against the same parts drawn as NanoVG paths: loudness and history
// strokes, spectra filled below their curves, waveform columns, at scale 1 and 2 over a plot with a grid line.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "PaintedLayer.h"
#include "kit/graphics/tests/TestEditor.h"

namespace kelvara::ui {
namespace {

using iplug::igraphics::test::EditorTest;

constexpr int kWidth = 400, kHeight = 240;
const ig::IRECT kPlot(20, 20, 380, 220);
const ig::IColor kPlotFill = Colour(15, 25, 34);
const ig::IColor kGrid = Colour(31, 45, 56);

// One part of a page, drawn either way.
struct Part {
  const char* name;
  float width;  // stroke width in view units, 0 for none
  bool fill;    // a fill below the curve
  bool columns;  // waveform columns instead of a curve
  ig::IColor colour;
};

ViewPoints Curve(bool spectrumLike)
{
  ViewPoints points;
  const int n = spectrumLike ? 120 : 360;
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / float(n - 1);
    // A spectrum spaced by log frequency, or a loudness history one point per unit.
    const float x = spectrumLike ? kPlot.L + kPlot.W() * t : kPlot.L + float(i);
    const float y = 120.f + 60.f * std::sin(t * 9.f) + 25.f * std::sin(t * 37.f) + (spectrumLike ? 8.f * std::sin(t * 151.f) : 0.f);
    points.push_back({x, std::clamp(y, kPlot.T, kPlot.B)});
  }
  return points;
}

void DrawVector(ig::IGraphics& g, const Part& part, const ViewPoints& points)
{
  if (part.columns) {
    for (int i = 0; i < 180; ++i) {
      const float x = kPlot.L + float(i) * 2.f, h = 10.f + 80.f * std::fabs(std::sin(float(i) * 0.11f));
      g.FillRect(part.colour, ig::IRECT(x, 120.f - h, x + 2.f + 0.35f / g.GetTotalScale(), 120.f + 0.6f * h));
    }
    return;
  }
  if (part.fill) {
    g.PathMoveTo(points.front().x, kPlot.B);
    for (const auto& p : points) g.PathLineTo(p.x, p.y);
    g.PathLineTo(points.back().x, kPlot.B);
    g.PathClose();
    g.PathFill(Colour(20, 60, 80));
  }
  // The painter joins and ends a stroke round, which the curves' look leaves to the graphics layer.
  NVGcontext* vg = g.GetDrawContext();
  nvgBeginPath(vg);
  nvgMoveTo(vg, points.front().x, points.front().y);
  for (size_t i = 1; i < points.size(); ++i) nvgLineTo(vg, points[i].x, points[i].y);
  nvgLineJoin(vg, NVG_ROUND);
  nvgLineCap(vg, NVG_ROUND);
  nvgStrokeWidth(vg, part.width);
  nvgStrokeColor(vg, nvgRGBA(uint8_t(part.colour.R), uint8_t(part.colour.G), uint8_t(part.colour.B), uint8_t(part.colour.A)));
  nvgStroke(vg);
}

void DrawPainted(ig::IGraphics& g, PaintedLayer& layer, const Part& part, const ViewPoints& points)
{
  layer.Begin(g, kPlot, 3.f);
  if (part.columns) {
    for (int i = 0; i < 180; ++i) {
      const float x = kPlot.L + float(i) * 2.f, h = 10.f + 80.f * std::fabs(std::sin(float(i) * 0.11f));
      layer.FillRect(ig::IRECT(x, 120.f - h, x + 2.f + 0.35f / g.GetTotalScale(), 120.f + 0.6f * h), part.colour);
    }
  } else {
    if (part.fill) layer.FillBelow(points, kPlot.B, Colour(20, 60, 80));
    layer.Stroke(points, part.width, part.colour);
  }
  layer.Show(g);
}

class PaintedLayerTest : public EditorTest {
protected:
  // The window's pixels with the part drawn over the plot either way.
  std::vector<uint8_t> Frame(float scale, const Part& part, bool painted)
  {
    const ViewPoints points = Curve(part.fill);
    Open(kWidth, kHeight, scale, [&, painted](ig::IGraphics* g) {
      g->AttachControl(new iplug::igraphics::test::LambdaControl(ig::IRECT(0, 0, kWidth, kHeight), [&, painted](ig::IGraphics& gr) {
        gr.FillRect(kPlotFill, kPlot);
        gr.DrawLine(kGrid, kPlot.L, 100.f, kPlot.R, 100.f, 1.f / gr.GetTotalScale());
        if (painted)
          DrawPainted(gr, layer, part, points);
        else
          DrawVector(gr, part, points);
      }));
    });
    if (!editor || !editor->Render()) return {};
    return editor->Pixels();
  }

  PaintedLayer layer;
};

TEST_F(PaintedLayerTest, PaintedPartsLookAsTheirPaths)
{
  const Part parts[] = {
      {"loudness curve", 2.4f, false, false, Colour(33, 200, 240)},
      {"spectrum filled below", 2.6f, true, false, Colour(255, 138, 26)},
      {"held curve at alpha", 1.2f, false, false, Colour(33, 200, 240, 120)},
      {"waveform columns at alpha", 0.f, false, true, Colour(255, 138, 26, 225)},
  };
  for (float scale : {1.f, 2.f})
    for (const Part& part : parts) {
      const std::vector<uint8_t> vector = Frame(scale, part, false);
      if (vector.empty()) GTEST_SKIP() << "no offscreen GL";
      const std::vector<uint8_t> painted = Frame(scale, part, true);
      ASSERT_EQ(painted.size(), vector.size());
      // Pixels the part covers in either picture, how many of them differ visibly, and by how much at most.
      int covered = 0, differing = 0, worst = 0;
      const std::vector<uint8_t> plain = [&] {
        Part none = part;
        none.colour = Colour(0, 0, 0, 0);
        return Frame(scale, none, false);
      }();
      for (size_t i = 0; i < vector.size(); i += 4) {
        int d = 0, fromPlain = 0;
        for (size_t k = 0; k < 3; ++k) {
          d = std::max(d, std::abs(int(vector[i + k]) - int(painted[i + k])));
          fromPlain = std::max({fromPlain, std::abs(int(vector[i + k]) - int(plain[i + k])),
                                std::abs(int(painted[i + k]) - int(plain[i + k]))});
        }
        covered += fromPlain > 0;
        differing += d > 24;
        worst = std::max(worst, d);
      }
      SCOPED_TRACE(::testing::Message() << part.name << " at scale " << scale);
      EXPECT_GT(covered, 500);
      if (part.columns) {
        // Rectangles: the same pixels but for rounding.
        EXPECT_LE(worst, 2);
      } else {
        // A stroke: NanoVG tessellates its joins where the painter measures distances, so a few pixels at sharp
        // turns differ; the curve lies in the same place.
        EXPECT_LE(differing, covered * 3 / 100) << covered << " covered, worst " << worst;
      }
    }
}

// A waveform is painted once and shown from its kept pixels while its key stays.
TEST_F(PaintedLayerTest, KeptPictureShowsUntilItsKeyChanges)
{
  size_t key = 7;
  ig::IColor colour = Colour(255, 138, 26);
  int paints = 0;
  Open(kWidth, kHeight, 2.f, [&](ig::IGraphics* g) {
    g->AttachControl(new iplug::igraphics::test::LambdaControl(ig::IRECT(0, 0, kWidth, kHeight), [&](ig::IGraphics& gr) {
      gr.FillRect(kPlotFill, kPlot);
      if (layer.Begin(gr, kPlot, 1.f, key)) {
        ++paints;
        layer.FillRect(ig::IRECT(100, 100, 200, 150), colour);
      }
      layer.Show(gr);
    }));
  });
  if (!editor || !editor->Render()) GTEST_SKIP() << "no offscreen GL";
  EXPECT_TRUE(Near(editor->PixelAtUnits(150, 125), 255, 138, 26));
  colour = Colour(33, 200, 240);
  ASSERT_TRUE(editor->Render());
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(Near(editor->PixelAtUnits(150, 125), 255, 138, 26));
  EXPECT_TRUE(Near(editor->PixelAtUnits(250, 125), 15, 25, 34));
  key = 8;
  ASSERT_TRUE(editor->Render());
  EXPECT_EQ(paints, 2);
  EXPECT_TRUE(Near(editor->PixelAtUnits(150, 125), 33, 200, 240));
}

}  // namespace
}  // namespace kelvara::ui
