// The editor of a live instance, offscreen: layout and view rules, each status and clock colour, the compact view,
// every page in English and German, the menus and the about panel.
#include "EditorFixture.h"

namespace chronalt::test {
namespace {

constexpr int kControlsInLayout = 22;

TEST_F(ChronaltEditor, LayoutOnceWithItsTagsAndGroups)
{
  Open();
  EXPECT_EQ(G().NControls(), kControlsInLayout);
  EXPECT_NE(G().GetCornerResizer(), nullptr);
  LayoutEditor(&G(), *plug);  // the same context opened again
  EXPECT_EQ(G().NControls(), kControlsInLayout);

  struct TagGroup {
    int tag;
    const char* group;
  };
  const TagGroup tagged[] = {{kControlTagDisplay, ""},     {kControlTagMainButton, "main"},
                           {kControlTagSettingsButton, "main"}, {kControlTagReset, "settings"},
                           {kControlTagProjectName, "main"},    {kControlTagOverlay, "overlay"},
                           {kControlTagTimeBudget, "settings"}, {kControlTagMoneyBudget, "settings"},
                           {kControlTagBudgetUnit, "settings"}, {kControlTagCompactToggle, ""},
                           {kControlTagExpand, ""}};
  for (const TagGroup& t : tagged) {
    IControl* c = G().GetControlWithTag(t.tag);
    ASSERT_NE(c, nullptr) << t.tag;
    EXPECT_STREQ(c->GetGroup(), t.group) << t.tag;
  }
  // The main page shows; the overlay, the settings and the expand area do not.
  EXPECT_FALSE(Tagged(kControlTagMainButton)->IsHidden());
  EXPECT_TRUE(Tagged(kControlTagOverlay)->IsHidden());
  EXPECT_TRUE(Tagged(kControlTagReset)->IsHidden());
  EXPECT_TRUE(Tagged(kControlTagExpand)->IsHidden());
  // The timer button's rectangle holds its glow; its click target is the button.
  const IRECT r = Tagged(kControlTagMainButton)->GetRECT();
  EXPECT_EQ(r.L, 16.f);
  EXPECT_EQ(r.B, 413.f);
}

TEST_F(ChronaltEditor, EachStatusInItsColour)
{
  Open();
  struct Case {
    int status;
    int r, g, b;
  };
  const Case cases[] = {{0, 62, 232, 242}, {1, 255, 183, 74}, {2, 140, 143, 149}, {3, 140, 143, 149}};
  for (const Case& c : cases) {
    Display().State().status = c.status;
    Display().SetDirty(false);
    Render();
    EXPECT_GT(Count(380, 232, 167, 17, Near(c.r, c.g, c.b, 12)), 40) << c.status;
    // The header's mode indicator is grey while another instance counts.
    const bool lit = c.status != 3;
    EXPECT_EQ(Count(560, 45, 190, 20, Near(62, 232, 242, 12)) > 20, lit) << c.status;
  }
}

TEST_F(ChronaltEditor, CountdownOverBudgetTurnsTheClockRed)
{
  Open();
  DisplayState& d = Display().State();
  d.countdown = true;
  d.budgetSeconds = 36000;
  d.projectSeconds = 3600;
  Display().SetDirty(false);
  Render();
  const auto amber = Near(255, 183, 74, 10), red = Near(255, 90, 80, 10);
  EXPECT_GT(Count(90, 120, 440, 100, amber), 2000);
  EXPECT_EQ(Count(90, 120, 440, 100, red), 0);
  d.projectSeconds = 39600;
  Display().SetDirty(false);
  Render();
  EXPECT_GT(Count(90, 120, 440, 100, red), 2000);
  EXPECT_EQ(Count(90, 120, 440, 100, amber), 0);
  // The budget bar is full and red.
  EXPECT_TRUE(red(Pixel(290, 252.5f)));
  // A stopped timer draws the clock faded.
  d.projectSeconds = 3600;
  d.countdown = false;
  d.running = false;
  Display().SetDirty(false);
  Render();
  EXPECT_EQ(Count(90, 120, 440, 100, amber), 0);
}

TEST_F(ChronaltEditor, CompactViewAndBack)
{
  Open();
  Click(690, 330);  // settings open
  ASSERT_TRUE(plug->overlayOpen);
  Click(778, 55);  // the view toggle closes the overlay and shrinks the editor
  EXPECT_TRUE(plug->compact);
  EXPECT_FALSE(plug->overlayOpen);
  EXPECT_EQ(G().Width(), 330);
  EXPECT_EQ(G().Height(), 96);
  EXPECT_TRUE(Tagged(kControlTagMainButton)->IsHidden());
  EXPECT_TRUE(Tagged(kControlTagCompactToggle)->IsHidden());
  EXPECT_FALSE(Tagged(kControlTagExpand)->IsHidden());
  Tick();
  Render();
  EXPECT_EQ(editor->Width(), 330);
  EXPECT_GT(Count(40, 25, 240, 50, Near(255, 183, 74, 10)), 300);
  EXPECT_TRUE(Near(255, 183, 74, 10)(Pixel(22, 21)));  // waiting for activity: amber dot

  Click(305, 25);  // expand
  EXPECT_FALSE(plug->compact);
  EXPECT_EQ(G().Width(), 840);
  EXPECT_EQ(G().Height(), 468);
  // Back on the main page, not the overlay.
  EXPECT_FALSE(Tagged(kControlTagMainButton)->IsHidden());
  EXPECT_TRUE(Tagged(kControlTagOverlay)->IsHidden());
}

TEST_F(ChronaltEditor, EveryPageInEnglishAndGerman)
{
  float englishTabs[4] = {};
  for (int language : {kLanguageEnglish, kLanguageGerman}) {
    SaveLanguageSetting(language, LanguageFilePath());
    Open();
    plug->AddEntry();
    Click(690, 330);
    ASSERT_TRUE(plug->overlayOpen);
    Render();
    for (int page = 0; page < 4; ++page) {
      if (page > 0) {
        Click(TabGeometry().x[page] + 4, 99);
        Render();
      }
      EXPECT_EQ(plug->overlayPage, page);
      EXPECT_EQ(Overlay().ViewState().page, page);
      // The current tab is underlined in cyan; the settings controls show on the settings page only.
      EXPECT_TRUE(Near(62, 232, 242, 10)(Pixel(TabGeometry().x[page] + 3, 112))) << language << page;
      EXPECT_EQ(Tagged(kControlTagReset)->IsHidden(), page != 0);
      // Something of the page is drawn in its body.
      EXPECT_GT(Count(56, 120, 730, 250, Near(214, 216, 220, 30)), 50) << language << page;
    }
    if (language == kLanguageEnglish)
      std::copy(std::begin(TabGeometry().x), std::end(TabGeometry().x), englishTabs);
    else
      EXPECT_NE(TabGeometry().x[1], englishTabs[1]);  // the tab areas follow the labels of the language
    editor.reset();
    plug.reset();
  }
}

TEST_F(ChronaltEditor, ExportMenuAndLanguageListAreModal)
{
  Open();
  Click(690, 330);
  for (int i = 0; i < 3; ++i) plug->AddEntry();
  Click(TabGeometry().x[1] + 4, 99);
  Render();
  Click(700, 350);  // EXPORT ...
  EXPECT_TRUE(Overlay().ViewState().exportMenuOpen);
  Render();
  // Its cyan rim along the left side.
  EXPECT_GT(Count(468, 200, 4, 100, [](std::array<uint8_t, 4> p) { return p[0] < 60 && p[1] > 90 && p[2] > 90; }),
            100);
  const size_t entries = plug->CopyWorkLog().entries.size();
  Click(300, 159);  // over a row: only closes the menu
  EXPECT_FALSE(Overlay().ViewState().exportMenuOpen);
  EXPECT_FALSE(G().IsInTextEntry());
  EXPECT_EQ(plug->CopyWorkLog().entries.size(), entries);

  Click(TabGeometry().x[0] + 4, 99);
  Click(300, 320);  // the language box
  EXPECT_TRUE(plug->languageListOpen);
  EXPECT_TRUE(Tagged(kControlTagReset)->IsHidden());
  Render();
  Click(300, 143 + 26 * 2 + 10);  // Deutsch
  EXPECT_FALSE(plug->languageListOpen);
  EXPECT_EQ(LanguageChoice(), kLanguageGerman);
  EXPECT_FALSE(Tagged(kControlTagReset)->IsHidden());
  EXPECT_STREQ(Tr("status@@TRACKING"), "Z\u00C4HLT");

  // Closing the overlay also closes the list; it opens again on the page it showed.
  Click(300, 320);
  EXPECT_TRUE(plug->languageListOpen);
  Click(700, 100);  // any click closes the list first
  Click(730, 99);   // CLOSE
  EXPECT_FALSE(plug->overlayOpen);
  EXPECT_FALSE(plug->languageListOpen);
  Click(690, 330);
  EXPECT_EQ(Overlay().ViewState().page, 0);
}

TEST_F(ChronaltEditor, AboutPanelPerFormat)
{
  for (const char* format : {"VST3", "CLAP"}) {
    host.format = format;
    Open();
    AboutPanelControl* about = nullptr;
    G().ForAllControls([&](IControl& c) {
      if (!about) about = dynamic_cast<AboutPanelControl*>(&c);
    });
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Data().format, format);
    EXPECT_TRUE(about->IsHidden());
    Render();
    const auto amber = Near(255, 183, 74, 10);
    EXPECT_GT(Count(90, 120, 440, 100, amber), 2000);
    Click(690, 330);  // the title closes an open overlay
    Click(100, 50);
    EXPECT_FALSE(about->IsHidden());
    EXPECT_FALSE(plug->overlayOpen);
    Render();
    // The clock dimmed under the backdrop, the card's cyan accent line on its top edge.
    EXPECT_EQ(Count(90, 120, 440, 100, amber), 0);
    EXPECT_GT(Count(500, 62, 140, 2, Near(62, 232, 242, 40)), 20);
    Click(20, 440);
    EXPECT_TRUE(about->IsHidden());
    editor.reset();
    plug.reset();
  }
}

}  // namespace
}  // namespace chronalt::test
