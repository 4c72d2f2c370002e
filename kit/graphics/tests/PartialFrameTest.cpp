// Frames drawn over the last one change only what differs, and equal frames drawn whole.
#include <array>

#include "TestEditor.h"
#include "kit/graphics/CurveRaster.h"
#include "kit/graphics/DrawnCalls.h"

namespace iplug::igraphics::test {
namespace {

DrawnCall Call(uint64_t key, int x, int y, int w = 8, int h = 8, int image = 0)
{
  DrawnCall c;
  c.key = key * 1000003 + uint64_t(x) * 31 + uint64_t(y);  // as the recorder's keys, the box is in the key
  c.image = image;
  c.x0 = x;
  c.y0 = y;
  c.x1 = x + w;
  c.y1 = y + h;
  return c;
}

TEST(DrawnCallDiffTest, KeysTellBytesApartAndTakeNoBytesFromNowhere)
{
  const float a[3] = {1.f, 2.f, 3.f}, b[3] = {1.f, 2.f, 3.5f};
  EXPECT_NE(HashBytes(a, sizeof(a), 7), HashBytes(b, sizeof(b), 7));
  EXPECT_NE(HashBytes(a, sizeof(a), 7), HashBytes(a, sizeof(a), 8));
  EXPECT_NE(HashBytes(a, 8, 7), HashBytes(a, 12, 7));
  EXPECT_EQ(HashBytes(nullptr, 0, 7), HashBytes(a, 0, 7));  // a path without fill vertices has a null array
}

TEST(DrawnCallDiffTest, OnlyCallsThatDrawDifferentlyMarkTheirBoxes)
{
  // Calls at tiles 0..3 of a 128 x 32 picture (one row of four tiles).
  const DrawnCall a = Call(1, 2, 2), b = Call(2, 34, 2), c = Call(3, 66, 2), d = Call(4, 98, 2);
  const DrawnCall over = Call(5, 2, 2, 124, 20);  // covers every tile
  struct Case {
    const char* name;
    std::vector<DrawnCall> before, now;
    std::vector<int> changedImages;
    std::array<bool, 4> tiles;
  } cases[] = {
      {"the same calls", {a, b, c, d}, {a, b, c, d}, {}, {false, false, false, false}},
      {"one call moved", {a, b, c}, {a, Call(2, 66, 2), c}, {}, {false, true, true, false}},
      {"one call more", {a, c}, {a, b, c}, {}, {false, true, false, false}},
      {"one call fewer", {a, b, c, d}, {a, c, d}, {}, {false, true, false, false}},
      // Apart, their order does not matter: one of them is drawn again.
      {"two calls swapped", {a, b, c, d}, {a, c, b, d}, {}, {false, false, true, false}},
      {"a call moved under another", {a, over, d}, {over, a, d}, {}, {true, true, true, true}},
      {"twins keep their order", {a, a, b}, {a, a, b}, {}, {false, false, false, false}},
      {"one of two twins gone", {a, a, b}, {a, b}, {}, {true, false, false, false}},
      {"an image changed", {a, Call(6, 66, 2, 8, 8, 7)}, {a, Call(6, 66, 2, 8, 8, 7)}, {7}, {false, false, true, false}},
      {"another image changed", {a, Call(6, 66, 2, 8, 8, 7)}, {a, Call(6, 66, 2, 8, 8, 7)}, {9}, {false, false, false, false}},
      {"everything new", {}, {a, d}, {}, {true, false, false, true}},
  };
  DrawnCallDiff diff;
  for (const Case& t : cases) {
    TileRegion region;
    region.Reset(128, 32);
    diff.MarkChanged(t.before, t.now, t.changedImages, region);
    for (int tile = 0; tile < 4; ++tile) {
      TileRegion one;
      one.Reset(128, 32);
      one.Add(tile * 32, 0, 32, 32);
      TileRegion both = region;
      both.Add(one);
      // The tile is marked when adding it changes nothing.
      EXPECT_EQ(both.Rects() == region.Rects(), t.tiles[size_t(tile)]) << t.name << ", tile " << tile;
    }
  }
}

// A scene whose parts change with `step`: a label, a stroked curve, an image updated in place, a control hidden
// now and then, and two half-transparent squares that swap their order.
struct Scene {
  int step = 0;
  int label = 0;
  int image = 0;
  int imageStep = -1;  // the step the image's pixels show
};

bool Marked(const TileRegion& region, int x, int y)
{
  for (const TileRegion::Rect& r : region.Rects())
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

class SceneControl : public IControl {
public:
  SceneControl(const IRECT& r, Scene& scene) : IControl(r), mScene(scene) {}
  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    const int s = mScene.step;
    g.FillRect(IColor(255, 40, 44, 52), IRECT(4, 4, 196, 36));
    g.DrawText(IText(14.f, COLOR_WHITE, IGraphics::kUIFont, EAlign::Near), (s + mScene.label) % 3 == 1 ? "12.5 dB" : "-3.0 dB",
               IRECT(8, 8, 120, 30));
    nvgBeginPath(vg);
    nvgMoveTo(vg, 10, 120);
    for (int x = 10; x <= 190; x += 6) nvgLineTo(vg, float(x), 120.f - 30.f * float((x + 13 * s) % 40) / 40.f);
    nvgStrokeColor(vg, nvgRGBA(250, 200, 20, 255));
    nvgStrokeWidth(vg, 2.5f);
    nvgStroke(vg);
    std::array<unsigned char, 16 * 16 * 4> pixels{};
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = uint8_t(s / 2 * 50);
      pixels[i + 1] = uint8_t(i);
      pixels[i + 3] = 255;
    }
    if (!mScene.image) mScene.image = g.CreateImageRGBA(16, 16, pixels.data());
    else if (s / 2 != mScene.imageStep) g.UpdateImage(mScene.image, pixels.data());
    mScene.imageStep = s / 2;
    nvgBeginPath(vg);
    nvgRect(vg, 150, 40, 32, 32);
    nvgFillPaint(vg, nvgImagePattern(vg, 150, 40, 32, 32, 0, mScene.image, 1));
    nvgFill(vg);
    const auto square = [&](float x, NVGcolor colour) {
      nvgBeginPath(vg);
      nvgRect(vg, x, 130, 40, 40);
      nvgFillColor(vg, colour);
      nvgFill(vg);
    };
    const NVGcolor red = nvgRGBA(255, 0, 0, 128), blue = nvgRGBA(0, 0, 255, 128);
    if (s % 4 < 2) {
      square(20, red);
      square(40, blue);
    } else {
      square(40, blue);
      square(20, red);
    }
  }
  bool IsDirty() override { return true; }

private:
  Scene& mScene;
};

TEST_F(EditorTest, FramesOverTheLastEqualFramesDrawnWholeAndChangeOnlyWhatDiffers)
{
  for (const float scale : {1.f, 2.f}) {
    Scene overScene, wholeScene;
    IControl* blinking = nullptr;
    IControl* blinkingWhole = nullptr;
    const auto layout = [](Scene& scene, IControl*& blink) {
      return [&scene, &blink](IGraphics* g) {
        g->SetBackgroundColor(IColor(255, 17, 19, 23));
        g->AttachControl(new SceneControl(g->GetBounds(), scene));
        blink = g->AttachControl(new ProbeControl(IRECT(100, 150, 130, 180), IColor(255, 62, 232, 242)));
      };
    };
    auto& ed = Open(200, 200, scale, layout(overScene, blinking));
    auto graphics = std::make_unique<IGraphics>(nullptr, 200, 200, 30, scale);
    graphics->SetLayoutFunc(layout(wholeScene, blinkingWhole));
    std::string error;
    auto reference = window::OffscreenEditor::Open(std::move(graphics), error);
    ASSERT_TRUE(reference) << error;
    for (const int step : {0, 0, 1, 1, 2, 3, 4, 5, 5, 6, 7, 2}) {
      overScene.step = wholeScene.step = step;
      blinking->Hide(step % 3 == 2);
      blinkingWhole->Hide(step % 3 == 2);
      G().SetFramebufferHoldsLastFrame(true);
      ASSERT_TRUE(ed.Render());
      ASSERT_TRUE(reference->Render());
      EXPECT_EQ(ed.Pixels(), reference->Pixels()) << "scale " << scale << ", step " << step;
    }
    // Nothing differs: nothing is drawn. Only the label differs: only its tiles are.
    G().SetFramebufferHoldsLastFrame(true);
    ASSERT_TRUE(ed.Render());
    EXPECT_TRUE(G().ChangedRegion().Empty()) << scale;
    overScene.label = 2;  // "12.5 dB" at step 2
    G().SetFramebufferHoldsLastFrame(true);
    ASSERT_TRUE(ed.Render());
    const TileRegion& changed = G().ChangedRegion();
    const auto px = [scale](float units) { return int(units * scale); };
    EXPECT_TRUE(Marked(changed, px(20), px(20))) << scale;
    EXPECT_FALSE(Marked(changed, px(100), px(100))) << scale;  // the curve
    EXPECT_FALSE(Marked(changed, px(166), px(56))) << scale;   // the image
    EXPECT_FALSE(Marked(changed, px(50), px(150))) << scale;   // the squares
    // A frame not over the last is drawn whole.
    ASSERT_TRUE(ed.Render());
    TileRegion all;
    all.Reset(ed.Width(), ed.Height());
    all.AddAll();
    EXPECT_EQ(G().ChangedRegion().Rects(), all.Rects()) << scale;
  }
}

// Twenty still panels with a text each and, over them, a bar that moves with `step`; `tint` recolours one panel.
class GroundControl : public IControl {
public:
  explicit GroundControl(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    for (int i = 0; i < 20; ++i) {
      const float x = float(i % 5) * 40.f, y = float(i / 5) * 40.f;
      nvgBeginPath(vg);
      nvgRoundedRect(vg, x + 2, y + 2, 36, 36, 5);
      nvgFillPaint(vg, nvgLinearGradient(vg, x, y, x, y + 40, nvgRGBA(60, 70, uint8_t(80 + (i == 3 ? tint : 0)), 255),
                                         nvgRGBA(20, 24, 30, 255)));
      nvgFill(vg);
      g.DrawText(IText(10.f, COLOR_WHITE, IGraphics::kUIFont, EAlign::Center), "dB", IRECT(x, y + 12, x + 40, y + 28));
    }
    nvgBeginPath(vg);
    nvgRect(vg, 4.f + float(step * 7 % 150), 60.f, 30.f, float(20 + step * 3 % 60));
    nvgFillColor(vg, nvgRGBA(250, 200, 20, 200));
    nvgFill(vg);
  }
  bool IsDirty() override { return true; }
  int step = 0, tint = 0;
};

TEST_F(EditorTest, AKeptGroundUnderAMovingPartDrawsWhatAWholeFrameDraws)
{
  for (const float scale : {1.f, 1.5f}) {
    GroundControl* over = nullptr;
    GroundControl* whole = nullptr;
    const auto layout = [](GroundControl*& control) {
      return [&control](IGraphics* g) {
        control = new GroundControl(g->GetBounds());
        g->AttachControl(control);
      };
    };
    auto& ed = Open(200, 160, scale, layout(over));
    auto graphics = std::make_unique<IGraphics>(nullptr, 200, 160, 30, scale);
    graphics->SetLayoutFunc(layout(whole));
    std::string error;
    auto reference = window::OffscreenEditor::Open(std::move(graphics), error);
    ASSERT_TRUE(reference) << error;
    // Frames enough for the ground to be kept, one that recolours a panel under it, more to keep it again, and a
    // frame drawn whole over it.
    for (int frame = 0; frame < 24; ++frame) {
      over->step = whole->step = frame;
      over->tint = whole->tint = frame >= 12 ? 60 : 0;
      G().SetFramebufferHoldsLastFrame(frame != 20);
      ASSERT_TRUE(ed.Render());
      ASSERT_TRUE(reference->Render());
      EXPECT_EQ(ed.Pixels(), reference->Pixels()) << "scale " << scale << ", frame " << frame;
    }
  }
}

// A layer painted in software, anew only when `level` changes, shown at every frame.
class PaintedControl : public IControl {
public:
  explicit PaintedControl(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override
  {
    if (painted != level) {
      mLayer.raster.Begin(10, 10, 40, 40);
      mLayer.raster.FillRect(10.f, 50.f - float(level), 50.f, 50.f, RasterPaint::Of(nvgRGBA(250, 200, 20, 255)));
      painted = level;
    }
    DrawCurveLayer(g.GetDrawContext(), mLayer);
  }
  int level = 10, painted = -1;

private:
  CurveLayer mLayer;
};

TEST_F(EditorTest, APaintedLayerShowsAgainOnlyWhenPaintedAnew)
{
  PaintedControl* control = nullptr;
  auto& ed = Open(64, 64, 1.f, [&](IGraphics* g) { control = new PaintedControl(g->GetBounds()); g->AttachControl(control); });
  ASSERT_TRUE(ed.Render());
  G().SetFramebufferHoldsLastFrame(true);
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(G().ChangedRegion().Empty()) << "the same painting is not sent again";
  control->level = 30;
  G().SetFramebufferHoldsLastFrame(true);
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Marked(G().ChangedRegion(), 30, 30));
  EXPECT_TRUE(Near(ed.PixelAt(30, 25), 250, 200, 20)) << "the new painting shows";
}

}  // namespace
}  // namespace iplug::igraphics::test
