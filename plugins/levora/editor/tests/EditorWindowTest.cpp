// Several instances in one process with audio running and one editor open offscreen, driven by pointer events: the
// track arrows, another track's fader and source list, the mixer, the MASTER pill, Master Mode and the master page's
// switches. The clock is the rig's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "Draw.h"
#include "DrawnTexts.h"
#include "EditorView.h"
#include "HelpTexts.h"
#include "Rig.h"
#include "kit/graphics/IGraphics.h"
#include "kit/window/OffscreenEditor.h"

namespace {

using namespace levora;
using levora::test::Rig;
using levora::test::Sine;
using iplug::igraphics::IMouseMod;

const IMouseMod kLeft(true);

class LevoraEditorWindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 1);
    own = &rig.Add("Lead Vox", Sine(200.0, -20.0, 1.0));
    bass = &rig.Add("Bass", Sine(80.0, -20.0, 1.0));
    keys = &rig.Add("Keys", Sine(600.0, -20.0, 1.0));
    rig.Play();
    rig.Run(1.0);
    std::string error;
    window = iplug::window::OffscreenEditor::Open(*own, error);
    ASSERT_TRUE(window) << error;
    rig.Idle();
  }
  void TearDown() override { window.reset(); }

  iplug::igraphics::IGraphics& G() { return window->Graphics(); }
  Editor& Ed() { return own->EditorController(); }
  void Click(float x, float y)
  {
    G().OnMouseDown(x, y, kLeft);
    G().OnMouseUp(x, y, kLeft);
  }
  template <typename T>
  T* Find(const std::function<bool(T&)>& test = nullptr)
  {
    for (int i = 0; i < G().NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G().GetControl(i)); c && !c->IsHidden() && (!test || test(*c))) return c;
    return nullptr;
  }
  using Drawn = test::Drawn;
  // The texts of one frame with the points they were drawn at.
  std::vector<Drawn> Frame() { return test::DrawnTexts(*window); }
  static const Drawn* At(const std::vector<Drawn>& texts, float x, float y) { return test::DrawnAt(texts, x, y); }
  static bool Shows(const std::vector<Drawn>& texts, const std::string& text)
  {
    for (const Drawn& t : texts)
      if (t.text == text) return true;
    return false;
  }
  float TailDb(Levora& plug)
  {
    for (size_t i = 0; i < 3; ++i)
      if (&rig.Plug(i) == &plug) return float(levora::test::TailRmsDb(rig.At(i).output, 4800));
    return 0.0f;
  }

  Rig rig;
  Levora* own = nullptr;
  Levora* bass = nullptr;
  Levora* keys = nullptr;
  std::unique_ptr<iplug::window::OffscreenEditor> window;
};

TEST_F(LevoraEditorWindowTest, ArrowsShowAnotherTrackWhoseFaderAndSourceReachIt)
{
  EXPECT_EQ(G().Width(), 380);
  EXPECT_EQ(G().Height(), 724);
  Click(57, 64);  // next track
  ASSERT_EQ(Ed().ViewedSlot(), bass->Engine().Slot());
  EXPECT_EQ(own->Model().instanceName, "Bass");

  const float before = TailDb(*bass);
  for (int i = 0; i < 4; ++i) G().OnMouseWheel(68, 519, kLeft, 1.0f);  // Level Plane fader, +0.5 dB a notch
  EXPECT_EQ(bass->GetParamValue(kLevelPlane), 0.0);  // not yet: the owner applies its mailbox on its idle
  EXPECT_EQ(own->GetParamValue(kLevelPlane), 0.0);
  rig.Run(0.5);
  EXPECT_DOUBLE_EQ(bass->GetParamValue(kLevelPlane), 2.0);
  EXPECT_NEAR(TailDb(*bass) - before, 2.0f, 0.3f);

  auto* source = Find<ComboControl>([](ComboControl& c) { return c.layoutRect.x == 20 && c.layoutRect.y == 88; });
  ASSERT_NE(source, nullptr);
  int bassDi = -1;
  for (int p = 0; p < 52; ++p)
    if (source->ItemAt(p) == 37) bassDi = p;
  source->Choose(bassDi);
  rig.Run(0.2);
  EXPECT_EQ(bass->GetParamValue(kSource), 37.0);
  EXPECT_NE(own->GetParamValue(kSource), 37.0);
  ASSERT_TRUE(window->Render());
}

TEST_F(LevoraEditorWindowTest, MasterModeOpensTheMasterPageWhoseMixerMutesATrack)
{
  Click(300, 64);  // MASTER pill: this instance becomes the master
  rig.Run(0.3);
  EXPECT_TRUE(Ed().masterActive);
  EXPECT_GE(G().Width(), 760);
  EXPECT_GE(G().Height(), 740);
  EXPECT_EQ(Ed().ViewMode(), ui::kMasterView);
  ASSERT_EQ(own->Model().strips.size(), 2u);
  ASSERT_TRUE(window->Render());

  // The first strip is the bass: its Mute button.
  const ui::MasterLayout L = ui::ComputeMainLayout(float(G().Width()), float(G().Height()));
  ASSERT_EQ(own->Model().strips[0].slot, bass->Engine().Slot());
  Click(L.mixer.x + 20, L.mixer.y + 45);
  rig.Run(0.5);
  EXPECT_EQ(bass->GetParamValue(kMute), 1.0);
  EXPECT_LT(TailDb(*bass), -90.0f);
  EXPECT_GT(TailDb(*keys), -30.0f);

  // BYPASS ALL bypasses every track; a second press none.
  Click(L.bypassAll.x + 10, L.bypassAll.y + 10);
  rig.Run(0.3);
  EXPECT_EQ(bass->GetParamValue(kBypass), 1.0);
  EXPECT_EQ(keys->GetParamValue(kBypass), 1.0);
  EXPECT_EQ(own->GetParamValue(kBypass), 0.0);  // the master is no track
  Click(L.bypassAll.x + 10, L.bypassAll.y + 10);
  rig.Run(0.3);
  EXPECT_EQ(bass->GetParamValue(kBypass), 0.0);
  EXPECT_EQ(keys->GetParamValue(kBypass), 0.0);

  // TRIM ON also turns LUFS MATCH on; a second press turns only the trim off.
  own->SetParameterFromEditor(kLufsMatch, 0.0f);
  Click(L.trimOn.x + 10, L.trimOn.y + 10);
  EXPECT_EQ(own->GetParamValue(kPinkTrimOn), 1.0);
  EXPECT_EQ(own->GetParamValue(kLufsMatch), 1.0);
  Click(L.trimOn.x + 10, L.trimOn.y + 10);
  EXPECT_EQ(own->GetParamValue(kPinkTrimOn), 0.0);
  EXPECT_EQ(own->GetParamValue(kLufsMatch), 1.0);

  // Master Mode off: back to the track size.
  Click(L.masterPill.x + 10, L.masterPill.y + 10);
  rig.Run(0.3);
  EXPECT_FALSE(Ed().masterActive);
  EXPECT_EQ(G().Width(), 380);
  EXPECT_EQ(G().Height(), 724);
}

TEST_F(LevoraEditorWindowTest, MasterPillOnATrackOpensTheMastersPage)
{
  keys->SetParameterFromEditor(kMasterMode, 1.0f);
  rig.Run(0.3);
  ASSERT_TRUE(keys->Engine().IsMasterInstance());
  Click(300, 64);
  EXPECT_TRUE(Ed().followMaster);
  EXPECT_EQ(Ed().ViewedSlot(), keys->Engine().Slot());
  EXPECT_GE(G().Width(), 760);
  EXPECT_EQ(own->GetParamValue(kMasterMode), 0.0);
  rig.Run(0.2);
  EXPECT_EQ(own->Model().masterSlotName, "Keys");
  ASSERT_TRUE(window->Render());
  // The back button leads to the own track.
  const ui::MasterLayout L = ui::ComputeMainLayout(float(G().Width()), float(G().Height()));
  Click(L.back.x + 20, L.back.y + 10);
  EXPECT_FALSE(Ed().followMaster);
  EXPECT_EQ(G().Width(), 380);
}

TEST_F(LevoraEditorWindowTest, LearnAllStoppedNamesTheSilentTrack)
{
  rig.At(1).input.clear();  // the bass goes silent
  Click(144, 202);          // LEARN ALL
  rig.Run(2.0);
  Click(144, 202);          // stop
  EXPECT_TRUE(Ed().notice.visible);
  EXPECT_EQ(Ed().notice.text, "Bei einer Spur wurde nichts gemessen: \"Bass\". GAIN STAGE lässt ihren Gain unverändert.");
  ASSERT_TRUE(window->Render());
  rig.Idle(81);
  EXPECT_FALSE(Ed().notice.visible);
}

TEST_F(LevoraEditorWindowTest, CornerDragZoomsOnlyItsOwnEditor)
{
  std::string error;
  auto other = iplug::window::OffscreenEditor::Open(*bass, error);
  ASSERT_TRUE(other) << error;
  auto* mine = dynamic_cast<CornerResizer*>(G().GetCornerResizer());
  auto* theirs = dynamic_cast<CornerResizer*>(other->Graphics().GetCornerResizer());
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);

  G().OnMouseDown(374, 718, kLeft);
  G().OnMouseDrag(412, 756, 38, 38, kLeft);
  EXPECT_FLOAT_EQ(mine->pendingZoom, 1.05f);
  EXPECT_EQ(theirs->pendingZoom, 0.0f);  // another instance's editor shows no proposal
  ASSERT_TRUE(window->Render());
  ASSERT_TRUE(other->Render());
  G().OnMouseUp(412, 756, kLeft);
  EXPECT_EQ(mine->pendingZoom, 0.0f);
  EXPECT_FLOAT_EQ(G().GetDrawScale(), 1.05f);
  EXPECT_FLOAT_EQ(other->Graphics().GetDrawScale(), 1.0f);
  EXPECT_EQ(G().Width(), 380);  // the units stay; the window grows
}

// The master page laid out after a size change (a drag of its corner, or the host's size, which reaches the graphics
// as a resize) looks as the page opened fresh at that size, and the size is kept in the state.
TEST_F(LevoraEditorWindowTest, AResizedMasterPageLooksAsOneOpenedAtThatSize)
{
  Click(300, 64);  // MASTER pill
  rig.Run(0.3);
  ASSERT_EQ(Ed().ViewMode(), ui::kMasterView);
  ASSERT_EQ(G().Width(), 760);
  ASSERT_EQ(G().Height(), 844);
  const auto freshPicture = [&] {
    window.reset();
    std::string error;
    window = iplug::window::OffscreenEditor::Open(*own, error);
    EXPECT_TRUE(window) << error;
    if (!window) return std::vector<uint8_t>();
    EXPECT_TRUE(window->Render());
    return window->Pixels();
  };
  const auto savedText = [&] { return own->Engine().WriteStateText(); };

  struct Case {
    const char* how;
    int width, height;
  };
  for (const Case& c : {Case{"corner", 760, 760}, Case{"host", 1000, 900}, Case{"corner", 1240, 990}}) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    if (std::string(c.how) == "corner") {
      const float right = float(G().Width()) - 4, bottom = float(G().Height()) - 4;
      G().OnMouseDown(right, bottom, kLeft);
      G().OnMouseDrag(float(c.width), float(c.height), float(c.width) - right, float(c.height) - bottom, kLeft);
      G().OnMouseUp(float(c.width), float(c.height), kLeft);
      G().OnMouseOut();
    } else {
      ASSERT_TRUE(G().Resize(c.width, c.height, 1.0f));
    }
    ASSERT_EQ(G().Width(), c.width);
    ASSERT_EQ(G().Height(), c.height);
    ASSERT_TRUE(window->Render());
    const std::vector<uint8_t> resized = window->Pixels();
    EXPECT_EQ(own->Engine().masterWidth, c.width);
    EXPECT_EQ(own->Engine().masterHeight, c.height);
    EXPECT_NE(savedText().find("masterW " + std::to_string(c.width) + "\n"), std::string::npos);
    EXPECT_NE(savedText().find("masterH " + std::to_string(c.height) + "\n"), std::string::npos);
    const std::vector<uint8_t> fresh = freshPicture();
    ASSERT_EQ(window->Graphics().Width(), c.width);
    ASSERT_EQ(fresh.size(), resized.size());
    size_t differing = 0;
    for (size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != resized[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(LevoraEditorWindowTest, MixerStripAreasFollowTheirEdgesAndTheScroll)
{
  Click(300, 64);  // MASTER pill
  rig.Run(0.3);
  ASSERT_EQ(Ed().ViewMode(), ui::kMasterView);
  ASSERT_EQ(own->Model().strips.size(), 2u);
  auto* mixer = Find<MixerControl>();
  ASSERT_NE(mixer, nullptr);
  const ui::Rect m = ui::ComputeMainLayout(float(G().Width()), float(G().Height())).mixer;
  struct Case {
    float dx, dy;
    int header, fader, pink;
  } cases[] = {
      {2, 2, 0, -1, -1},         {1.9f, 2, -1, -1, -1},     {72.9f, 33.9f, 0, -1, -1}, {73, 10, -1, -1, -1},
      {76 + 1, 10, -1, -1, -1},  {76 + 2, 10, 1, -1, -1},   {10, 86, -1, 0, -1},       {10, m.h - 88, -1, -1, -1},
      {65.9f, m.h - 88.1f, -1, 0, -1}, {8, m.h - 34, -1, -1, 0}, {67.9f, m.h - 16.1f, -1, -1, 0},
      {8, m.h - 16, -1, -1, -1}, {2 * 76 + 2, 2, -1, -1, -1},  // no third strip
  };
  for (const Case& c : cases) {
    const float x = m.x + c.dx, y = m.y + c.dy;
    EXPECT_EQ(mixer->StripHeaderAt(x, y), c.header) << c.dx << ", " << c.dy;
    EXPECT_EQ(mixer->StripFaderAt(x, y), c.fader) << c.dx << ", " << c.dy;
    EXPECT_EQ(mixer->StripPinkMixAt(x, y), c.pink) << c.dx << ", " << c.dy;
  }
  EXPECT_EQ(mixer->StripHeaderAt(m.x - 1, m.y + 10), -1);  // outside the mixer
  mixer->scroll = 76.0f;
  EXPECT_EQ(mixer->StripHeaderAt(m.x + 2, m.y + 2), 1);
}

TEST_F(LevoraEditorWindowTest, TargetTypedIntoTheBoxKeepsTheGroupShare)
{
  for (Levora* p : {own, bass, keys}) {
    p->SetParameterFromEditor(kSource, 10.0f);  // three electric guitars in peak mode share 4.8 dB
    p->SetParameterFromEditor(kPeakMode, 1.0f);
  }
  own->SetParameterFromEditor(kTargetPeak, -20.0f);
  rig.Run(0.3);
  ASSERT_EQ(own->Model().groupNote, "  ·  3× GUITARS -4.8 dB");
  auto* target = Find<FoldBarControl>();
  ASSERT_NE(target, nullptr);
  struct Case {
    const char* typed;
    double stored;
  } cases[] = {{"-20", -15.2}, {"abc", -15.2}, {"", -15.2}, {"-18,5", -13.7}, {"inf", -13.7}};
  for (const Case& c : cases) {
    target->OnTextEntryCompletion(c.typed, 0);
    EXPECT_NEAR(own->GetParamValue(kTargetPeak), c.stored, 1e-5) << c.typed;
  }
  // The fold's Target Peak slider still moves on the half-decibel grid: two steps a wheel notch.
  Ed().foldOpen = true;
  Ed().ApplyPanelVisibility();
  auto* slider = Find<BarSliderControl>([](BarSliderControl& c) { return c.GetParamIdx() == kTargetPeak; });
  ASSERT_NE(slider, nullptr);
  slider->OnMouseWheel(slider->layoutRect.x + 5, slider->layoutRect.y + 5, IMouseMod(), 1.0f);
  EXPECT_DOUBLE_EQ(own->GetParamValue(kTargetPeak), -12.5);
}

// The fold card's title names the target and the group's share; the master page's settings card and LUFS MATCH /
// ORIGINAL switch draw their labels whole.
TEST_F(LevoraEditorWindowTest, FoldAndSettingsCardsAndTheOriginalMatchDrawTheirTexts)
{
  Ed().foldOpen = true;
  Ed().ApplyPanelVisibility();
  rig.Run(0.3);
  std::vector<Drawn> texts = Frame();
  const Drawn* title = At(texts, 20 + 14, 158 + 17);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "TARGET LOUDNESS");
  ASSERT_NE(At(texts, 34, 158 + 69), nullptr);
  EXPECT_EQ(At(texts, 34, 158 + 69)->text, "PEAK CEILING");
  ASSERT_NE(At(texts, 34, 158 + 121), nullptr);
  EXPECT_EQ(At(texts, 34, 158 + 121)->text, "MUTE GROUP");

  for (Levora* p : {own, bass, keys}) {
    p->SetParameterFromEditor(kSource, 10.0f);  // three electric guitars in peak mode share 4.8 dB
    p->SetParameterFromEditor(kPeakMode, 1.0f);
  }
  rig.Run(0.3);
  ASSERT_EQ(own->Model().groupNote, "  ·  3× GUITARS -4.8 dB");
  texts = Frame();
  title = At(texts, 34, 158 + 17);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "TARGET PEAK  ·  3× GUITARS -4.8 dB");

  Click(300, 64);  // MASTER pill
  rig.Run(0.3);
  ASSERT_EQ(Ed().ViewMode(), ui::kMasterView);
  Ed().settingsOpen = true;
  Ed().ApplyPanelVisibility();
  const ui::MasterLayout L = ui::ComputeMainLayout(float(G().Width()), float(G().Height()));
  struct Case {
    float match;
    bool valueShown;
  } cases[] = {{0.0f, false}, {1.0f, true}};
  for (const Case& c : cases) {
    own->SetParameterFromEditor(kLufsMatchOriginal, c.match);
    rig.Run(0.2);
    texts = Frame();
    const Drawn* card = At(texts, L.settingsPanel.x + 14, L.settingsPanel.y + 19);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text, "SPURFARBE IM MIXER");
    EXPECT_FALSE(Shows(texts, "SETTINGS"));
    const float sx = L.originalMatch.x + 0.75f + 12, yc = L.originalMatch.y + L.originalMatch.h / 2;
    ASSERT_NE(At(texts, sx + 38, yc - 6), nullptr) << c.match;
    EXPECT_EQ(At(texts, sx + 38, yc - 6)->text, "LUFS MATCH");
    ASSERT_NE(At(texts, sx + 38, yc + 7.5f), nullptr) << c.match;
    EXPECT_EQ(At(texts, sx + 38, yc + 7.5f)->text, "ORIGINAL");
    const Drawn* value = At(texts, L.originalMatch.x + L.originalMatch.w - 0.75f - 9, yc + 7.5f);
    EXPECT_EQ(value != nullptr, c.valueShown) << c.match;
    if (value) {
      EXPECT_EQ(value->text, own->Model().originalMatchText);
    }
    for (const Drawn& t : texts) {
      if (t.y > L.originalMatch.y && t.y < L.originalMatch.y + L.originalMatch.h && t.x > L.originalMatch.x) {
        EXPECT_EQ(t.text.find(".."), std::string::npos) << t.text;
      }
    }
  }
}

// Help texts longer than the 380-unit track page are broken into lines inside it, every word kept.
TEST_F(LevoraEditorWindowTest, LongHelpTextsWrapInsideTheTrackPage)
{
  double now = 1000.0;
  G().SetClock([&now] { return now; });
  struct Case {
    float x, y;
    int help;
  } cases[] = {{150, 249, 5}, {311, 103, 4}, {300, 64, 1}};
  for (const Case& c : cases) {
    G().OnMouseOver(c.x, c.y, IMouseMod());
    now += 1.0;
    std::vector<std::pair<std::string, iplug::igraphics::IRECT>> lines;
    G().SetTextObserver([&lines](const iplug::igraphics::IText& style, const char* text,
                                 const iplug::igraphics::IRECT& r) {
      if (style.mFont == iplug::igraphics::IGraphics::kUIFont) lines.emplace_back(text, r);
    });
    ASSERT_TRUE(window->Render());
    G().SetTextObserver(nullptr);
    ASSERT_GE(lines.size(), 2u) << c.help;
    std::string joined;
    for (const auto& [text, r] : lines) {
      joined += (joined.empty() ? "" : " ") + text;
      EXPECT_GE(r.L, 8.0f) << text;
      EXPECT_LE(r.L + G().MeasureText(iplug::igraphics::IText(12.0f), text.c_str()), 372.0f) << text;
      EXPECT_GE(r.T, 0.0f) << text;
      EXPECT_LE(r.B, 724.0f) << text;
    }
    EXPECT_EQ(joined, HelpText(c.help));
    G().OnMouseOut();
  }
}

// The SESSION list: one 20-unit row per instance in its columns (name, role, level, badge); the master page's empty
// pink-noise map says how to fill it.
TEST_F(LevoraEditorWindowTest, SessionListColumnsAndTheEmptyPinkMap)
{
  own->Engine().trackTab = 1;
  Ed().ApplyPanelVisibility();
  rig.Run(0.2);
  std::vector<Drawn> texts = Frame();
  // List (24, 264, 332, 96): u = x + 10, content width N = w - 18 with every row visible.
  const float u = 34, N = 332 - 18;
  const char* names[] = {"Lead Vox", "Bass", "Keys"};
  for (int i = 0; i < 3; ++i) {
    const float yt = 264 + 20.0f * float(i) + 10.5f;
    const Drawn* name = At(texts, u, yt);
    ASSERT_NE(name, nullptr) << i;
    EXPECT_EQ(name->text, names[i]);
    const Drawn* role = At(texts, u + 0.34f * N, yt);
    ASSERT_NE(role, nullptr) << i;
    EXPECT_EQ(role->text, own->Model().sessionRows[size_t(i)].role);
    const Drawn* level = At(texts, u + 0.87f * N, yt);
    ASSERT_NE(level, nullptr) << i;
    EXPECT_EQ(level->text, own->Model().sessionRows[size_t(i)].level);
  }

  Click(300, 64);  // MASTER pill
  rig.Run(0.3);
  ASSERT_EQ(Ed().ViewMode(), ui::kMasterView);
  ASSERT_TRUE(own->Model().overlapRows.empty());
  texts = Frame();
  const ui::MasterLayout L = ui::ComputeMainLayout(float(G().Width()), float(G().Height()));
  const Drawn* empty = At(texts, L.pinkMap.x + L.pinkMap.w / 2, L.pinkMap.y + L.pinkMap.h / 2);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text, "Noch keine Spuren gemessen: Song abspielen, LEARN ALL drücken.");

  // Forty measured tracks: rows of 15 units, a scroll bar, and band columns 12 units narrower.
  std::vector<SlotTextLists> many(40);
  for (size_t i = 0; i < many.size(); ++i) {
    many[i].name = "T" + std::to_string(i);
    many[i].deviations.fill(0.0f);
  }
  own->Model().overlapRows = many;
  texts = Frame();
  const float b = (L.pinkMap.w - 104 - 12) / 28;
  const Drawn* first = At(texts, L.pinkMap.x + 4, L.pinkMap.y + 7.5f + 0.5f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "T0");
  ASSERT_NE(At(texts, L.pinkMap.x + 4, L.pinkMap.y + 15 + 8), nullptr);
  EXPECT_EQ(At(texts, L.pinkMap.x + 4, L.pinkMap.y + 15 + 8)->text, "T1");
  const char* labels[] = {"63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
  for (int k = 0; k < 9; ++k) {
    const Drawn* label = At(texts, L.pinkMap.x + 104 + (float(3 * k + 3) + 0.5f) * b, L.pinkMap.y + L.pinkMap.h - 8);
    ASSERT_NE(label, nullptr) << k;
    EXPECT_EQ(label->text, labels[k]);
  }
}

}  // namespace
