// The real editor rendered offscreen over a plug-in instance: meters fed by audio, text entry, tooltips and redraws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Orbestin.h"
#include "PanelControl.h"
#include "ParamTable.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace {

using namespace vrenn;
namespace ig = iplug::igraphics;

constexpr float kScale = 1.5f;  // 900 x 522 editor units over the 600 x 348 design

class OrbestinEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    plug.SetSampleRateAndBlockSize(48000, 512);
    plug.SetChannelConnections(2, 2);
    plug.OnReset();
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(plug, error);
    ASSERT_TRUE(editor) << error;
    G().SetClock([this] { return now; });
  }

  ig::IGraphics& G() { return editor->Graphics(); }
  PanelControl& Panel() { return *static_cast<PanelControl*>(G().GetControl(0)); }

  // A second of a sine with the right channel scaled by `right` (negative: out of phase).
  void Feed(double right, double amplitude = 0.5)
  {
    std::vector<double> l(512), r(512);
    for (int block = 0; block < 94; ++block) {
      for (int i = 0; i < 512; ++i) {
        l[size_t(i)] = amplitude * std::sin(2 * M_PI * 440 * (block * 512 + i) / 48000.0);
        r[size_t(i)] = right * l[size_t(i)];
      }
      double* in[2] = {l.data(), r.data()};
      plug.ProcessBuffers(in, 2, in, 2, 512);
    }
  }

  // The pixel under a design-space point.
  std::array<uint8_t, 4> At(float x, float y) const
  {
    return editor->PixelAt(int(x * kScale), int(y * kScale));
  }

  static bool IsCyan(const std::array<uint8_t, 4>& p) { return p[1] > 180 && p[2] > 180 && p[0] < 120; }
  static bool IsAmber(const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] > 140 && p[2] < 120; }

  Orbestin plug{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
  double now = 100.0;
};

TEST_F(OrbestinEditor, OpensWithOnePanelAndTheCornerResizer)
{
  EXPECT_EQ(G().Width(), 900);
  EXPECT_EQ(G().Height(), 522);
  ASSERT_EQ(G().NControls(), 1);
  EXPECT_NE(dynamic_cast<PanelControl*>(G().GetControl(0)), nullptr);
  ASSERT_NE(G().GetCornerResizer(), nullptr);
  EXPECT_NEAR(G().GetMinScale(), 0.6667f, 1e-4);
  EXPECT_FLOAT_EQ(G().GetMaxScale(), 2.0f);
  // The layout runs once per layer.
  LayoutEditor(&G(), [] { return Meter{}; }, nullptr);
  EXPECT_EQ(G().NControls(), 1);
}

TEST_F(OrbestinEditor, MeterDotsFollowTheSignal)
{
  // Without audio: no dot on the correlation bar (at its right end, design x 160, y 206 + 76 + 10.5).
  ASSERT_TRUE(editor->Render());
  EXPECT_FALSE(IsCyan(At(160, 292.5f)));

  Feed(1.0);  // identical channels: correlation +1
  EXPECT_TRUE(Panel().IsDirty());
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(IsCyan(At(160, 292.5f)));
  EXPECT_TRUE(IsCyan(At(87, 316.5f)));  // balance 0 dB: centre of its bar

  Feed(-1.0);  // opposite polarity: the correlation falls towards -1 and turns amber
  ASSERT_TRUE(editor->Render());
  const double correlation = plug.GetMeter().correlation;
  ASSERT_LT(correlation, -0.9);
  EXPECT_TRUE(IsAmber(At(float((correlation + 1) * 73 + 14), 292.5f)));
}

// The scope's points as the panel shows them: its squares filled as one path, over the panel.
class ScopeSquaresControl : public ig::IControl {
public:
  ScopeSquaresControl(const ig::IRECT& bounds, const std::vector<float>& points, double gain)
  : IControl(bounds), points(points), gain(gain)
  {
  }
  void Draw(ig::IGraphics& g) override
  {
    NVGcontext* vg = g.GetDrawContext();
    nvgSave(vg);
    nvgTranslate(vg, 0, 76);
    nvgScissor(vg, 14, 46, 146, 146);
    const float px = float(gain * 150.0 * 0.5 * 0.62);
    nvgBeginPath(vg);
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      const float l = points[i], r = points[i + 1];
      nvgRect(vg, 87 + (r - l) * px - 0.75f, 119 - (r + l) * px - 0.75f, 1.5f, 1.5f);
    }
    nvgFillColor(vg, nvgRGBA(62, 232, 242, 130));
    nvgFill(vg);
    nvgRestore(vg);
  }

private:
  std::vector<float> points;
  double gain;
};

TEST_F(OrbestinEditor, PaintedScopeShowsWhatItsPathOfSquaresFills)
{
  // A figure of two sines a fifth apart fills the scope with crossing, touching and lone squares.
  std::vector<double> l(512), r(512);
  for (int block = 0; block < 94; ++block) {
    for (int i = 0; i < 512; ++i) {
      const double t = (block * 512 + i) / 48000.0;
      l[size_t(i)] = 0.5 * std::sin(2 * M_PI * 440 * t);
      r[size_t(i)] = 0.4 * std::sin(2 * M_PI * 660 * t + 0.5);
    }
    double* in[2] = {l.data(), r.data()};
    plug.ProcessBuffers(in, 2, in, 2, 512);
  }
  const MeterFunc meter = [this] { return plug.GetMeter(); };
  auto open = [this](float scale, std::function<void(ig::IGraphics*)> layout) {
    auto graphics = std::make_unique<ig::IGraphics>(&plug, 600, 348, 30, scale);
    graphics->SetLayoutFunc(std::move(layout));
    std::string error;
    auto opened = iplug::window::OffscreenEditor::Open(std::move(graphics), error);
    EXPECT_TRUE(opened) << error;
    return opened;
  };
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    // The design at `scale` pixels a unit: the panel painting the scope, then one without a scope under the same
    // points filled as a path.
    auto painted = open(scale, [&](ig::IGraphics* g) { LayoutEditor(g, meter, &plug.GetScopeRing()); });
    ASSERT_TRUE(painted && painted->Render());
    std::vector<float> points(2 * ui::Panel::kScopeCapacity);
    points.resize(2 * plug.GetScopeRing().CopyNewest(points.data(), ui::Panel::kScopeCapacity));
    const double gain = static_cast<PanelControl*>(painted->Graphics().GetControl(0))->GetPanel().ScopeGain();
    auto drawn = open(scale, [&](ig::IGraphics* g) {
      LayoutEditor(g, meter, nullptr);
      g->AttachControl(new ScopeSquaresControl(g->GetBounds(), points, gain));
    });
    ASSERT_TRUE(drawn && drawn->Render());
    ASSERT_EQ(points.size(), 2 * ui::Panel::kScopeCapacity);

    const std::vector<uint8_t>& a = painted->Pixels();
    const std::vector<uint8_t>& b = drawn->Pixels();
    ASSERT_EQ(a.size(), b.size());
    int worst = 0, differing = 0, lit = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
      int d = 0;
      for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[i + k]) - int(b[i + k])));
      worst = std::max(worst, d);
      differing += d > 1;
      // The figure's cyan over the grey panel, within the scope's window.
      const float x = float(i / 4 % size_t(drawn->Width())) / scale, y = float(i / 4 / size_t(drawn->Width())) / scale;
      lit += x >= 14 && x < 160 && y >= 46 + 76 && y < 192 + 76 && b[i + 1] > b[i] + 40;
    }
    EXPECT_GT(lit, 500 * scale * scale);  // the figure shows
    EXPECT_LE(worst, 3);
    EXPECT_LE(differing, lit / 5);
  }
}

TEST_F(OrbestinEditor, TypedValueReachesTheParameter)
{
  // Press and release on the mid gain value strip, then type.
  G().OnMouseDown(214 * kScale, 209 * kScale, ig::IMouseMod(true));
  G().OnMouseUp(214 * kScale, 209 * kScale, ig::IMouseMod(true));
  ASSERT_TRUE(G().IsInTextEntry());
  EXPECT_EQ(Panel().PendingEntry(), kMidGain);
  for (const char* key : {"1", ",", "5"}) G().OnKeyDown(0, 0, ig::IKeyPress(key, 0));
  G().OnKeyDown(0, 0, ig::IKeyPress("", ig::kVK_RETURN));
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_DOUBLE_EQ(plug.GetParam(kMidGain)->Value(), 1.5);
  EXPECT_EQ(Panel().PendingEntry(), -1);

  // Text that means nothing changes nothing.
  G().OnMouseDown(214 * kScale, 209 * kScale, ig::IMouseMod(true));
  G().OnMouseUp(214 * kScale, 209 * kScale, ig::IMouseMod(true));
  for (const char* key : {"x", "y"}) G().OnKeyDown(0, 0, ig::IKeyPress(key, 0));
  G().OnKeyDown(0, 0, ig::IKeyPress("", ig::kVK_RETURN));
  EXPECT_DOUBLE_EQ(plug.GetParam(kMidGain)->Value(), 1.5);
}

TEST_F(OrbestinEditor, TooltipAppearsAfterTheDelay)
{
  // Over the width knob; the tooltip opens below and to the right of the pointer.
  G().OnMouseOver(470 * kScale, 150 * kScale, ig::IMouseMod());
  ASSERT_TRUE(editor->Render());
  const auto before = At(400, 190);
  now += 0.59;
  EXPECT_FALSE(Panel().IsDirty());
  now += 0.02;
  EXPECT_TRUE(Panel().IsDirty());
  ASSERT_TRUE(editor->Render());
  EXPECT_TRUE(Panel().GetPanel().HelpShown());
  const auto after = At(400, 190);  // inside the box at x = clamp(482, 6, 390) .. 594
  EXPECT_NE(before, after);
  EXPECT_LT(after[0], 20);

  // Straight on to the MONO button: its tooltip opens below the new pointer position (y = 300 + 18), not where the
  // width knob's tooltip was.
  G().OnMouseOver(560 * kScale, 300 * kScale, ig::IMouseMod());
  now += 0.61;
  ASSERT_TRUE(editor->Render());
  EXPECT_LT(At(500, 330)[0], 14);  // the tooltip's fill (10, 11, 13)
  EXPECT_GE(At(400, 180)[0], 14);  // the mid section's panel again
}

TEST_F(OrbestinEditor, HostChangesRedrawTheEditor)
{
  ASSERT_TRUE(editor->Render());
  EXPECT_FALSE(editor->Render(false));
  plug.SetParameterFromHost(kBypass, 1.0);
  plug.RunIdle();
  ASSERT_TRUE(editor->Render(false));
  EXPECT_TRUE(IsAmber(At(186 + 28, 63)));  // the BYPASS button's amber rim
}

TEST_F(OrbestinEditor, ScaleLimitsOfTheWindow)
{
  EXPECT_FALSE(G().Resize(900, 522, 1.0f));  // unchanged
  ASSERT_TRUE(G().Resize(900, 522, 0.5f));
  EXPECT_EQ(G().WindowWidth(), 600);
  ASSERT_TRUE(G().Resize(900, 522, 3.0f));
  EXPECT_EQ(G().WindowWidth(), 1800);
  EXPECT_EQ(G().WindowHeight(), 1044);
}

}  // namespace
