// Curves and shapes painted in software against what NanoVG draws of them offscreen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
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

// Images painted in software over a backdrop show what NanoVG's image pattern shows: stretched and shrunk,
// repeated across and shifted (a ring buffer's picture), turned a quarter, at a device scale of 2, over a clip, with
// straight alpha over a lit backdrop.
TEST_F(EditorTest, ImagesPaintedInSoftwareShowWhatTheImagePatternShows)
{
  struct Rect {
    float x, y, w, h;
  };
  struct Case {
    const char* name;
    int iw, ih;
    bool repeatX, turned;
    float scale, shift;  // device pixels per unit; the pattern's start moved left by this share of the image
    Rect rect;
  };
  const Case cases[] = {
      {"stretched", 9, 5, false, false, 1, 0, {20.3f, 30.6f, 150.2f, 90.7f}},
      {"shrunk", 300, 200, false, false, 1, 0, {200, 20, 111.5f, 77.25f}},
      {"repeated and shifted", 40, 16, true, false, 1, 0.37f, {340.5f, 40, 160, 100}},
      {"turned", 40, 16, true, true, 1, 0.61f, {540, 30.5f, 120.4f, 170}},
      {"at scale 2", 13, 7, false, false, 2, 0, {20, 110, 90.3f, 70.6f}},
  };
  const Case* current = nullptr;
  int image = 0;  // drawn over the backdrop when set
  auto& ed = Open(900, 420, 1.f, [&](IGraphics* g) {
    g->AttachControl(new LambdaControl(g->GetBounds(), [&](IGraphics& gr) {
      NVGcontext* vg = gr.GetDrawContext();
      const Case& c = *current;
      nvgScale(vg, c.scale, c.scale);
      nvgBeginPath(vg);
      nvgRect(vg, 0, 0, 450, 210);
      nvgFillPaint(vg, nvgLinearGradient(vg, 0, 0, 450, 0, nvgRGB(30, 60, 90), nvgRGB(90, 40, 20)));
      nvgFill(vg);
      if (image == 0) return;
      const Rect& R = c.rect;
      nvgIntersectScissor(vg, R.x, R.y, R.w, R.h);
      nvgBeginPath(vg);
      if (c.turned) {
        nvgTransform(vg, 0, -1, -1, 0, R.x + R.w, R.y + R.h);
        nvgRect(vg, 0, 0, R.h, R.w);
        nvgFillPaint(vg, nvgImagePattern(vg, -c.shift * R.h, 0, R.h, R.w, 0, image, 1));
      } else {
        nvgRect(vg, R.x, R.y, R.w, R.h);
        nvgFillPaint(vg, nvgImagePattern(vg, R.x - c.shift * R.w, R.y, R.w, R.h, 0, image, 1));
      }
      nvgFill(vg);
    }));
  });
  std::vector<uint8_t> pixels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    // Colour and alpha running both ways, with a hard step, so that the filter's taps and weights show.
    pixels.assign(size_t(c.iw) * size_t(c.ih) * 4, 0);
    for (int y = 0; y < c.ih; ++y)
      for (int x = 0; x < c.iw; ++x) {
        uint8_t* p = pixels.data() + (size_t(y) * size_t(c.iw) + size_t(x)) * 4;
        p[0] = uint8_t(255 * x / std::max(c.iw - 1, 1));
        p[1] = uint8_t((x * 37 + y * 91) % 256);
        p[2] = uint8_t(x < c.iw / 2 ? 40 : 230);
        p[3] = uint8_t(60 + 195 * y / std::max(c.ih - 1, 1));
      }
    image = 0;
    ASSERT_TRUE(ed.Render());
    const std::vector<uint8_t> base = ed.Pixels();
    image = nvgCreateImageRGBA(G().GetDrawContext(), c.iw, c.ih, c.repeatX ? NVG_IMAGE_REPEATX : 0, pixels.data());
    ASSERT_TRUE(ed.Render());
    nvgDeleteImage(G().GetDrawContext(), image);
    const Rect& R = c.rect;
    const float s = c.scale;
    CurveRaster raster;
    raster.BeginClipped(R.x * s, R.y * s, (R.x + R.w) * s, (R.y + R.h) * s, base.data(), size_t(ed.Width()) * 4);
    RasterImage pattern =
        RasterImage::Pattern(pixels.data(), c.iw, c.ih, c.repeatX, R.x - c.shift * R.w, R.y, R.w, R.h, s);
    if (c.turned)
      pattern = RasterImage::TurnedPattern(pixels.data(), c.iw, c.ih, c.repeatX, R.x, R.y, R.w, R.h, -c.shift * R.h, s);
    raster.FillRect(R.x * s, R.y * s, (R.x + R.w) * s, (R.y + R.h) * s, pattern);
    int worst = 0, differing = 0;
    for (int y = 0; y < raster.Height(); ++y)
      for (int x = 0; x < raster.Width(); ++x) {
        const auto want = ed.PixelAt(raster.X() + x, raster.Y() + y);
        const uint8_t* got = raster.Pixels().data() + (size_t(y) * size_t(raster.Width()) + size_t(x)) * 4;
        int d = 0;
        for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(got[k]) - int(want[k])));
        worst = std::max(worst, d);
        differing += d > 1;
      }
    EXPECT_LE(worst, 2);
    EXPECT_LT(differing, raster.Width() * raster.Height() / 200);
  }
}

// What a painting reports as its first row: every row above it still holds the pixels Begin was given, for each way
// of painting, so a caller may send on only the rows from there.
TEST(CurveRasterRows, RowsAboveThePaintedTopHoldTheBase)
{
  constexpr int kW = 120, kH = 90;
  std::vector<uint8_t> base(size_t(kW) * kH * 4);
  for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i * 7 % 251);
  const RasterPaint paint = RasterPaint::Of(nvgRGBAf(0.9f, 0.5f, 0.2f, 0.8f));
  CurvePoints curve;
  for (int i = 0; i <= 40; ++i) curve.push_back({10 + 2.5f * float(i), 40 + 20 * std::sin(0.4f * float(i))});
  const CurveRaster::Rect squares[] = {{30.2f, 33.7f, 32.0f, 35.5f}, {31.1f, 34.9f, 33.3f, 36.1f}};
  const std::vector<uint8_t> image(4 * 3 * 4, 200);
  struct Case {
    const char* name;
    void (*paint)(CurveRaster&, const CurvePoints&, const RasterPaint&, const CurveRaster::Rect*, const uint8_t*);
  };
  const Case cases[] = {
      {"fill below", [](CurveRaster& r, const CurvePoints& c, const RasterPaint& p, const CurveRaster::Rect*,
                        const uint8_t*) { r.FillBelow(c, 80, p); }},
      {"strokes", [](CurveRaster& r, const CurvePoints& c, const RasterPaint& p, const CurveRaster::Rect*,
                     const uint8_t*) {
         r.Measure(c, 4.5f);
         r.Strokes({{8, p.Faded(0.2f)}, {1.5f, p}});
       }},
      {"rectangle", [](CurveRaster& r, const CurvePoints&, const RasterPaint& p, const CurveRaster::Rect*,
                       const uint8_t*) { r.FillRect(20.4f, 50.6f, 70.2f, 60.1f, p); }},
      {"rectangles", [](CurveRaster& r, const CurvePoints&, const RasterPaint& p, const CurveRaster::Rect* q,
                        const uint8_t*) { r.FillRects(q, 2, p); }},
      {"polygon", [](CurveRaster& r, const CurvePoints&, const RasterPaint& p, const CurveRaster::Rect*,
                     const uint8_t*) { r.FillPolygon({{30, 44.5f}, {60, 70}, {15, 66}}, p); }},
      {"image", [](CurveRaster& r, const CurvePoints&, const RasterPaint&, const CurveRaster::Rect*, const uint8_t* i) {
         r.FillRect(40.5f, 61.3f, 90, 80, RasterImage::Pattern(i, 4, 3, false, 40.5f, 61.3f, 49.5f, 18.7f, 1));
       }},
  };
  for (const Case& c : cases) {
    CurveRaster raster;
    raster.BeginClipped(2.5f, 3.5f, 110.5f, 85.5f, base.data(), size_t(kW) * 4);
    ASSERT_EQ(raster.PaintedTop(), raster.Height()) << c.name << ": nothing painted yet";
    c.paint(raster, curve, paint, squares, image.data());
    const int top = raster.PaintedTop();
    EXPECT_GT(top, 0) << c.name;
    bool changed = false;
    for (int r = 0; r < raster.Height(); ++r)
      for (int x = 0; x < raster.Width(); ++x)
        for (int k = 0; k < 4; ++k) {
          const uint8_t was = base[(size_t(raster.Y() + r) * kW + size_t(raster.X() + x)) * 4 + size_t(k)];
          const uint8_t now = raster.Pixels()[(size_t(r) * size_t(raster.Width()) + size_t(x)) * 4 + size_t(k)];
          if (r < top) {
            ASSERT_EQ(now, was) << c.name << " row " << r << " above " << top;
          }
          changed |= now != was;
        }
    EXPECT_TRUE(changed) << c.name;
  }
}

// The same calls on canvases of other rows paint the same pixels, to the byte: curves, strokes and fills across the
// canvases' edges, and a stroke whose reach runs past a canvas's last row leaves the next column alone.
TEST(CurveRasterRows, APaintingComesOutTheSameWhateverRowsItsCanvasHolds)
{
  constexpr int kW = 400, kH = 300, kStrip = 50;
  std::vector<uint8_t> base(size_t(kW) * kH * 4);
  for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i * 13 % 241);
  const std::vector<uint8_t> image(8 * 6 * 4, 180);
  CurvePoints curve, steep;
  for (int i = 0; i <= 160; ++i) curve.push_back({5 + 2.4f * float(i), 150 + 120 * std::sin(0.07f * float(i))});
  for (int i = 0; i <= 40; ++i) steep.push_back({100 + 0.3f * float(i), 10 + 7.1f * float(i)});
  const auto paint = [&](CurveRaster& r) {
    r.Clip(3.5f, 2.25f, 396.5f, 297.5f);
    r.FillBelow(curve, 290, RasterPaint::VerticalGradient(20, 280, nvgRGBAf(0.9f, 0.2f, 0.1f, 0.7f),
                                                          nvgRGBAf(0.1f, 0.3f, 0.9f, 0.2f), 1, 0, kH));
    r.Measure(curve, 6);
    r.Strokes({{10, RasterPaint::Of(nvgRGBAf(1, 1, 1, 0.15f))}, {2, RasterPaint::Of(nvgRGBAf(1, 0.8f, 0.1f, 1))}});
    r.Measure(steep, 2);
    r.Stroke(2.5f, RasterPaint::Of(nvgRGBAf(0.2f, 1, 0.4f, 0.9f)));
    const CurveRaster::Rect squares[] = {{48.2f, 73.7f, 52.0f, 77.5f}, {50.1f, 74.9f, 55.3f, 151.1f}};
    r.FillRects(squares, 2, RasterPaint::Of(nvgRGBAf(0.5f, 0.5f, 1, 0.6f)));
    r.FillPolygon({{200, 40.5f}, {330, 160}, {220, 260}}, RasterPaint::Of(nvgRGBAf(0.3f, 0.9f, 0.9f, 0.4f)));
    r.FillRect(250.5f, 90.3f, 390, 220, RasterImage::Pattern(image.data(), 8, 6, true, 250.5f, 90.3f, 19.5f, 18.7f, 1));
  };
  CurveRaster whole;
  whole.Begin(0, 0, kW, kH, base.data(), size_t(kW) * 4);
  paint(whole);
  ASSERT_EQ(whole.Pixels().size(), size_t(kW) * kH * 4);
  int wholeTop = kH;
  for (int top = 0; top < kH; top += kStrip) {
    CurveRaster strip;
    strip.Begin(0, top, kW, kStrip, base.data() + size_t(top) * kW * 4, size_t(kW) * 4);
    paint(strip);
    if (strip.PaintedTop() < kStrip) wholeTop = std::min(wholeTop, top + strip.PaintedTop());
    const auto rows = whole.Pixels().begin() + std::ptrdiff_t(size_t(top) * kW * 4);
    ASSERT_TRUE(std::equal(strip.Pixels().begin(), strip.Pixels().end(), rows)) << "rows from " << top;
  }
  EXPECT_EQ(whole.PaintedTop(), wholeTop);
}

// A fill given its covered canvas paints what it blends without one, to the byte, over a base of mixed pixels, with
// one colour or a gradient by row, inside a clip that cuts rows and columns in part.
TEST(CurveRasterFill, ACoveredCanvasPaintsWhatBlendingDoes)
{
  constexpr int kW = 160, kH = 120;
  std::vector<uint8_t> base(size_t(kW) * kH * 4);
  for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i * 13 % 241);
  CurvePoints curve;
  for (int i = 0; i <= 70; ++i) curve.push_back({6 + 2.1f * float(i), 50 + 35 * std::sin(0.15f * float(i))});
  const RasterPaint paints[] = {
      RasterPaint::Of(nvgRGBAf(0.2f, 0.8f, 0.9f, 0.6f)),
      RasterPaint::VerticalGradient(10, 100, nvgRGBAf(0.9f, 0.2f, 0.1f, 0.7f), nvgRGBAf(0.1f, 0.3f, 0.9f, 0.2f), 1, 4,
                                    kH - 8),
  };
  for (const RasterPaint& paint : paints) {
    const auto painted = [&](const uint8_t* covered) {
      CurveRaster r;
      r.Begin(3, 4, kW - 6, kH - 8, base.data() + (size_t(4) * kW + 3) * 4, size_t(kW) * 4);
      r.Clip(5.5f, 8.25f, 150.5f, 104.5f);
      r.FillBelow(curve, 100.5f, paint, covered);
      return r.Pixels();
    };
    std::vector<uint8_t> covered;
    CoverCanvas(base.data() + (size_t(4) * kW + 3) * 4, size_t(kW) * 4, 3, 4, kW - 6, kH - 8, paint, covered);
    const std::vector<uint8_t> blended = painted(nullptr);
    EXPECT_EQ(painted(covered.data()), blended) << "paint kind " << int(paint.kind);
    size_t same = 0;
    for (size_t i = 0; i < blended.size(); ++i) same += blended[i] == covered[i];
    EXPECT_GT(same, blended.size() / 4) << "the fill covers much of the canvas wholly";
  }
}

// Frame after frame over a base the caller keeps, a fill paints what it paints over a fresh canvas, to the byte: while
// the paint stays (its kept covered canvas), when the paint changes, when something is painted before the fill, and
// after the base changed.
TEST(CurveRasterFill, AFillOverAKeptBasePaintsWhatItPaintsOverAFreshOne)
{
  constexpr int kW = 150, kH = 100;
  std::vector<uint8_t> base(size_t(kW) * kH * 4);
  for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i * 13 % 241);
  const RasterPaint gradient = RasterPaint::VerticalGradient(10, 90, nvgRGBAf(0.9f, 0.2f, 0.1f, 0.7f),
                                                             nvgRGBAf(0.1f, 0.3f, 0.9f, 0.2f), 1, 0, kH);
  const RasterPaint solid = RasterPaint::Of(nvgRGBAf(0.2f, 0.8f, 0.9f, 0.6f));
  struct Frame {
    const char* name;
    bool baseChanged;
    const RasterPaint& paint;
    bool rectangleFirst;
  };
  const Frame frames[] = {
      {"first", false, gradient, false},         {"paint again", false, gradient, false},
      {"kept canvas", false, gradient, false},   {"kept canvas again", false, gradient, false},
      {"other paint", false, solid, false},      {"other paint again", false, solid, false},
      {"rectangle first", false, solid, true},   {"base changed", true, solid, false},
      {"after the change", false, solid, false}, {"after the change again", false, solid, false},
  };
  CurveRaster kept;
  for (size_t f = 0; f < std::size(frames); ++f) {
    const Frame& frame = frames[f];
    // Rows the fill covers wholly in every frame.
    if (frame.baseChanged)
      for (size_t i = size_t(88 * kW) * 4; i < size_t(94 * kW) * 4; ++i) base[i] ^= 0x5a;
    CurvePoints curve;
    for (int i = 0; i <= 70; ++i)
      curve.push_back({4 + 2.1f * float(i), 50 + 35 * std::sin(0.15f * float(i) + 0.4f * float(f))});
    const auto paint = [&](CurveRaster& r) {
      r.Begin(0, 0, kW, kH, base.data(), size_t(kW) * 4);
      r.Clip(2.5f, 3.25f, 147.5f, 96.5f);
      if (frame.rectangleFirst) r.FillRect(20.5f, 60.2f, 50.5f, 70.6f, RasterPaint::Of(nvgRGBAf(1, 1, 1, 0.5f)));
      r.FillBelow(curve, 95.5f, frame.paint);
    };
    CurveRaster fresh;
    paint(fresh);
    kept.KeepBase(!frame.baseChanged);
    paint(kept);
    EXPECT_EQ(kept.Pixels(), fresh.Pixels()) << frame.name;
  }
}

}  // namespace
}  // namespace iplug::igraphics::test
