/*
 * Checks which item, index and part HitTest gives for points in the view. A test sets up a
 * ViewState, builds a ViewLayout from it to learn where things lie, and hands a table of points to
 * ExpectHits, which builds the layout again from the same state before it compares. The state must
 * therefore hold the open menu, hovered module or settings page before ExpectHits is called.
 * Coordinates written as 1100 minus a number count back from the right edge of the window.
 */
#include <gtest/gtest.h>

#include "HitTest.h"
#include "SettingsRows.h"
#include "ViewTestSupport.h"

using namespace glimra::test;

namespace {
// Fields left out of the braces for expected take HitResult's defaults, and ExpectHits compares
// them too: {HitAbout} also checks index and part.
struct HitCase {
  const char* what;
  float x, y;
  HitResult expected;
};

void ExpectHits(const ViewState& s, std::initializer_list<HitCase> cases)
{
  const ViewLayout l = BuildLayout(s);
  for (const HitCase& c : cases) {
    const HitResult r = HitTest(s, l, c.x, c.y);
    EXPECT_EQ(r.item, c.expected.item) << c.what;
    EXPECT_EQ(r.index, c.expected.index) << c.what;
    EXPECT_EQ(r.part, c.expected.part) << c.what;
  }
}
}  // namespace

TEST(HitTest, ModuleArea)
{
  ViewState s = StateWith("T:H(0@0.5,1@0.5);max=-1");
  const ViewLayout l = BuildLayout(s);
  // The bar is 6 px wide and takes hits up to 5 px beyond either side, so the cases stand just
  // inside (4.9) and just outside (5.1) that reach.
  const SplitterBar& bar = l.splitBars.at(0);
  const ViewRect& close0 = l.moduleCloseButton[0];
  ExpectHits(s, {
                    {"title", 50, 20, {HitAbout}},
                    {"gear edge", 1100 - 26 + 16.9f, 24, {HitSettingsButton}},
                    {"+ MODULE", 1100 - 170, 20, {HitAddModuleButton}},
                    {"presets", 1100 - 330, 20, {HitPresetsButton}},
                    {"settings of SPECTRUM", l.moduleSettingsButton[0].x + 2, l.moduleSettingsButton[0].y + 2,
                     {HitModuleSettings, 0}},
                    {"close of an unhovered module", close0.x + 2, close0.y + 2, {HitNone}},
                    {"split bar from 5 px left", bar.rect.x - 4.9f, 300, {HitSplitBar, 0}},
                    {"split bar from 5 px right", bar.rect.x + 6 + 4.9f, 300, {HitSplitBar, 0}},
                    {"beyond the bar's reach", bar.rect.x - 5.1f, 300, {HitNone}},
                    {"move handle", l.moduleMoveHandle[1].x + 3, l.moduleMoveHandle[1].y + 3,
                     {HitModuleMoveHandle, 1}},
                    {"loudness reset", l.loudnessResetButton.x + 1, l.loudnessResetButton.y + 1, {HitLoudnessReset}},
                    {"average toggle", l.averageToggle.x + 1, l.averageToggle.y + 1, {HitAverageToggle}},
                });
  // A close button is hit only while its module is hovered: the same point gave HitNone above.
  // close0 still comes from the layout built before the hover.
  s.hoveredModule = 0;
  ExpectHits(s, {{"close of the hovered module", close0.x + 2, close0.y + 2, {HitModuleClose, 0}}});
}

TEST(HitTest, MenusAndTheAboutCardCoverWhatLiesBehind)
{
  ViewState s = StateWith("T:H(0@0.5,1@0.5);max=-1");
  s.presetsMenuOpen = true;
  const ViewLayout l = BuildLayout(s);
  // Left edge of the presets menu, x = 630; the cases count from it.
  const float px = 1100 - 470;
  ExpectHits(s, {
                    {"menu body over a module", px + 3, 60, {HitMenuBody}},
                    {"factory preset", px + 20, 90, {HitPresetEntry, 0}},
                    {"save row", px + 20, l.savePresetRow.y + 5, {HitPresetSaveRow}},
                    {"outside the menu", 100, 300, {HitSpectrumPlot}},
                });
  s.presetsMenuOpen = false;
  s.addMenuOpen = true;
  // Picker rows are 34 px high from y = 54, so row 9 starts at 54 + 306 = 360 and the point at 365
  // lies in it. At x = 786 the point is left of the rows but still on the menu, which gives
  // HitMenuBody.
  ExpectHits(s, {
                    {"picker row 9", 1100 - 300, 54 + 34 * 9 + 5, {HitModulePickerRow, 9}},
                    {"add menu margin", 1100 - 314, 300, {HitMenuBody}},
                });
  // The card takes the whole window: the point (100, 300), which reached the spectrum plot beside
  // the open presets menu, now gives HitAbout.
  s.aboutOpen = true;
  const ViewLayout a = BuildLayout(s);
  ExpectHits(s, {
                    {"site link", a.aboutWebsiteLink.x + 1, a.aboutWebsiteLink.y + 1, {HitAboutSiteLink}},
                    {"mail link", a.aboutMailLink.x + 1, a.aboutMailLink.y + 1, {HitAboutMailLink}},
                    {"a module behind", 100, 300, {HitAbout}},
                    {"the gear behind", 1100 - 26, 24, {HitAbout}},
                });
}

TEST(HitTest, SettingsRowParts)
{
  ViewState s = StateWith("T:0;max=-1");
  s.settingsOpen = true;
  s.settingsModule = 0;
  const ViewLayout l = BuildLayout(s);
  const ViewRect smoothing = l.settingsRowRects[4];  // five segments
  const ViewRect tilt = l.settingsRowRects[1];       // a stepper
  // For a choice row, part is the segment counted from 0, so five segments end at 4, half a pixel
  // inside the right edge. For a stepper it is -1, 0 or 1 for minus, value and plus.
  ExpectHits(s, {
                    {"choice right edge", smoothing.x + smoothing.w - 0.5f, smoothing.y + 5, {HitSettingsRow, 4, 4}},
                    {"choice left edge", smoothing.x, smoothing.y + 5, {HitSettingsRow, 4, 0}},
                    {"stepper minus", tilt.x + 3, tilt.y + 5, {HitSettingsRow, 1, -1}},
                    {"stepper value", tilt.x + tilt.w / 2, tilt.y + 5, {HitSettingsRow, 1, 0}},
                    {"stepper plus", tilt.x + tilt.w - 3, tilt.y + 5, {HitSettingsRow, 1, 1}},
                    {"DONE", l.settingsDone.x + 5, l.settingsDone.y + 5, {HitSettingsDone}},
                    {"DEFAULTS", l.settingsDefaults.x + 5, l.settingsDefaults.y + 5, {HitFooterButton}},
                    {"SETTINGS / COLOURS right", l.lookSwitch.x + l.lookSwitch.w - 5, l.lookSwitch.y + 5,
                     {HitSettingsColoursSwitch, -1, 1}},
                });
  // SURROUND's page holds two rows; below them lie rows of other pages, which are not hit.
  s.settingsModule = 8;
  const ViewLayout su = BuildLayout(s);
  // gridRowY holds the middle of each row, and controls end at gridLeftColumnRight, so 5 px left
  // of it lies in the last segment, part 2.
  ExpectHits(s, {
                    {"Stereo pair", su.gridLeftColumnRight - 5, su.gridRowY[1], {HitSettingsRow, 30, 2}},
                    {"under the last row", su.gridLeftColumnRight - 5, su.gridRowY[2], {HitNone}},
                });
}

TEST(HitTest, RemotePageSwitchZone)
{
  ViewState s = StateWith("T:0;max=-1");
  s.settingsOpen = true;
  s.settingsTab = 6;
  const ViewLayout l = BuildLayout(s);
  const ViewRect& r = l.remoteSwitch;
  // The switch takes hits beyond its drawn rectangle: 11.5 px to the left still counts, 12.5 px
  // does not.
  ExpectHits(s, {
                    {"12 px left of the switch", r.x - 11.5f, r.y + 5, {HitRemoteSwitch}},
                    {"6 px above", r.x + 5, r.y - 5.5f, {HitRemoteSwitch}},
                    {"too far left", r.x - 12.5f, r.y + 5, {HitNone}},
                    {"REMOTE tab", l.settingsTabs[6].x + 5, l.settingsTabs[6].y + 5, {HitSettingsTab, 6}},
                    {"ABOUT", l.aboutButton.x + 5, l.aboutButton.y + 5, {HitAbout}},
                    {"MANUAL", l.manualButton.x + 5, l.manualButton.y + 5, {HitManualButton}},
                });
  EXPECT_FALSE(l.settingsTabs[7].Present()) << "the plug-ins have no audio page";
  EXPECT_FALSE(l.crashReportsButton.Present());
}
