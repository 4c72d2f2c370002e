// The editor as a whole: opened offscreen from the plug-in, driven with pointer events, probed by its state, the
// plug-in's layout and parameters, and pixels.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "EditorFixture.h"
#include "TenModuleLayout.h"
#include "HitTest.h"
#include "ColourSettings.h"
#include "SettingsFiles.h"
#include "ViewText.h"
#include "kit/graphics/ICornerResizerControl.h"

using namespace glimra::test;

TEST_F(EditorFixture, OpensAsOneControlAndDrawsTheDefaultLayout)
{
  EXPECT_EQ(G().Width(), 1100);
  EXPECT_EQ(G().Height(), 640);
  EXPECT_TRUE(View().IsDirty());
  Render();
  EXPECT_TRUE(Near(At(300, 20), 15, 16, 19, 6)) << "header";
  EXPECT_TRUE(Near(At(500, 400), 24, 26, 29, 6)) << "SPECTRUM's panel";
  EXPECT_TRUE(Near(At(4, 300), 16, 17, 19, 2)) << "background beside the module area";
  EXPECT_EQ(S().layout.root.kind, 0);
}

// A host that stops calling process leaves the last analysis held: every smoothed value comes to rest on it, and
// from 10 s after the last block the editor draws nothing, in the default layout and with all ten modules.
TEST_F(EditorFixture, AHostThatStopsProcessingLeavesTheEditorAtRest)
{
  for (const char* layout : {"T:0;max=-1", kTenModuleLayout}) {
    SetLayout(layout);
    // Playing: blocks of noise at a moving level, the editor ticking 30 times a second of the test's clock.
    for (int k = 0; k < 40; ++k) {
      Play(0.05, 0.2 + 0.15 * std::sin(k * 0.7), 0.6, true);
      for (int t = 0; t < 2; ++t) {
        clock += 1.0 / 40;
        editor->Render(false);
      }
    }
    const double stopped = clock;
    std::string drawnAt;
    while (clock - stopped < 20) {
      clock += 1.0 / 30;
      if (editor->Render(false) && clock - stopped >= 10) drawnAt += " " + std::to_string(clock - stopped);
    }
    EXPECT_EQ(drawnAt, "") << layout << ": frames at these seconds after the last block";
  }
}

TEST_F(EditorFixture, EmptyLayoutSaysSo)
{
  SetLayout("T:;max=-1");
  Render();
  // "NO MODULES" in (140,143,149) 12 px above the centre of the area.
  int lit = 0;
  for (int x = 480; x < 620; ++x) lit += Near(At(float(x), 48 + 280 - 12), 140, 143, 149, 40) ? 1 : 0;
  EXPECT_GT(lit, 5);
}

TEST_F(EditorFixture, AddsRemovesAndMovesModules)
{
  Click(1100 - 170, 20);  // + MODULE
  ASSERT_TRUE(S().addMenuOpen);
  Click(1100 - 300, 54 + 34 * 1 + 17);  // LOUDNESS
  EXPECT_NE(LayoutText().find('1'), std::string::npos) << LayoutText();
  EXPECT_FALSE(S().addMenuOpen) << "a row closes the menu";
  Click(1100 - 170, 20);
  Click(1100 - 300, 54 + 34 * 1 + 17);  // again: removes it
  EXPECT_EQ(LayoutText(), "T:0;max=-1");
  Click(1100 - 170, 20);
  Click(1100 - 314, 200);  // the menu's margin keeps it open
  EXPECT_TRUE(S().addMenuOpen);
  Click(1100 - 300, 54 + 34 * 3 + 17);  // LEVEL
  ASSERT_EQ(LayoutText().substr(0, 4), "T:H(") << LayoutText();

  // The close button acts only after the pointer showed it.
  ViewLayout l = Layout();
  const ViewRect close = l.moduleCloseButton[3];
  G().OnMouseDown(close.x + 5, close.y + 5, iplug::igraphics::IMouseMod(true));
  G().OnMouseUp(close.x + 5, close.y + 5, {});
  EXPECT_NE(LayoutText().find('3'), std::string::npos) << "not hovered yet";
  G().OnMouseDown(close.x + 5, close.y + 5, iplug::igraphics::IMouseMod(true));
  G().OnMouseUp(close.x + 5, close.y + 5, {});
  EXPECT_EQ(LayoutText(), "T:0;max=-1");
}

TEST_F(EditorFixture, ModuleMoveNeedsEightPixels)
{
  SetLayout("T:H(0@0.5,1@0.5);max=-1");
  ViewLayout l = Layout();
  const ViewRect h = l.moduleMoveHandle[0];
  const float x0 = h.x + 22, y0 = h.y + 8;
  Drag(x0, y0, x0 + 7, y0);
  EXPECT_EQ(LayoutText(), "T:H(0@0.5000,1@0.5000);max=-1");
  // Onto the right part of LOUDNESS: SPECTRUM goes right of it.
  const ViewRect loud = l.moduleFrame[1];
  G().OnMouseOver(x0, y0, {});
  G().OnMouseDown(x0, y0, iplug::igraphics::IMouseMod(true));
  G().OnMouseDrag(loud.x + loud.w * 0.95f, loud.y + loud.h * 0.5f, 1, 1, iplug::igraphics::IMouseMod(true));
  EXPECT_EQ(S().movingModule, 0);
  Render();
  G().OnMouseUp(loud.x + loud.w * 0.95f, loud.y + loud.h * 0.5f, {});
  EXPECT_EQ(S().movingModule, -1);
  const std::string text = LayoutText();
  EXPECT_LT(text.find('1'), text.find('0', 2)) << text;
}

TEST_F(EditorFixture, SplitBarDragFollowsThePointerWithinMinimums)
{
  SetLayout("T:H(0@0.5,1@0.5);max=-1");
  const ViewLayout l = Layout();
  const ViewRect bar = l.splitBars.at(0).rect;
  const float x = bar.x + 3, y = 300;
  G().OnMouseOver(x, y, {});
  EXPECT_EQ(S().hoverItem, HitSplitBar);
  EXPECT_EQ(G().GetMouseCursor(), iplug::igraphics::ECursor::SIZEWE);
  G().OnMouseDown(x, y, iplug::igraphics::IMouseMod(true));
  G().OnMouseDrag(x - 100, y, -100, 0, iplug::igraphics::IMouseMod(true));
  EXPECT_NEAR(Layout().moduleFrame[0].w, l.moduleFrame[0].w - 100, 1.0);
  // Every event starts from the layout at mouse down; far right stops at LOUDNESS's 230 px.
  G().OnMouseDrag(x + 2000, y, 2100, 0, iplug::igraphics::IMouseMod(true));
  G().OnMouseUp(x + 2000, y, {});
  EXPECT_NEAR(Layout().moduleFrame[1].w, 230, 1.0);
}

TEST_F(EditorFixture, TypedValuesAreReadWithoutTheLocale)
{
  ViewLayout l = Layout();
  Click(l.moduleSettingsButton[0].x + 5, l.moduleSettingsButton[0].y + 5);
  ASSERT_TRUE(S().settingsOpen);
  ASSERT_EQ(S().settingsModule, 0);
  l = Layout();
  const ViewRect tilt = l.settingsRowRects[1];
  struct Case {
    const char* typed;
    double expected;
  } cases[] = {{"-3,5", -3.5}, {"abc", -3.5}, {"", -3.5}, {"1e9", plug->GetParam(0)->GetMax()},
               {"nan", plug->GetParam(0)->GetMax()}, {"-1e9", plug->GetParam(0)->GetMin()}};
  for (const Case& c : cases) {
    Click(tilt.x + tilt.w / 2, tilt.y + tilt.h / 2);
    ASSERT_TRUE(G().IsInTextEntry());
    Type(c.typed);
    EXPECT_FALSE(G().IsInTextEntry());
    EXPECT_DOUBLE_EQ(Param(0), c.expected) << c.typed;
  }
  EXPECT_EQ(S().params[0], Param(0));
}

TEST_F(EditorFixture, WheelStepsChoiceRows)
{
  ViewLayout l = Layout();
  Click(l.moduleSettingsButton[0].x + 5, l.moduleSettingsButton[0].y + 5);
  l = Layout();
  struct Case {
    int row, param;
    double start;
    float delta;
    double expected;
  } cases[] = {
      {0, 2, 4, 1, 5},   // "L/R" up to "M/S"
      {0, 2, 4, -1, 4},  // stays at the first segment
      {4, 5, 0, 1, 4},   // Smoothing "OFF" up to "1/24"
      {6, 7, 0, 1, 0},   // the wheel leaves a switch alone
      {1, 0, 0, 1, 0.5}, // a stepper steps
  };
  for (const Case& c : cases) {
    plug->GetParam(c.param)->Set(c.start);
    const ViewRect r = l.settingsRowRects[size_t(c.row)];
    G().OnMouseWheel(r.x + r.w / 2, r.y + r.h / 2, {}, c.delta);
    EXPECT_DOUBLE_EQ(Param(c.param), c.expected) << "row " << c.row;
  }
}

TEST_F(EditorFixture, EveryParameterChangeIsOneHostGesture)
{
  ViewLayout l = Layout();
  Click(l.moduleSettingsButton[0].x + 5, l.moduleSettingsButton[0].y + 5);
  l = Layout();
  host.calls.clear();
  const ViewRect r = l.settingsRowRects[0];
  Click(r.x + r.w * (4.5f / 6), r.y + r.h / 2);  // "MID"
  EXPECT_DOUBLE_EQ(Param(2), 2);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 2", "set 2", "end 2"}));
}

TEST_F(EditorFixture, FactoryPresetsApply)
{
  struct Case {
    int index;
    const char* name;
    std::vector<std::pair<int, double>> params;
    size_t modules;
  } cases[] = {
      {0, "TRACKING", {{3, 2}, {7, 1}, {19, 0}, {1, -18}}, 4},
      {1, "MIXING", {{3, 1}, {5, 1}, {12, 0}, {16, 3}, {46, 1}}, 6},
      {2, "MASTERING", {{4, 3}, {45, 1}, {32, 0}}, 6},
  };
  for (const Case& c : cases) {
    Click(1100 - 330, 20);
    ASSERT_TRUE(S().presetsMenuOpen);
    Click(1100 - 470 + 40, 82 + 32.0f * float(c.index) + 16);
    EXPECT_FALSE(S().presetsMenuOpen);
    EXPECT_EQ(S().currentPresetName, c.name);
    for (const auto& [p, v] : c.params) EXPECT_DOUBLE_EQ(Param(p), v) << c.name << " " << p;
    EXPECT_EQ(Layout().modules.size(), c.modules) << c.name;
  }
  Render();
}

TEST_F(EditorFixture, SettingsButtonOpensTheRemotePageInAPlugIn)
{
  Click(1100 - 26, 24);
  EXPECT_TRUE(S().settingsOpen);
  EXPECT_EQ(S().settingsModule, -1);
  EXPECT_EQ(S().settingsTab, 6);
  Render();
  EXPECT_FALSE(S().remote.shown);
  Click(1100 - 26, 24);
  EXPECT_FALSE(S().settingsOpen);
}

TEST_F(EditorFixture, AboutCardOpensFromTheTitleAndAnyClickClosesIt)
{
  Click(100, 20);
  ASSERT_TRUE(S().aboutOpen);
  Render();
  G().OnMouseOver(500, 300, {});
  EXPECT_EQ(S().hoverItem, HitAbout);
  Click(20, 620);
  EXPECT_FALSE(S().aboutOpen);
}

TEST_F(EditorFixture, GripDoubleClickRestoresTheFirstSize)
{
  ASSERT_TRUE(G().Resize(1400, 900, 1.f));
  EXPECT_EQ(G().Width(), 1400);
  G().GetCornerResizer()->OnMouseDblClick(1390, 890, {});
  EXPECT_EQ(G().Width(), 1100);
  EXPECT_EQ(G().Height(), 640);
  EXPECT_FALSE(G().Resize(800, 400, 1.f) && G().Width() < 900) << "size limits hold";
}

TEST_F(EditorFixture, UserPresetsSaveReplaceAndDelete)
{
  auto saveAs = [&](const std::string& name) {
    if (!S().presetsMenuOpen) Click(1100 - 330, 20);
    const ViewRect row = Layout().savePresetRow;
    Click(row.x + 40, row.y + row.h / 2);
    ASSERT_TRUE(G().IsInTextEntry());
    Type(name);
  };
  plug->GetParam(3)->Set(0);
  saveAs("Mixing");
  ASSERT_EQ(UserPresets().size(), 1u);
  EXPECT_EQ(S().currentPresetName, "Mixing");
  EXPECT_FALSE(S().presetsMenuOpen);
  const std::string file = ReadSettingsFile(PresetsCfgPath(), 1 << 20).value_or("");
  EXPECT_NE(file.find("Mixing"), std::string::npos);
  // Another letter case replaces it and keeps the list length.
  plug->GetParam(3)->Set(2);
  saveAs("mixing");
  ASSERT_EQ(UserPresets().size(), 1u);
  EXPECT_EQ(UserPresets()[0].name, "mixing");
  // Applying it puts its values back.
  plug->GetParam(3)->Set(1);
  Click(1100 - 330, 20);
  Click(1100 - 470 + 40, 212 + 16);
  EXPECT_DOUBLE_EQ(Param(3), 2);
  // Full list: a new name changes nothing, the menu stays open. Its save row lies 990 px down.
  ASSERT_TRUE(G().Resize(1100, 1100, 1.f));
  while (UserPresets().size() < 24) UserPresets().push_back({"P" + std::to_string(UserPresets().size())});
  SaveUserPresets();
  const std::string before = ReadSettingsFile(PresetsCfgPath(), 1 << 20).value_or("");
  saveAs("One too many");
  EXPECT_EQ(UserPresets().size(), 24u);
  EXPECT_TRUE(S().presetsMenuOpen);
  EXPECT_EQ(ReadSettingsFile(PresetsCfgPath(), 1 << 20).value_or(""), before);
  // Deleting the current one clears the button's name.
  Click(20, 620);
  Click(1100 - 330, 20);
  const ViewRect del = Layout().presetDeleteButtons.at(0);
  G().OnMouseOver(del.x + 5, del.y + 5, {});
  EXPECT_EQ(S().hoverItem, HitPresetDelete);
  Render();
  Click(del.x + 5, del.y + 5);
  EXPECT_EQ(UserPresets().size(), 23u);
  EXPECT_EQ(S().currentPresetName, "");
  EXPECT_TRUE(S().presetsMenuOpen);
}

TEST_F(EditorFixture, ColourPickerWritesColoursCfgOnRelease)
{
  ViewLayout l = Layout();
  Click(l.moduleSettingsButton[0].x + 5, l.moduleSettingsButton[0].y + 5);
  l = Layout();
  Click(l.lookSwitch.x + l.lookSwitch.w - 10, l.lookSwitch.y + 10);  // COLOURS
  ASSERT_TRUE(S().coloursTab);
  EXPECT_EQ(S().colourGroup, 0);
  l = Layout();
  Click(l.colourRows[1].x + 5, l.colourRows[1].y + 18);
  EXPECT_EQ(S().colourIndex, 1);
  ASSERT_FALSE(ReadSettingsFile(ColoursCfgPath(), 1 << 20).has_value());
  // Top right of the square: full saturation and value at the bar's hue (green at a third down).
  const ViewRect hue = l.hueBar, field = l.colourField;
  Drag(hue.x + 5, hue.y + hue.h / 3, hue.x + 5, hue.y + hue.h / 3);
  G().OnMouseOver(field.x + 2, field.y + 2, {});
  G().OnMouseDown(field.x + 2, field.y + 2, iplug::igraphics::IMouseMod(true));
  G().OnMouseDrag(field.x + field.w - 0.5f, field.y, 1, 1, iplug::igraphics::IMouseMod(true));
  const Rgb picked = ColourSettingsInstance().moduleColours[0][1];
  EXPECT_EQ(picked, (Rgb{0, 255, 0}));
  G().OnMouseUp(field.x + field.w - 0.5f, field.y, {});
  const std::string cfg = ReadSettingsFile(ColoursCfgPath(), 1 << 20).value_or("");
  EXPECT_NE(cfg.find("00FF00"), std::string::npos) << cfg.substr(0, 400);
  Render();
  // RESET TO THEME puts the theme's colour back and saves.
  l = Layout();
  Click(l.settingsDefaults.x + 5, l.settingsDefaults.y + 5);
  EXPECT_NE(ColourSettingsInstance().moduleColours[0][1], picked);
}

// The footer names the rate the plug-in was activated at, before any audio and after the host came back at another.
TEST_F(EditorFixture, FooterNamesTheActivatedRate)
{
  for (double rate : {44100.0, 96000.0, 48000.0}) {
    plug->SetSampleRateAndBlockSize(rate, 512);
    plug->OnReset();
    clock += 0.1;
    Render();
    const std::string text = MakeStatusText(S()).text;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f KHZ", rate / 1000);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }
}
