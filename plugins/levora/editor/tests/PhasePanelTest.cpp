// The PHASE tab of Kick In while Kick Out, the same kick 12 samples later, is its pair: the panel and the LEARN
// button before, during and after a phase learn, read as the texts one offscreen frame draws and where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Draw.h"
#include "DrawnTexts.h"
#include "Rig.h"
#include "kit/window/OffscreenEditor.h"

namespace {

using namespace levora;
using levora::test::Rig;

using levora::test::Drawn;

class PhasePanelTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    std::mt19937 rng(3);
    std::normal_distribution<float> dist(0.0f, 0.1f);
    std::vector<float> inner(150000), outer(150000);
    for (float& x : inner) x = dist(rng);
    for (size_t i = 0; i < outer.size(); ++i) outer[i] = 0.7f * inner[(i + outer.size() - 12) % outer.size()];
    in = &rig.Add("Kick In", inner);
    out = &rig.Add("Kick Out", outer);
    rig.Idle(11);
    in->Engine().trackTab = 2;
    std::string error;
    window = iplug::window::OffscreenEditor::Open(*in, error);
    ASSERT_TRUE(window) << error;
    rig.Idle();
    in->EditorController().ApplyPanelVisibility();
  }
  void TearDown() override { window.reset(); }

  std::vector<Drawn> Frame() { return test::DrawnTexts(*window); }
  static const Drawn* At(const std::vector<Drawn>& texts, float x, float y) { return test::DrawnAt(texts, x, y); }
  static const Drawn* Find(const std::vector<Drawn>& texts, const std::string& text)
  {
    for (const Drawn& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  // The lines of the hint box at (158, 291), joined; each line 11 x 1.1 units below the one before.
  static std::string Hint(const std::vector<Drawn>& texts)
  {
    std::string joined;
    float y = 291;
    for (const Drawn& t : texts)
      if (std::fabs(t.x - 158) < 0.01f && std::fabs(t.y - y) < 0.01f) {
        joined += (joined.empty() ? "" : " ") + t.text;
        y += 11 * 1.1f;
      }
    return joined;
  }
  static std::string TextAt(const std::vector<Drawn>& texts, float x, float y)
  {
    const Drawn* t = At(texts, x, y);
    return t ? t->text : "(nothing at " + std::to_string(x) + ", " + std::to_string(y) + ")";
  }

  Rig rig;
  Levora* in = nullptr;
  Levora* out = nullptr;
  std::unique_ptr<iplug::window::OffscreenEditor> window;
};

TEST_F(PhasePanelTest, BeforeDuringAndAfterALearn)
{
  const ViewModel& vm = in->Model();
  ASSERT_EQ(vm.phaseState, 1);
  std::vector<Drawn> texts = Frame();
  // Panel (20, 260, 340, 104): header line at y + 14, the group with its track count after the title.
  EXPECT_EQ(TextAt(texts, 28, 274), "QUELLE");
  const Drawn* group = Find(texts, "Kick · 2 Spuren");
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->y, 274.5f);
  EXPECT_GT(group->x, 28 + 40);
  const Drawn* reference = Find(texts, "REFERENZ");
  ASSERT_NE(reference, nullptr);
  EXPECT_FLOAT_EQ(reference->y, 274);
  EXPECT_GT(reference->x, group->x + 60);
  EXPECT_EQ(Hint(texts), "Misst den Abstand der Mikros, bis LEARN grün ist");
  // The idle button (28, 290, 118, 26): LEARN and the learn length.
  EXPECT_EQ(TextAt(texts, 38, 303.5f), "LEARN");
  EXPECT_EQ(TextAt(texts, 138, 303.5f), "1:00");

  window->Graphics().OnMouseDown(80, 303, iplug::igraphics::IMouseMod(true));
  window->Graphics().OnMouseUp(80, 303, iplug::igraphics::IMouseMod(true));
  rig.Play();
  rig.Run(1.0);
  ASSERT_EQ(vm.phaseState, 2);
  texts = Frame();
  EXPECT_EQ(TextAt(texts, 50, 303.5f), "LEARN");  // after the dot
  const std::string left = TextAt(texts, 138, 303.5f);
  EXPECT_TRUE(left == "0:59" || left == "0:58") << left;
  const std::string hint = Hint(texts);
  EXPECT_TRUE(hint == "Song abspielen, alle Spuren hörbar" || hint == "Noch unsicher, weiter abspielen" ||
              hint == "Sicher erkannt: PHASE einschalten")
      << hint;

  Engine& e = in->Engine();
  for (int t = 0; t < 400 && e.PhaseLearnRunning(); ++t) rig.Run(0.1);
  ASSERT_FALSE(e.PhaseLearnRunning());
  rig.Run(0.3);
  ASSERT_EQ(vm.phaseState, 3);
  ASSERT_EQ(vm.phaseConfidence, 2);
  texts = Frame();
  const auto dot = window->PixelAtUnits(20 + 340 - 15, 260 + 14);  // the sure result's green dot
  EXPECT_NEAR(dot[0], 110, 12);
  EXPECT_NEAR(dot[1], 215, 12);
  EXPECT_NEAR(dot[2], 120, 12);
  EXPECT_EQ(TextAt(texts, 158, 296), "DELAY");
  EXPECT_EQ(TextAt(texts, 158, 310.5f), "0.25 ms · 12.0 smp");
  EXPECT_EQ(Hint(texts), "");
  // The bottom line ends at x + w - 8: the sum's level change while the correction is off.
  const Drawn* value = At(texts, 352, 343.5f);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text.substr(value->text.size() - 3), " dB");
  EXPECT_TRUE(value->text[0] == '+' || value->text[0] == '-') << value->text;
  const Drawn* caption = Find(texts, "SUMME");
  ASSERT_NE(caption, nullptr);
  EXPECT_FLOAT_EQ(caption->y, 343.5f);
  EXPECT_LT(caption->x, 352 - 20);
  EXPECT_EQ(TextAt(texts, 38, 303.5f), "LEARN");
}

}  // namespace
