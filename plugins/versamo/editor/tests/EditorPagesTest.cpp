// Each page of the editor rendered offscreen from a live instance, read back as texts and probed pixels.
#include "EditorFixture.h"
#include "PageTexts.h"

namespace pc::test {
namespace {

TEST_F(VersamoEditor, OpensOnceAtItsSizeWithTheRackAndTheFrame)
{
  Open();
  EXPECT_TRUE(plug->HasUI());
  EXPECT_EQ(editor->Width(), 1000);
  EXPECT_EQ(editor->Height(), 760);
  EXPECT_EQ(G().NControls(), 1);
  EXPECT_NE(G().GetCornerResizer(), nullptr);
  EXPECT_FLOAT_EQ(G().GetMinScale(), 0.75f);
  EXPECT_FLOAT_EQ(G().GetMaxScale(), 2.0f);
  plug->LayoutEditor(&G());  // the same context opened again keeps its controls
  EXPECT_EQ(G().NControls(), 1);

  for (const char* text : {"KV", "VERSAMO", "CHAIN COMPARE", "RACK", "BLIND", "RESCAN", "INPUT", "--.- LUFS",
                           "MOMENTARY  |  50 ms  |  \xC2\xB1" "24 dB", "v1.2.1", "KELVARA AUDIO"})
    EXPECT_TRUE(Drawn(text)) << text;
  // Chain A is heard, the others wait; every slot is empty and the dry/wet bars say RACK in this mode.
  EXPECT_EQ(TextAt(44 + 26, 133), "A");
  EXPECT_EQ(TextAt(44 + 163, 133), "LISTENING");
  EXPECT_EQ(TextAt(275 + 163, 133), "CHAIN");
  EXPECT_EQ(Find("+").size(), 32u);
  EXPECT_EQ(Find("RACK").size(), 5u);  // the mode segment and four bars
  EXPECT_EQ(Find("MATCH").size(), 4u);
  EXPECT_EQ(Find("0.0 dB").size(), 8u);  // match gain and trim of each chain
  // The heard chain's button is lit; the others are grey.
  EXPECT_GT(Count(54, 106, 199, 52, kCyan), 5000);
  EXPECT_EQ(Count(285, 106, 199, 52, kCyan), 0);
}

TEST_F(VersamoEditor, SlotsShowTheirPluginAndState)
{
  Open();
  Load(0, 0, "warm");
  Load(0, 1, "glue");
  plug->Engine().SetSlotBypass(0, 1, true);
  Load(1, 2, "missing-fx");
  Load(2, 3, "saturator-whose-name-is-far-too-long-for-its-slot");
  Idle();
  Render();

  struct Case {
    int chain, slot;
    const char* word;  // drawn at the slot's right end
    float wordX;       // where the word ends
  };
  const Case cases[] = {{0, 1, "BYPASS", 177}, {1, 2, "MISSING", 199}};
  for (const Case& c : cases) {
    const float m = 168 + 40.f * float(c.slot) + 17.5f;
    EXPECT_EQ(TextAt(ColumnLeft(c.chain) + c.wordX, m + 0.5f), c.word) << c.word;
  }
  EXPECT_EQ(TextAt(44 + 38, 186), "Fake warm");
  EXPECT_EQ(TextAt(44 + 38, 226), "Fake glue");
  EXPECT_EQ(TextAt(275 + 38, 266), "Fake missing-fx");
  const std::string cut = TextAt(506 + 38, 306);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  // A loaded slot of the heard chain has a cyan dot, a bypassed one an amber ring, a missing one a red word.
  EXPECT_GT(Count(44 + 189, 180, 10, 10, kCyan), 20);
  EXPECT_GT(Count(44 + 188, 219, 12, 12, kAmber), 10);
  EXPECT_EQ(Count(44 + 191, 222, 6, 6, kAmber), 0);  // a ring, hollow
  EXPECT_GT(Count(275 + 140, 258, 60, 14, [](std::array<uint8_t, 4> p) { return p[0] > 120 && p[1] + 50 < p[0]; }), 10);
  EXPECT_EQ(Find("+").size(), 28u);
}

TEST_F(VersamoEditor, ChainWordsFollowModeBypassAndReveal)
{
  Open();
  struct Case {
    int mode, chain;
    bool bypassA, rackB;
    const char* wordA;
    const char* wordB;
    bool aLit, bLit;
  };
  const Case cases[] = {
      {0, 0, false, false, "LISTENING", "CHAIN", true, false},
      {0, 0, true, false, "LISTENING", "CHAIN", false, false},  // bypassed: still heard, not lit
      {1, 0, false, true, "ON", "ON", true, true},
      {1, 0, false, false, "ON", "OFF", true, false},
  };
  for (const Case& c : cases) {
    SetPlain(kParamMode, c.mode);
    SetPlain(kParamChain, c.chain);
    SetPlain(kParamBypass, c.bypassA ? 1 : 0);
    SetPlain(kParamRack + 1, c.rackB ? 1 : 0);
    Idle();
    Render();
    EXPECT_EQ(TextAt(44 + 163, 133), c.wordA) << c.mode << c.bypassA;
    EXPECT_EQ(TextAt(275 + 163, 133), c.wordB) << c.mode << c.rackB;
    EXPECT_EQ(Count(54, 110, 100, 44, kCyan) > 2000, c.aLit) << c.mode << c.bypassA;
    EXPECT_EQ(Count(285, 110, 100, 44, kCyan) > 2000, c.bLit) << c.mode << c.rackB;
    // A bypassed chain's power symbol glows amber.
    EXPECT_EQ(Count(44 + 172, 122, 22, 22, kAmber) > 10, c.bypassA) << c.mode << c.bypassA;
  }
  // Rack mode shows the dry/wet share.
  EXPECT_EQ(TextAt(44 + 10 + 199 - 9, 648), "100 %");
}

TEST_F(VersamoEditor, BlindTestShowsListeningColumnsAndTheRevealNumbersTheChains)
{
  Open();
  plug->ToggleBlindTest();
  Idle();
  Render();
  const ViewState& v = View();
  ASSERT_TRUE(v.blindActive);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(TextAt(ColumnLeft(p) + 109.5f, 365), std::to_string(p + 1));
  EXPECT_EQ(TextAt(ColumnLeft(0) + 109.5f, 465), "LISTENING");
  EXPECT_EQ(Find("CLICK TO LISTEN").size(), 3u);
  EXPECT_FALSE(Drawn("A"));  // no chain letters while the test runs
  EXPECT_TRUE(Drawn(status::kBlindShuffled));
  Idle(3.5);  // the status message expires and the notice takes its place
  Render();
  EXPECT_TRUE(Drawn("BLIND TEST  |  SWITCH BLIND OFF TO REVEAL"));

  plug->ToggleBlindTest();
  Idle();
  Render();
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(TextAt(ColumnLeft(v.blindOrder[size_t(p)]) + 163, 133), "NO. " + std::to_string(p + 1)) << p;
}

TEST_F(VersamoEditor, SettingsPageShowsTheMatchingParameters)
{
  Open();
  SetPlain(kParamMeasure, 2);
  SetPlain(kParamResponse, 2.5);
  SetPlain(kParamRange, 12);
  View().settingsOpen = true;
  Idle();
  Render();
  for (const char* text : {"SETTINGS", "MEASURE", "MOMENTARY", "SHORT-TERM", "INTEGRATED",
                           "SINCE PLAY  -  NEARLY FIXED GAIN", "2.5 s", "\xC2\xB1" "12 dB", "RESET INTEGRATED",
                           "KV VERSAMO  v1.2.1"})
    EXPECT_TRUE(Drawn(text)) << text;
  EXPECT_FALSE(Drawn("A"));  // the rack is not drawn under it
  // Integrated: the reset label is bright.
  const std::vector<DrawnText> reset = Find("RESET INTEGRATED");
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_NEAR(reset[0].colour.r * 255, 214, 1);
  // The match paragraph sits below the mode paragraph, however that wraps.
  const std::vector<DrawnText> mode = Find(ModeParagraph(0)), match = Find(kMatchParagraph);
  ASSERT_EQ(mode.size(), 1u);
  ASSERT_EQ(match.size(), 1u);
  EXPECT_GT(match[0].y, mode[0].y + 18);
}

TEST_F(VersamoEditor, BrowserPageListsTheInstalledPlugins)
{
  installed = {Installed("Alpha Comp", "a"), Installed("Beta Verb", "b", "Reverb"), Installed("Gamma EQ", "c", "EQ")};
  Open();
  Control().OpenBrowser(1, 2);
  Render();
  EXPECT_TRUE(Drawn("LOAD INTO CHAIN B  -  SLOT 3"));
  EXPECT_TRUE(Drawn("3 OF 3 PLUGINS"));
  EXPECT_EQ(TextAt(330, 280.5f), "Alpha Comp");
  EXPECT_EQ(TextAt(330, 320.5f), "Beta Verb");
  EXPECT_EQ(TextAt(922, 280.5f), "AU");
  EXPECT_TRUE(Drawn("Search name, vendor or type\xE2\x80\xA6"));
  EXPECT_FALSE(Drawn("A"));
  // The first row is selected: its band is the selected fill.
  EXPECT_TRUE(Near(14, 60, 66, 6)(Pixel(600, 270)));

  struct Case {
    std::string search;
    int32_t filter;
    const char* empty;
  };
  const Case cases[] = {{"zzz", 0, "NOTHING FOUND"}, {"", 3, "NO PLUGINS FOUND  -  PRESS RESCAN"}};
  for (const Case& c : cases) {
    View().browser.searchText = c.search;
    View().browser.formatFilter = c.filter;
    Control().RefreshBrowser();
    Render();
    EXPECT_TRUE(Drawn(c.empty)) << c.empty;
  }
}

TEST_F(VersamoEditor, AboutPageNamesVersionAndTheFormatsCredits)
{
  struct Case {
    const char* format;
    size_t creditLines;
    const char* first;
  };
  const Case cases[] = {{"VST3", 3, "VST3 plug-in for Linux"}, {"CLAP", 2, "CLAP plug-in for Linux"}};
  for (const Case& c : cases) {
    bridge.format = c.format;
    Open();
    Click(100, 60);  // the logo
    ASSERT_TRUE(Control().AboutOpen());
    Render();
    EXPECT_TRUE(Drawn("Version 1.2.1"));
    EXPECT_TRUE(Drawn(c.first)) << c.format;
    const std::vector<std::string> credits = FormatCredits(c.format);
    EXPECT_EQ(credits.size(), c.creditLines);
    EXPECT_EQ(TextAt(226, 521 + 28.f * float(c.creditLines - 1)), credits.back()) << c.format;
    EXPECT_TRUE(Drawn("CLICK ANYWHERE TO CLOSE"));
    // Esc closes it, Enter does nothing; so does a click anywhere but the link.
    EXPECT_FALSE(Key(ig::kVK_RETURN));
    EXPECT_TRUE(Key(ig::kVK_ESCAPE));
    EXPECT_FALSE(Control().AboutOpen());
    Click(100, 60);
    Click(500, 400);
    EXPECT_FALSE(Control().AboutOpen());
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace pc::test
