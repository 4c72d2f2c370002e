// The editor keeps the ground of each page (background, main panel, the page's panels) as a picture and draws the
// rest over it: every page, at scale 1 and 2, looks as the same frame drawn whole through NanoVG.
#include <cmath>
#include <vector>

#include "EditorFixture.h"

namespace pc::test {
namespace {

// The editor's control drawn as a frame without its kept ground: the control itself hidden from the layer (so it
// copies in no backdrop) and drawn by this one.
class WholeFrame final : public ig::IControl {
public:
  explicit WholeFrame(ContainerControl& control) : IControl(control.GetRECT()), control(control) {}
  void Draw(ig::IGraphics& g) override { control.Draw(g); }

private:
  ContainerControl& control;
};

// Pixels whose colour channels differ by more than one level.
int PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  if (a.size() != b.size()) return -1;
  int apart = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
        ++apart;
        break;
      }
  return apart;
}

class VersamoGround : public VersamoEditor {
protected:
  // A second of a 440 Hz tone, so every read-out shows a loudness.
  void Play()
  {
    std::vector<double> left(512), right(512);
    double* ins[2] = {left.data(), right.data()};
    std::vector<double> outLeft(512), outRight(512);
    double* outs[2] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < 94; ++block) {
      for (int i = 0; i < 512; ++i)
        left[size_t(i)] = right[size_t(i)] = 0.3 * std::sin(2 * 3.14159265358979 * 440 * (block * 512 + i) / 48000.0);
      plug->ProcessBlock(ins, outs, 512);
    }
  }
  // The frame as the editor draws it, then the same frame drawn whole; the two pixel for pixel.
  void ExpectGroundDrawsAsWhole(const char* page)
  {
    Idle();
    Render();
    const std::vector<uint8_t> kept = editor->Pixels();
    Control().Hide(true);
    auto* whole = new WholeFrame(Control());
    G().AttachControl(whole);
    Render();
    const std::vector<uint8_t> drawnWhole = editor->Pixels();
    G().RemoveControl(whole);
    Control().Hide(false);
    EXPECT_EQ(PixelsApart(kept, drawnWhole), 0) << page << " at scale " << G().GetDrawScale();
  }
};

TEST_F(VersamoGround, EveryPageOverItsKeptGroundLooksAsDrawnWhole)
{
  installed = {Installed("Alpha Comp", "a"), Installed("Beta Verb", "b", "Reverb")};
  Open();
  Load(0, 0, "warm");
  Load(0, 1, "glue");
  plug->Engine().SetSlotBypass(0, 1, true);
  Load(1, 2, "missing-fx");
  for (const float scale : {1.f, 2.f}) {
    G().Resize(1000, 760, scale);
    SetPlain(kParamMode, 0);
    Play();
    ExpectGroundDrawsAsWhole("chain compare");
    ASSERT_EQ(editor->Width(), int(1000 * scale));
    SetPlain(kParamMode, 1);
    SetPlain(kParamRack + 1, 1);
    SetPlain(kParamBypass + 2, 1);
    G().OnMouseOver(300, 200, ig::IMouseMod());  // a hovered slot
    ExpectGroundDrawsAsWhole("rack");
    SetPlain(kParamBypass + 2, 0);
    Click(934, 58);
    ExpectGroundDrawsAsWhole("settings");
    Click(934, 58);
    Control().OpenBrowser(1, 2);
    ExpectGroundDrawsAsWhole("browser");
    View().browser.open = false;
    Click(743, 58);
    ExpectGroundDrawsAsWhole("blind test");
    Click(743, 58);
    Click(100, 60);
    ExpectGroundDrawsAsWhole("about");
    Click(500, 400);
    ExpectGroundDrawsAsWhole("rack again");
  }
}

}  // namespace
}  // namespace pc::test
