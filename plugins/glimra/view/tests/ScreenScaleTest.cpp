// The editor on a screen at scale 2 or 1.5 (a host's scale or the desktop's DPI) draws what it draws at that own scale:
// the kept still parts, the painted layers and what moves, all at the window's pixels.
#include <string>
#include <vector>

#include "EditorFixture.h"

using namespace glimra::test;

namespace {

// Pixels whose channels differ by more than 2, outside the resize grip (its size follows the editor's own scale
// alone).
int PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height)
{
  if (a.size() != b.size()) return width * height;
  int apart = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x >= width - 50 && y >= height - 50) continue;
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
          ++apart;
          break;
        }
    }
  return apart;
}

}  // namespace

TEST_F(EditorFixture, AScreenScaleDrawsAsTheEditorsOwnScale)
{
  // Modules that hold still at a held clock: the spectrum's painted curves, the loudness, VU, goniometer's glow,
  // scope, surround and phase correlation.
  for (const char* layout : {"T:0;max=-1", "T:V(H(0@0.4,1@0.3,2@0.3)@0.4,H(4@0.3,5@0.3,9@0.4)@0.3,H(8@1)@0.3);max=-1"})
    for (const float scale : {2.0f, 1.5f}) {
      SetLayout(layout);
      Play(0.5, 0.3, 0.6, true);
      clock += 0.1;
      ASSERT_TRUE(G().Resize(1100, 640, scale));
      // With the clock held, frames come to show the same (the pictures take in what the audio left them).
      Render();
      std::vector<uint8_t> ownScale;
      for (int frame = 0; frame < 50 && ownScale != editor->Pixels(); ++frame) {
        ownScale = editor->Pixels();
        Render();
      }
      ASSERT_TRUE(ownScale == editor->Pixels()) << layout << ": frames at a held clock differ";
      const int width = editor->Width(), height = editor->Height();
      ASSERT_TRUE(G().Resize(1100, 640, 1.f));
      G().SetScreenScale(scale);
      Render();
      ASSERT_EQ(editor->Width(), width);
      ASSERT_EQ(editor->Height(), height);
      EXPECT_LE(PixelsApart(ownScale, editor->Pixels(), width, height), width * height / 10000)
        << layout << " at " << scale;
      G().SetScreenScale(1.f);
    }
}

// A click lands on what is drawn there: the piano toggle, found by its pixels at scale 2, turns the keys off.
TEST_F(EditorFixture, AClickAtScreenScale2LandsOnTheDrawnPianoToggle)
{
  SetLayout("T:0;max=-1");
  G().SetScreenScale(2.f);
  Render();
  const ViewRect toggle = Layout().pianoToggle;
  ASSERT_GT(toggle.w, 0);
  const std::array<uint8_t, 4> background = At(toggle.x - 40, toggle.y + toggle.h / 2);
  int drawn = 0;
  for (float x = toggle.x + 1; x < toggle.x + toggle.w - 1; x += 1)
    drawn += Near(At(x, toggle.y + toggle.h / 2), background[0], background[1], background[2], 8) ? 0 : 1;
  EXPECT_GT(drawn, 3) << "the toggle is drawn where the layout has it";
  const double before = Param(9);
  Click(toggle.x + toggle.w / 2, toggle.y + toggle.h / 2);
  EXPECT_NE(Param(9), before);
}
