// The colours page driven through the offscreen editor: looks, swatches, the module light, saved colour sets and
// the vintage details, each reaching the shared colours and their files.
#include <algorithm>

#include "ColourEditor.h"
#include "ColourSettings.h"
#include "EditorFixture.h"
#include "SettingsFiles.h"

namespace glimra::test {
namespace {

class ColoursPage : public EditorFixture {
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    // The saved sets are shared outside the fixture, so entries left by an earlier test would
    // upset the counts and indexes checked here.
    SavedModuleColourSets().clear();
  }
  // Shows one module of a kind and opens its colours page.
  void Open(int kind)
  {
    SetLayout("T:" + std::to_string(kind) + ";max=-1");
    ViewLayout l = Layout();
    Click(l.moduleSettingsButton[kind].x + 5, l.moduleSettingsButton[kind].y + 5);
    // Rectangles are a snapshot of the state they were computed from. The click has just opened
    // the panel, so its switches need a new layout.
    l = Layout();
    Click(l.lookSwitch.x + l.lookSwitch.w - 10, l.lookSwitch.y + 10);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(S().coloursTab);
    ASSERT_EQ(S().settingsModule, kind);
  }
  // Looks are found by code, not by position, because the list differs between modules. The
  // choices share the width equally and the click lands mid-cell: the third of them is hit 2.5
  // cells from the left.
  void ClickLook(int choice)
  {
    const ViewLayout l = Layout();
    const auto& codes = l.lookChoiceCodes;
    const auto at = std::find(codes.begin(), codes.end(), choice);
    ASSERT_NE(at, codes.end()) << choice;
    const float cell = l.lookChoices.w / float(codes.size());
    Click(l.lookChoices.x + cell * (float(at - codes.begin()) + 0.5f), l.lookChoices.y + 15);
  }
  // A missing file reads as empty text, so comparing with "" also tells whether anything was
  // written.
  std::string ColoursCfg() { return ReadSettingsFile(ColoursCfgPath(), 1 << 20).value_or(""); }
};

TEST_F(ColoursPage, LookChoicesSetThemeColoursAndTheVisibleLightParameter)
{
  Open(0);
  ClickLook(1);  // VISIBLE LIGHT
  const ColourSettings& shared = ColourSettingsInstance();
  // The visible light look is parameter 42 and not a theme, so the module's theme stays 0. Picking
  // a theme later has to switch the parameter off again.
  EXPECT_EQ(Param(42), 1.0);
  EXPECT_EQ(shared.moduleTheme[0], 0);
  EXPECT_EQ(SelectedLookChoice(shared, S().params, 0), 1);
  ClickLook(3);  // AMBER
  EXPECT_EQ(Param(42), 0.0);
  // Choices 1 and 2 are visible light and vintage, which puts themes 2 to 5 one code higher:
  // choice 3 is theme 2, choice 6 is theme 5.
  EXPECT_EQ(shared.moduleTheme[0], 2);
  EXPECT_EQ(shared.moduleColours[0], ThemeColours(2));
  EXPECT_NE(ColoursCfg(), "");

  // VINTAGE keeps the module's colours; a theme afterwards replaces them and leaves the vintage look.
  const Rgb own = kSwatchColours[6];
  const ViewLayout l = Layout();
  // Swatches repeat every cell plus gap, so the seventh starts six steps in; 2 more pixels land
  // inside it. Row 1 of the grid edits the group's first colour.
  Click(l.swatchGridX + 6 * (l.swatchCell + l.swatchGap) + 2, l.gridRowY[1]);
  EXPECT_EQ(shared.moduleColours[0][0], own);
  ClickLook(2);
  EXPECT_EQ(shared.moduleSkin[0], 1);
  EXPECT_EQ(shared.moduleColours[0][0], own);
  EXPECT_EQ(SelectedLookChoice(shared, S().params, 0), 2);
  ClickLook(6);  // CLASSIC
  EXPECT_EQ(shared.moduleSkin[0], 0);
  EXPECT_EQ(shared.moduleColours[0], ThemeColours(5));
}

TEST(ColoursPageLook, SelectedLookOfEachTheme)
{
  ColourSettings c;
  // With all parameters at zero the visible light look is off and cannot mask the theme under
  // test.
  double params[kGlimraNumParams] = {};
  struct Case {
    // Theme 1 without the vintage skin matches no choice and gives -1. Skin 1 gives choice 2 even
    // over theme 1, and the unknown theme 9 falls back to 6, the classic look.
    int theme, skin, choice;
  } cases[] = {{0, 0, 0}, {1, 0, -1}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}, {5, 0, 6}, {1, 1, 2}, {9, 0, 6}};
  for (const Case& k : cases) {
    c.moduleTheme[3] = int8_t(k.theme);
    c.moduleSkin[3] = int8_t(k.skin);
    EXPECT_EQ(SelectedLookChoice(c, params, 3), k.choice) << k.theme << " " << k.skin;
  }
}

TEST_F(ColoursPage, SwatchMakesOwnColoursUntilResetToTheme)
{
  Open(1);  // LOUDNESS: group 1, rows 5..9
  ViewLayout l = Layout();
  ASSERT_EQ(S().colourGroup, 1);
  // Read before the click overwrites it; the check on own colours below needs the theme's value.
  const Rgb theme = ColourSettingsInstance().moduleColours[1][7];
  // Swatch 0 of the third row.
  Click(l.swatchGridX + 2, l.gridRowY[3]);
  // The group starts at colour 5, so its third row is 5 + 2 = 7.
  EXPECT_EQ(S().colourIndex, 7);
  EXPECT_EQ(ColourSettingsInstance().moduleColours[1][7], kSwatchColours[0]);
  // A swatch equal to the theme's colour would not count as an own colour, so the expected result
  // depends on the comparison.
  EXPECT_EQ(HasOwnColours(S().colours, 1), kSwatchColours[0] != theme);
  EXPECT_NE(ColoursCfg().find("3EE8F2"), std::string::npos);
  Render();
  // The chosen swatch wears the white ring.
  EXPECT_TRUE(Near(At(l.swatchGridX + l.swatchCell / 2, l.gridRowY[3] - l.swatchCell / 2 + 0.5f), 240, 241, 243, 40));
  Click(l.settingsDefaults.x + 5, l.settingsDefaults.y + 5);  // RESET TO THEME
  EXPECT_FALSE(HasOwnColours(S().colours, 1));
}

TEST_F(ColoursPage, PickerDragsBeyondTheEdgesArePinned)
{
  Open(0);
  const ViewLayout l = Layout();
  const ViewRect sq = l.colourField, bar = l.hueBar;
  struct Case {
    ViewRect from;
    // A hue of -1 marks a drag in the colour field, where saturation and value are checked
    // instead. Saturation grows to the right and value upwards: past the bottom left both are 0,
    // past the top right both are 1.
    float toX, toY, hue, saturation, value;
  } cases[] = {
      {sq, sq.x - 50, sq.y + sq.h + 50, -1, 0, 0},
      {sq, sq.x + sq.w + 50, sq.y - 50, -1, 1, 1},
      {bar, bar.x + 5, bar.y + bar.h + 100, 0.999f, 0, 0},  // the bottom stops short of a whole turn
      {bar, bar.x + 5, bar.y - 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const float x0 = c.from.x + c.from.w / 2, y0 = c.from.y + c.from.h / 2;
    // Each drag is pressed in the middle of its control and leaves it afterwards, so the control
    // has to keep following the pointer outside its own rectangle.
    G().OnMouseOver(x0, y0, {});
    G().OnMouseDown(x0, y0, iplug::igraphics::IMouseMod(true));
    G().OnMouseDrag(c.toX, c.toY, c.toX - x0, c.toY - y0, iplug::igraphics::IMouseMod(true));
    if (c.hue >= 0) {
      EXPECT_FLOAT_EQ(S().editorHue, c.hue);
    } else {
      EXPECT_FLOAT_EQ(S().editorSaturation, c.saturation);
      EXPECT_FLOAT_EQ(S().editorValue, c.value);
    }
    // Releasing ends this drag, so that the next case can press another control.
    G().OnMouseUp(c.toX, c.toY, {});
  }
}

TEST_F(ColoursPage, ModuleLightAndVintageDetails)
{
  Open(2);
  ViewLayout l = Layout();
  Click(l.moduleLightSwitch.x + 5, l.moduleLightSwitch.y + 10);  // OFF
  EXPECT_FALSE(ColourSettingsInstance().surfaceLight);
  EXPECT_NE(ColoursCfg(), "");
  ClickLook(2);
  // The vintage look swaps the colour rows for the detail choices, so the earlier layout no longer
  // holds. A width of 0 stands for an absent rectangle.
  l = Layout();
  ASSERT_GT(l.vintageChoices[0].w, 0);
  EXPECT_EQ(l.colourRows[0].w, 0);  // the colour editor gives way
  const ViewRect flicker = l.vintageChoices[3], wear = l.vintageChoices[0];
  // The right end of a choice sets 2 and the left end sets 0. Both differ from the normal values,
  // 0 for flicker and 1 for wear, so the reset below has something to undo.
  Click(flicker.x + flicker.w - 5, flicker.y + 10);
  Click(wear.x + 5, wear.y + 10);
  EXPECT_EQ(ColourSettingsInstance().vintageFlicker, 2);
  EXPECT_EQ(ColourSettingsInstance().vintageWear, 0);
  Click(l.settingsDefaults.x + 5, l.settingsDefaults.y + 5);  // NORMAL DETAILS
  const ColourSettings& c = ColourSettingsInstance();
  EXPECT_EQ(c.vintageWear, 1);
  EXPECT_EQ(c.vintageGlow, 1);
  EXPECT_EQ(c.vintageLamp, 1);
  EXPECT_EQ(c.vintageFlicker, 0);
}

TEST_F(ColoursPage, LevelTakesItsColoursFromTheLook)
{
  SetLayout("T:3;max=-1");
  Open(3);
  const ViewLayout l = Layout();
  // Code 1, visible light, is not offered for this module, which also has no colour rows to edit
  // and no slot for saving a set.
  EXPECT_EQ(std::count(l.lookChoiceCodes.begin(), l.lookChoiceCodes.end(), 1), 0);
  EXPECT_EQ(l.colourRows[0].w, 0);
  EXPECT_EQ(l.saveColourSetSlot.w, 0);
}

TEST_F(ColoursPage, SavedSetsAreStoredAppliedAndDeleted)
{
  Open(0);
  ViewLayout l = Layout();
  ASSERT_GT(l.saveColourSetSlot.w, 0);
  Click(l.saveColourSetSlot.x + 10, l.saveColourSetSlot.y + 10);
  Type("  ");  // nothing after cleaning: nothing stored
  EXPECT_TRUE(SavedModuleColourSets().empty());
  // Nothing was stored by the blank name, so the slot has not moved and the same layout still
  // serves.
  Click(l.saveColourSetSlot.x + 10, l.saveColourSetSlot.y + 10);
  Type("Warm");
  ASSERT_EQ(SavedModuleColourSets().size(), 1u);
  EXPECT_EQ(SavedModuleColourSets()[0].group, 0);
  EXPECT_NE(ReadSettingsFile(MyColoursCfgPath(), 1 << 20).value_or("").find("Warm"), std::string::npos);
  // Copies the five colours of group 0 by value, so the saved ones survive the change of look that
  // follows.
  auto groupColours = [] {
    const ColourSet& c = ColourSettingsInstance().moduleColours[0];
    return std::vector<Rgb>(c.begin(), c.begin() + 5);
  };
  const std::vector<Rgb> saved = groupColours();

  ClickLook(4);  // MONO replaces the colours; the saved set brings them back
  // If the look left the colours as they were, applying the set afterwards would prove nothing.
  ASSERT_NE(groupColours(), saved);
  l = Layout();
  ASSERT_EQ(l.colourSetRects.size(), 1u);
  Click(l.colourSetRects[0].x + 10, l.colourSetRects[0].y + 10);
  EXPECT_EQ(groupColours(), saved);
  // Over its delete box the entry shows the cross in red.
  const ViewRect box = l.colourSetDeleteButtons[0];
  G().OnMouseOver(box.x + 3, box.y + 3, {});
  EXPECT_EQ(S().hoverItem, 63);
  Render();
  EXPECT_TRUE(Near(At(box.x + box.w / 2 - 2, box.y + box.h / 2), 255, 92, 80, 60));

  // Another group's page does not show the set.
  Click(Layout().settingsDone.x + 5, Layout().settingsDone.y + 5);
  Open(1);
  l = Layout();
  // The list keeps an entry for every saved set and gives those of other groups no width, so an
  // index means the same set on every page.
  ASSERT_EQ(l.colourSetRects.size(), 1u);
  EXPECT_EQ(l.colourSetRects[0].w, 0);
  Click(Layout().settingsDone.x + 5, Layout().settingsDone.y + 5);
  // The delete box has to be clicked on the set's own page, since the entry is absent elsewhere.
  Open(0);
  l = Layout();
  const ViewRect del = l.colourSetDeleteButtons[0];
  Click(del.x + 5, del.y + 5);
  EXPECT_TRUE(SavedModuleColourSets().empty());
  // The layout is computed from the view state's copy, so the copy has to lose the set together
  // with the shared list.
  EXPECT_TRUE(S().savedColourSets.empty());
}

}  // namespace
}  // namespace glimra::test
