// The corner grip: its colour in each state, its size on screen at any drawing scale and its double-click.
#include <vector>

#include "UiTestSupport.h"
#include "shared/ui/ResizeGripControl.h"

namespace kelvara::ui::test {
namespace {

using iplug::igraphics::EUIResizerMode;
using iplug::igraphics::IMouseMod;

using ResizeGripControlTest = UiTest;

TEST_F(ResizeGripControlTest, StrokesLightUpWhileHoveredAndWhileResizing)
{
  // A large grip makes the strokes (0.07 of its size) wide enough for clean probes.
  constexpr int size = 300;
  constexpr float grip = 200;
  auto& ed = Open(size, size, 1.f, [](IGraphics* g) {
    g->EnableMouseOver(true);
    g->AttachCornerResizer(new ResizeGripControl(g->GetBounds(), grip), EUIResizerMode::Scale);
  });
  // On the middle stroke (i = 2), halfway along it.
  const int probe = size - int(0.305f * grip);
  const Colour idle = Over({150, 153, 158}, 150.0 / 255.0, {0, 0, 0});
  const Colour hovered = Over(C(kAccentCyan), 200.0 / 255.0, {0, 0, 0});
  const Colour resizing = C(kAccentCyan);
  const float inside = float(size) - 10.f;

  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(probe, probe), idle));
  EXPECT_TRUE(Near(ed.PixelAt(size - 5, size - 5), {0, 0, 0}));

  G().OnMouseOver(inside, inside, IMouseMod());
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(probe, probe), hovered));

  G().OnMouseDown(inside, inside, IMouseMod(true));
  ASSERT_TRUE(G().GetResizingInProcess());
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(probe, probe), resizing));

  G().OnMouseUp(inside, inside, IMouseMod(true));
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(probe, probe), hovered));

  G().OnMouseOut();
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(probe, probe), idle));
}

TEST_F(ResizeGripControlTest, KeepsItsSizeOnScreenAtAnyDrawingScale)
{
  // 100 x 80 units at scale 1 and 50 x 40 at scale 2 fill the same 100 x 80 pixels.
  auto render = [&](int w, int h, float scale) {
    auto& ed = Open(w, h, scale, [](IGraphics* g) {
      g->AttachCornerResizer(new ResizeGripControl(g->GetBounds(), 20.f), EUIResizerMode::Scale);
    });
    EXPECT_TRUE(ed.Render());
    return ed.Pixels();
  };
  const std::vector<uint8_t> unscaled = render(100, 80, 1.f);
  const std::vector<uint8_t> scaled = render(50, 40, 2.f);
  ASSERT_EQ(unscaled.size(), scaled.size());
  int lit = 0;
  for (size_t i = 0; i < unscaled.size(); ++i) {
    ASSERT_NEAR(unscaled[i], scaled[i], 1) << "byte " << i;
    lit += unscaled[i] > 40;
  }
  EXPECT_GT(lit, 20);
}

TEST_F(ResizeGripControlTest, ADrawingScaleOfZeroOrBelowCountsAsATenth)
{
  float drawScale = 0.1f;
  auto& ed = OpenDrawing(100, 100, 1.f, [&](NVGcontext* vg) {
    DrawResizeGrip(vg, 100, 100, 5.f, drawScale, false, false);  // 50 units at a tenth
  });
  ASSERT_TRUE(ed.Render());
  const std::vector<uint8_t> tenth = ed.Pixels();
  EXPECT_TRUE(Lit(ed.PixelAt(100 - int(0.305f * 50), 100 - int(0.305f * 50))));
  for (float s : {0.f, -2.f}) {
    drawScale = s;
    ASSERT_TRUE(ed.Render());
    EXPECT_EQ(ed.Pixels(), tenth) << "scale " << s;
  }
}

TEST_F(ResizeGripControlTest, DoubleClickReturnsToTheFirstSizeAtScaleOne)
{
  Open(200, 100, 1.f, [](IGraphics* g) {
    g->AttachCornerResizer(new ResizeGripControl(g->GetBounds(), 22.f), EUIResizerMode::Size);
  });
  ASSERT_TRUE(G().Resize(260, 150, 1.5f));
  // The grip is 22 pixels, about 14.7 units at this scale, in the new corner.
  G().OnMouseDblClick(255.f, 145.f, IMouseMod(true));
  G().OnMouseUp(255.f, 145.f, IMouseMod(true));
  EXPECT_EQ(G().Width(), 200);
  EXPECT_EQ(G().Height(), 100);
  EXPECT_EQ(G().GetDrawScale(), 1.f);
}

}  // namespace
}  // namespace kelvara::ui::test
