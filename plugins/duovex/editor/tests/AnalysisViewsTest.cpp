// The analysis pages drawn offscreen on the real plug-in, in the plug-in and the program variant: the header, each
// page in Single, Dual and Layer, the loudness table and band statistics of prepared files, and the live pages fed
// by the live analysis.
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>

#include "EditorFixture.h"

namespace kelvara::ui {
namespace {

using duovex_test::EditorFixture;
using duovex_test::TestBridge;

// A prepared file of the given length whose loudness series and band levels sit around a level.
std::shared_ptr<PreparedFile> MakeFile(const std::string& name, double seconds, double lufs)
{
  auto f = std::make_shared<PreparedFile>();
  f->path = "/music/" + name;
  auto source = std::make_shared<PreparedSource>();
  source->left.assign(size_t(seconds * 48000.0), 0.1f);
  source->right = source->left;
  f->source = source;
  f->integratedLufs = lufs;
  f->loudnessRangeLu = 0.0;
  f->truePeakDbtp = lufs + 12.0;
  f->truePeakSeconds = 3.5;
  const size_t n = size_t(seconds * 10.0);
  f->shortTermSeries.assign(n, float(lufs));
  f->momentarySeries.assign(n, float(lufs + 1.0));
  f->overviewMin.assign(kOverviewColumns, -0.5f);
  f->overviewMax.assign(kOverviewColumns, 0.5f);
  std::vector<float> levels;
  for (int i = 0; i < 60; ++i) levels.push_back(float(lufs - 6.0 + (i % 12)));
  for (auto& s : f->bandSeries) s = levels;
  f->thirdOctaveSeries.assign(29, levels);
  return f;
}

class AnalysisViews : public EditorFixture {
protected:
  // The plug-in in a host, or in its program, with a fresh editor.
  bool OpenAs(bool program)
  {
    editor.reset();
    plug.reset();
    return Open(program ? &app : &vst3);
  }

  TestBridge vst3{"VST3"};
  TestBridge app{"APP", true};

  // A reference and three prepared versions, the first one selected.
  void LoadFiles()
  {
    CompareEngine& e = Engine();
    e.referencePath = "/music/Referenz.wav";
    e.reference = MakeFile("Referenz.wav", 120.0, -14.0);
    for (int i = 0; i < 3; ++i) {
      const std::string name = "Version " + std::to_string(i + 1) + ".wav";
      SourceRow row;
      row.path = "/music/" + name;
      row.status = 2;
      e.rows.push_back(row);
      e.slots.push_back(MakeFile(name, 100.0, -16.0 - i));
      e.rowErrors.emplace_back();
    }
    e.selected = 0;
    e.selectedPath = e.rows[0].path;
  }

  // Both sides' live records fed with 2 s of a 1 kHz tone: in phase on A, on B polarity-inverted.
  void FeedLiveAnalysis(float signB = -1.0f)
  {
    CorrelationAnalyser& a = plug->Analysis();
    const size_t n = 96000;
    std::vector<float> l(n), r(n), rb(n);
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) {
      l[i] = r[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
      rb[i] = signB * l[i];
      t[i] = double(i) / 48000.0;
    }
    a.sideA.Process(l.data(), r.data(), t.data(), n, a.settings);
    a.sideB.Process(l.data(), rb.data(), t.data(), n, a.settings);
  }

  // The audio thread's side for a block of silence: the player takes the posted commands and publishes its state.
  void PlayBlock(int frames = 64)
  {
    std::vector<double> in[2], out[2];
    iplug::sample* ins[2];
    iplug::sample* outs[2];
    for (int c = 0; c < 2; ++c) {
      in[c].assign(size_t(frames), 0.0);
      out[c].assign(size_t(frames), 0.0);
      ins[c] = in[c].data();
      outs[c] = out[c].data();
    }
    plug->ProcessBlock(ins, outs, frames);
  }

  bool Near(std::array<uint8_t, 4> p, int r, int g, int b, int tolerance = 3)
  {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  }
  std::array<uint8_t, 4> At(float x, float y) { return editor->PixelAtUnits(x, y); }
  // How often the text was drawn left of x (the pages, not the meters beside them).
  size_t CountLeftOf(const std::string& text, float x) const
  {
    size_t n = 0;
    for (const auto& t : Find(text)) n += t.rect.R <= x ? 1 : 0;
    return n;
  }
  // The text was drawn with its rectangle's right and bottom edges there.
  bool DrawnAt(const std::string& text, float right, float bottom) const
  {
    for (const auto& t : Find(text))
      if (std::abs(t.rect.R - right) < 0.01f && std::abs(t.rect.B - bottom) < 0.01f) return true;
    return false;
  }
};

TEST_F(AnalysisViews, HeaderNamesTheSourcesPerVariant)
{
  struct Case {
    const char* name;
    bool app;
    int mode;
    const char *labelA, *labelB, *nameA;
  };
  const Case cases[] = {
      {"plug-in", false, 0, "MIX A", "MIX B", "DAW-Eingang"},
      {"program", true, 0, "MIX A", "MIX B", "Datei wählen …"},
      {"program, referencing", true, 1, "MIX", "REF", "Datei wählen …"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!OpenAs(c.app)) GTEST_SKIP() << "no offscreen GL";
    Engine().mode = c.mode;
    ASSERT_TRUE(Render());
    ASSERT_FALSE(Find(c.labelA).empty());
    EXPECT_FLOAT_EQ(Find(c.labelA)[0].rect.L, 330.f);
    ASSERT_FALSE(Find(c.labelB).empty());
    EXPECT_FLOAT_EQ(Find(c.labelB)[0].rect.L, 774.f);
    ASSERT_TRUE(Drawn(c.nameA));
    EXPECT_TRUE(Drawn("rechts wählen"));
    EXPECT_TRUE(Near(At(20, 146), 22, 34, 44));  // the area's panel
    // Clicking the A name box opens a dialog only when A is a file.
    const size_t regions = View().hitRegions.size();
    size_t overName = 0;
    for (const HitRegion& h : View().hitRegions) overName += h.rect.Contains(500.f, 175.f) ? 1 : 0;
    EXPECT_EQ(overName, c.app ? 1u : 0u) << regions;
  }
  LoadFiles();
  Engine().referenceError = "Truncated WAV";
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Fehler: Truncated WAV"));
  EXPECT_TRUE(Drawn("Version 1.wav"));
}

TEST_F(AnalysisViews, EveryPageInEveryLayoutAndVariantDrawsItsFrame)
{
  struct Page {
    int page;
    const char* caption;  // a text only that page draws
    float x, y;           // a point of its plot fill
  };
  const Page pages[] = {{0, "A · keine Datei", 30, 660},  {1, "Glättung 1/6 Okt", 90, 280},
                        {2, "Peak zu Short-Term", 340, 280}, {3, "Mittelung 0.5 s", 90, 280},
                        {4, "Frequency", 90, 280},           {5, "Ganze Datei", 110, 280}};
  for (bool app : {false, true}) {
    if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
    for (const Page& p : pages)
      for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(testing::Message() << (app ? "program" : "plug-in") << " page " << p.page << " layout " << layout);
        View().page = p.page;
        View().viewLayout[size_t(p.page)] = layout;
        ASSERT_TRUE(Render());
        const char* caption = p.page == 0 && !app ? "A · DAW-Eingang (live)" : p.caption;
        if (p.page == 0 && layout == 0) caption = app ? "A · keine Datei" : "A · DAW-Eingang (live)";
        EXPECT_TRUE(Drawn(caption));
        EXPECT_TRUE(Near(At(p.x, p.y), 15, 25, 34)) << int(At(p.x, p.y)[0]) << "," << int(At(p.x, p.y)[1]);
        // The layout selector marks this page's layout.
        EXPECT_TRUE(Near(At(26.f + (layout == 0 ? 50.f : layout == 1 ? 150.f : 240.f), 152), ThemeA().R, ThemeA().G,
                         ThemeA().B));
      }
  }
}

TEST_F(AnalysisViews, PlaybackWithoutFilesShowsAOneSecondTimeline)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  View().page = 0;
  ASSERT_TRUE(Render());
  EXPECT_EQ(Find("00:00").size(), 6u);
  ASSERT_EQ(Find("00:01").size(), 1u);
  EXPECT_FLOAT_EQ(Find("00:01")[0].rect.R, 904.f);
  EXPECT_TRUE(Near(At(44.5f, 400), 232, 238, 243, 40));  // the playhead at the left edge

  LoadFiles();
  View().viewLayout[0] = 1;
  ASSERT_TRUE(Render());
  ASSERT_TRUE(Drawn("B · Version 1.wav"));
  EXPECT_FLOAT_EQ(Find("B · Version 1.wav")[0].rect.T, 452.f);
  EXPECT_TRUE(Drawn("A · Referenz.wav"));
  EXPECT_TRUE(Drawn("02:00"));  // the reference's 120 s
  // Layer: both waveforms in one band; the B chip under the A chip.
  View().viewLayout[0] = 2;
  ASSERT_TRUE(Render());
  EXPECT_FLOAT_EQ(Find("B · Version 1.wav")[0].rect.T, 290.f);

  // A loop shades its range in the A colour; one beyond the timeline draws nothing.
  Engine().loop = true;
  Engine().loopStart = 30.0;
  Engine().loopEnd = 60.0;
  ASSERT_TRUE(Render());
  const auto inside = At(44 + 860 * 45.f / 120.f, 230), outside = At(44 + 860 * 90.f / 120.f, 230);
  EXPECT_FALSE(Near(inside, outside[0], outside[1], outside[2], 2));
  Engine().loopStart = 200.0;
  Engine().loopEnd = 260.0;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Near(At(44 + 860 * 45.f / 120.f, 230), outside[0], outside[1], outside[2], 2));

  // A position past the timeline's end keeps the playhead on the panel's right edge.
  View().viewLayout[0] = 1;
  Engine().PostSeek(500.0);
  PlayBlock();
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Near(At(903.5f, 462), 232, 238, 243, 40));
  EXPECT_TRUE(Near(At(908, 462), 15, 25, 34));
}

TEST_F(AnalysisViews, SingleShowsOnlyTheSideBeingHeard)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  LoadFiles();
  FeedLiveAnalysis();
  ASSERT_TRUE(Engine().SelectSource(0, true));
  Engine().SelectSide(1);
  PlayBlock();
  ASSERT_EQ(plug->GetPlayer().PublishedSide(), 1);
  for (int32_t& layout : View().viewLayout) layout = 0;

  View().page = 0;
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("A · Referenz.wav"));
  ASSERT_TRUE(Drawn("B · Version 1.wav"));
  EXPECT_FLOAT_EQ(Find("B · Version 1.wav")[0].rect.T, 250.f);

  // The spectrum waits for B although A has data; the correlation page only while neither side has.
  plug->Analysis().sideB.Reset();
  View().page = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Wiedergabe starten, dann wird gemessen."));
  View().page = 4;
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));

  // Scopes: both side by side in Single and Dual, the side being heard alone in Layer.
  View().page = 3;
  View().stereoMode = 2;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(DrawnAt("MIX A", 224.f, 302.f));
  EXPECT_TRUE(DrawnAt("MIX B", 646.f, 302.f));
  View().viewLayout[3] = 2;
  ASSERT_TRUE(Render());
  EXPECT_FALSE(DrawnAt("MIX A", 224.f, 302.f));
  EXPECT_TRUE(DrawnAt("MIX B", 224.f, 302.f));
}

TEST_F(AnalysisViews, LoudnessTableAndHistory)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  // Nothing loaded: every cell is "--".
  EXPECT_EQ(CountLeftOf("--", 924), 10u);
  EXPECT_TRUE(Drawn("Short-Term, 90 s um die Position"));
  EXPECT_TRUE(Drawn("original"));

  LoadFiles();
  ASSERT_TRUE(Render());
  // The table's cells (the meters beside the page show loudness figures too).
  EXPECT_EQ(CountLeftOf("-14.0", 924), 2u);  // A integrated and short-term at 0 s
  EXPECT_EQ(CountLeftOf("-13.0", 924), 1u);  // momentary
  EXPECT_EQ(CountLeftOf("0.0", 924), 2u);    // a loudness range of 0 is a figure
  EXPECT_EQ(CountLeftOf("-2.0", 924), 1u);   // true peak
  EXPECT_EQ(CountLeftOf("-16.0", 924), 2u);
  // The window starts at 0 and labels every 15 s.
  EXPECT_TRUE(Drawn("01:30"));
  // A click on A's true peak asks for a seek (a region over the cell).
  size_t overPeak = 0;
  for (const HitRegion& h : View().hitRegions) overPeak += h.rect.Contains(850.f, 600.f) ? 1 : 0;
  EXPECT_EQ(overPeak, 1u);

  // Dual splits the history, each panel with its name and a 12-dB grid.
  View().viewLayout[5] = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(DrawnAt("MIX A", 914.f, 371.f));  // the A panel's corner
  EXPECT_TRUE(DrawnAt("MIX B", 914.f, 484.f));
  EXPECT_EQ(CountLeftOf("-18", 100), 2u);
  EXPECT_EQ(CountLeftOf("-12", 100), 0u);

  // Matching off: the selector is greyed and the values are as measured.
  Engine().matching = false;
  View().loudnessShowMatched = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Lautheitsabgleich ist aus"));
  EXPECT_TRUE(Drawn("original"));
  for (const auto& t : Find("Matched")) EXPECT_EQ(t.colour.R, 86);
}

TEST_F(AnalysisViews, QuietLiveInputShowsDashes)
{
  if (!OpenAs(false)) GTEST_SKIP() << "no offscreen GL";
  Engine().liveIntegratedLufs = -75.0;
  ASSERT_TRUE(Render());
  EXPECT_EQ(CountLeftOf("--", 924), 10u);
  Engine().liveIntegratedLufs = -23.04;
  ASSERT_TRUE(Render());
  ASSERT_TRUE(Drawn("-23.0"));
  EXPECT_FLOAT_EQ(Find("-23.0")[0].rect.L, 214.f);
  size_t overPeak = 0;
  for (const HitRegion& h : View().hitRegions) overPeak += h.rect.Contains(850.f, 600.f) ? 1 : 0;
  EXPECT_EQ(overPeak, 0u);
}

TEST_F(AnalysisViews, BandStatisticsInEveryStyle)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  LoadFiles();
  View().loudnessShowBands = 1;
  struct Case {
    int style;
    const char* footnote;
    bool axis;
  };
  const Case cases[] = {
      {0, "Balken: leise bis laute Stellen (10–90 %), Strich: Mittelwert", false},
      {1, "je Oktave · Fläche: leise bis laute Stellen (10–90 %), Linie: Mittelwert", true},
      {2, "je Oktave · Fläche/Balken: 10–90 %, Linie: Mittelwert", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    View().bandStyle = c.style;
    ASSERT_TRUE(Render());
    EXPECT_TRUE(Drawn(c.footnote));
    EXPECT_TRUE(Drawn("Liste: 3 Dateien"));
    EXPECT_TRUE(Drawn("Höhen"));
    EXPECT_TRUE(Drawn("250 Hz–2 kHz"));
    EXPECT_EQ(Drawn("1.0k"), c.axis);
  }
  EXPECT_TRUE(Drawn("Bass  A 9.0  B 9.0 LU"));
  View().bandStyle = 0;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("A 9.0 LU  B 9.0 LU  Δ -2.0"));
  // The live input leaves A out.
  ASSERT_TRUE(OpenAs(false));
  LoadFiles();
  View().loudnessShowBands = 1;
  View().bandStyle = 0;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("B 9.0 LU"));
}

TEST_F(AnalysisViews, SpectrumAndCorrelationFedByTheLiveAnalysis)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  View().page = 1;
  ASSERT_TRUE(Render());
  EXPECT_EQ(Find("Wiedergabe starten, dann wird gemessen.").size(), 1u);
  FeedLiveAnalysis();
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));
  // The 1 kHz peak of the mid spectrum: the curve reaches high at 1 kHz, the panel stays empty at 20 kHz's top.
  const float x1k = MainView::FrequencyToX(ig::IRECT(84, 270, 916, 606), 1000.0);
  bool curve = false;
  for (float y = 280; y < 400 && !curve; y += 1) curve = !Near(At(x1k, y), 15, 25, 34, 6) && !Near(At(x1k, y), 31, 45, 56, 6);
  EXPECT_TRUE(curve);
  View().viewLayout[1] = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(DrawnAt("MIX A", 906.f, 429.f));  // the A panel's corner
  EXPECT_TRUE(DrawnAt("MIX B", 906.f, 602.f));
  // Single with B heard but B unanalysed waits although A has data.
  plug->Analysis().sideB.Reset();
  View().viewLayout[1] = 0;
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));  // A is heard

  FeedLiveAnalysis();
  View().page = 4;
  View().correlationSelection = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("+1.00"));  // A in phase
  EXPECT_TRUE(Drawn("-1.00"));  // B polarity-inverted
  EXPECT_TRUE(Drawn("--"));     // bands without the tone
  View().correlationSelection = 0;
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));
}

// The whole road: the player plays a reference of a 1 kHz tone, the UI tick analyses what was played, the pages
// draw it.
TEST_F(AnalysisViews, PagesDrawWhatThePlayerPlayed)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  plug->UiTick();  // takes the reset's rate and variant
  auto file = MakeFile("Ton.wav", 10.0, -14.0);
  auto source = std::make_shared<PreparedSource>();
  for (size_t i = 0; i < 480000; ++i)
    source->left.push_back(float(0.3 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0)));
  source->right = source->left;
  file->source = source;
  Engine().referencePath = file->path;
  Engine().reference = file;
  ASSERT_TRUE(Engine().commands.PostSource(0, source));
  Engine().SetPlaying(true);
  View().page = 1;
  ASSERT_TRUE(Render());
  ASSERT_TRUE(Drawn("Wiedergabe starten, dann wird gemessen."));
  for (int i = 0; i < 24; ++i) PlayBlock(1024);
  plug->UiTick();
  ASSERT_TRUE(plug->Analysis().sideA.Analysed());
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));
  // The tone in both channels alike: A's bar in the "Mid" band reads fully correlated; B played nothing.
  View().page = 4;
  View().correlationSelection = 1;
  ASSERT_TRUE(Render());
  const float w = (916.f - 84.f) / 6.f;
  bool mid = false;
  for (const auto& t : Find("+1.00")) mid |= t.rect.MW() > 84.f + 3 * w && t.rect.MW() < 84.f + 3.5f * w;
  EXPECT_TRUE(mid);
  size_t bDashes = 0;
  for (const auto& t : Find("--"))
    bDashes += t.rect.R <= 916.f && std::fmod(t.rect.MW() - 84.f, w) > 0.5f * w ? 1 : 0;
  EXPECT_EQ(bDashes, 6u);
}

TEST_F(AnalysisViews, CorrelationHistoryMarksNegativeSections)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  View().page = 4;
  View().correlationSelection = 2;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Wiedergabe starten, dann wird gemessen."));
  EXPECT_TRUE(Drawn("Band: Full"));
  // Two seconds of anti-phase on A.
  CorrelationAnalyser& a = plug->Analysis();
  const size_t n = 96000;
  std::vector<float> l(n), r(n);
  std::vector<double> t(n);
  for (size_t i = 0; i < n; ++i) {
    l[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * 500.0 * double(i) / 48000.0));
    r[i] = -l[i];
    t[i] = 65.0 + double(i) / 48000.0;
  }
  a.sideA.Process(l.data(), r.data(), t.data(), n, a.settings);
  ASSERT_TRUE(Render());
  EXPECT_FALSE(Drawn("Wiedergabe starten, dann wird gemessen."));
  EXPECT_TRUE(Drawn("Negativ-Abschnitt anklicken: hinspringen"));
  bool chip = false;
  for (const auto& d : texts) chip |= d.text.rfind("1:0", 0) == 0 && d.rect.B > 570.f;
  EXPECT_TRUE(chip);
  EXPECT_TRUE(Drawn("jetzt"));
  EXPECT_TRUE(Drawn("-60 s"));
}

TEST_F(AnalysisViews, StereoAndDynamicsPages)
{
  if (!OpenAs(false)) GTEST_SKIP() << "no offscreen GL";
  View().page = 3;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Wartet auf Signal vom DAW-Eingang …"));
  EXPECT_TRUE(Drawn("gegenphasig"));
  FeedLiveAnalysis();
  View().stereoMode = 2;
  View().viewLayout[3] = 1;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Korr. +1.00"));
  EXPECT_TRUE(Drawn("Korr. -1.00"));
  View().stereoMode = 0;
  View().stereoDiff = 1;
  plug->Analysis().sideB.Reset();
  ASSERT_TRUE(Render());
  EXPECT_EQ(Find("Für die Differenz wird MIX B gebraucht.").size(), 2u);

  View().page = 2;
  plug->Analysis().sideA.Reset();
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Wartet auf Signal vom DAW-Eingang …"));
  EXPECT_EQ(CountLeftOf("--", 924), 4u);  // figures and detail lines after a reset
  EXPECT_TRUE(Drawn("Verlauf 60 s"));
  EXPECT_TRUE(Drawn("Messung live seit Reset · ganzes Spektrum"));
  FeedLiveAnalysis();
  View().psrGuideLineDb = 8.0;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Linie 8 dB"));
  EXPECT_FALSE(Drawn("Wartet auf Signal vom DAW-Eingang …"));
}

TEST_F(AnalysisViews, DualSplitsThePlotsOfEveryPageThatHasOne)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  // A point between the two Dual panels: the area's panel in Dual, inside the one plot otherwise.
  struct Case {
    int page;
    float x, y;
    int r, g, b;  // the plot there
  };
  const Case cases[] = {{1, 120, 441, 15, 25, 34},
                        {3, 120, 441, 15, 25, 34},
                        {4, 120, 441, 30, 29, 36},  // the lower half tinted for negative correlation
                        {5, 120, 380, 15, 25, 34}};
  for (const Case& c : cases)
    for (int layout = 0; layout < 3; ++layout) {
      SCOPED_TRACE(testing::Message() << "page " << c.page << " layout " << layout);
      View().page = c.page;
      View().viewLayout[size_t(c.page)] = layout;
      ASSERT_TRUE(Render());
      const auto p = At(c.x, c.y);
      if (layout == 1)
        EXPECT_TRUE(Near(p, 22, 34, 44)) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
      else
        EXPECT_TRUE(Near(p, c.r, c.g, c.b)) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

TEST_F(AnalysisViews, MetersStandBesideEveryPage)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page);
    View().page = page;
    ASSERT_TRUE(Render());
    EXPECT_EQ(Find("LUFS I").size(), 2u);
    EXPECT_TRUE(DrawnAt("MIX B", 1214.f, 250.f));
  }
}

// Clicks on the pages' buttons and selectors step what they set; a right press does nothing.
TEST_F(AnalysisViews, ButtonsAndSelectorsStepTheirSettings)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  LiveViewSettings& s = plug->Analysis().settings;
  MainView& v = View();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    int page;
    std::function<void()> before;
    float x, y;
    std::function<bool()> after;
  };
  const Case cases[] = {
      {"layout selector", 2, [&] { v.viewLayout[2] = 2; }, 150, 175, [&] { return v.viewLayout[2] == 1; }},
      {"smoothing off the list", 1, [&] { s.smoothing = 0.2; }, 412, 237,
       [&] { return s.smoothing == 1.0 / 24.0; }},
      {"smoothing wraps", 1, [&] { s.smoothing = 1.0; }, 412, 237, [&] { return s.smoothing == 1.0 / 24.0; }},
      {"decay", 1, [&] { s.decay = 20.0; }, 616, 237, [&] { return s.decay == 40.0; }},
      {"hold from infinity", 1, [&] { s.peakHold = inf; }, 820, 237, [&] { return s.peakHold == 0.0; }},
      {"spectrum signal", 1, [&] { v.spectrumSelection = 0; }, 200, 237, [&] { return v.spectrumSelection == 2; }},
      {"averaging", 4, [&] { s.averaging = 3.0; }, 495, 237, [&] { return s.averaging == 0.2; }},
      {"mono", 4, [&] { Engine().mono = false; }, 663, 237, [&] { return Engine().mono; }},
      {"marked band", 4, [&] { v.correlationSelection = 2, v.correlationBand = 5; }, 827, 237,
       [&] { return v.correlationBand == -1; }},
      {"marked band from full", 4, [&] { v.correlationSelection = 2, v.correlationBand = -1; }, 827, 237,
       [&] { return v.correlationBand == 0; }},
      {"no band button outside History", 4, [&] { v.correlationSelection = 0, v.correlationBand = 2; }, 827, 237,
       [&] { return v.correlationBand == 2; }},
      {"history length", 2, [&] { s.historyLength = 45.0; }, 125, 237, [&] { return s.historyLength == 30.0; }},
      {"history length wraps", 2, [&] { s.historyLength = 300.0; }, 125, 237,
       [&] { return s.historyLength == 30.0; }},
      {"measured band", 2, [&] { s.band = 5; }, 353, 237, [&] { return s.band == -1; }},
      {"guide line", 2, [&] { v.psrGuideLineDb = 12.0; }, 709, 237, [&] { return v.psrGuideLineDb == 0.0; }},
      {"guide line on", 2, [&] { v.psrGuideLineDb = 0.0; }, 709, 237, [&] { return v.psrGuideLineDb == 6.0; }},
      {"stereo averaging", 3, [&] { s.averaging = 0.5; }, 460, 237, [&] { return s.averaging == 1.0; }},
      {"stereo view", 3, [&] { v.stereoMode = 0; }, 330, 237, [&] { return v.stereoMode == 2; }},
      {"difference", 3, [&] { v.stereoMode = 1, v.stereoDiff = 0; }, 821, 237, [&] { return v.stereoDiff == 1; }},
      {"no difference button on the scope", 3, [&] { v.stereoMode = 2, v.stereoDiff = 0; }, 821, 237,
       [&] { return v.stereoDiff == 0; }},
      {"bands", 5, [&] { v.loudnessShowBands = 0; }, 859, 237, [&] { return v.loudnessShowBands == 1; }},
      {"band style", 5, [&] { v.loudnessShowBands = 1, v.bandStyle = 2; }, 470, 237,
       [&] { return v.bandStyle == 0; }},
      {"matched", 5, [&] { Engine().matching = true, v.loudnessShowMatched = 0; }, 330, 237,
       [&] { return v.loudnessShowMatched == 1; }},
      {"matched while matching is off", 5, [&] { Engine().matching = false, v.loudnessShowMatched = 0; }, 330, 237,
       [&] { return v.loudnessShowMatched == 0; }},
  };
  for (const Case& c : cases)
    for (bool right : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (right ? ", right press" : ""));
      c.before();
      v.page = c.page;
      ASSERT_TRUE(Render());
      const bool was = c.after();
      Click(c.x, c.y, ig::IMouseMod(!right, right));
      if (right)
        EXPECT_EQ(c.after(), was) << "a right press changed it";
      else
        EXPECT_TRUE(c.after());
    }
}

TEST_F(AnalysisViews, ResettingButtonsClearTheLiveRecords)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  LiveViewSettings& s = plug->Analysis().settings;
  struct Case {
    int page;
    float x, y;
  };
  // Hold on the spectrum page, the measured band and Reset on the dynamics page.
  for (const Case& c : {Case{1, 820, 237}, Case{2, 353, 237}, Case{2, 546, 237}}) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.x);
    FeedLiveAnalysis();
    View().page = c.page;
    ASSERT_TRUE(Render());
    ASSERT_TRUE(plug->Analysis().sideA.Analysed());
    Click(c.x, c.y);
    EXPECT_FALSE(plug->Analysis().sideA.Analysed());
    EXPECT_FALSE(plug->Analysis().sideB.Analysed());
  }
  EXPECT_EQ(s.band, 0);
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Messbereich: Sub"));
  EXPECT_TRUE(Drawn("Messung live seit Reset · nur Sub"));
  EXPECT_EQ(CountLeftOf("--", 924), 4u);  // both figures and detail lines after the reset

  // Hold in the stereo page starts again from nothing either way.
  View().page = 3;
  View().stereoHoldCurves[0].fill(0.7f);
  ASSERT_TRUE(Render());
  Click(641, 237);
  EXPECT_EQ(View().stereoHold, 1);
  EXPECT_TRUE(std::isnan(View().stereoHoldCurves[0][10]));
}

TEST_F(AnalysisViews, ClicksSeekThePlayer)
{
  if (!OpenAs(true)) GTEST_SKIP() << "no offscreen GL";
  LoadFiles();
  const double rate = Engine().sampleRate;
  // A's true peak at 3.5 s: the player goes to a second before it.
  ASSERT_TRUE(Render());
  Click(850, 600);
  PlayBlock();
  EXPECT_EQ(plug->GetPlayer().PublishedTimeline(), int64_t(2.5 * rate));

  // A negative section's chip: half a second before its start.
  View().page = 4;
  View().correlationSelection = 2;
  CorrelationAnalyser& a = plug->Analysis();
  const size_t n = 96000;
  std::vector<float> l(n), r(n);
  std::vector<double> t(n);
  for (size_t i = 0; i < n; ++i) {
    l[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * 500.0 * double(i) / 48000.0));
    r[i] = -l[i];
    t[i] = 40.0 + double(i) / 48000.0;
  }
  a.sideA.Process(l.data(), r.data(), t.data(), n, a.settings);
  ASSERT_TRUE(Render());
  std::vector<NegativeSection> sections;
  FindNegativeSections(a.sideA.History(), sections);
  ASSERT_EQ(sections.size(), 1u);
  const auto chip = Find(FormatClockShort(sections[0].start));
  ASSERT_EQ(chip.size(), 1u);
  Click(chip[0].rect.MW(), chip[0].rect.MH());
  PlayBlock();
  EXPECT_EQ(plug->GetPlayer().PublishedTimeline(), Engine().SecondsToSamples(sections[0].start - 0.5));
}

TEST_F(AnalysisViews, StatusCountsTheFilesBeingAnalysed)
{
  // A worker held at its first file: the reference is being prepared and the versions wait behind it.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto held = [gate](const std::filesystem::path&, double,
                     const CancelCheck&) -> std::shared_ptr<const PreparedFile> {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return nullptr;
  };
  plug = std::make_unique<KVDuovex>(iplug::InstanceInfo{}, held);
  plug->SetHostBridge(&app);
  plug->OnReset();
  std::string error;
  editor = iplug::window::OffscreenEditor::Open(*plug, error);
  if (!editor) GTEST_SKIP() << "no offscreen GL";
  editor->Graphics().SetTextObserver([this](const ig::IText& style, const char* text, const ig::IRECT& rect) {
    texts.push_back({text, rect, style.mFGColor, style.mFont});
  });
  // Opened however the test ends, so the worker can finish and the plug-in can go.
  struct Release {
    std::shared_ptr<Gate> gate;
    ~Release()
    {
      {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
      }
      gate->opened.notify_all();
    }
  } release{gate};

  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Bereit"));
  Engine().SetReference(folder.Path() + "/Referenz.wav");
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Analyse: 1 Datei"));
  for (const char* name : {"/Version 1.wav", "/Version 2.wav"}) {
    std::ofstream(folder.Path() + name) << "RIFF";
    ASSERT_TRUE(Engine().AddFile(folder.Path() + name));
  }
  ASSERT_TRUE(Render());
  EXPECT_TRUE(Drawn("Analyse: 3 Dateien"));
  EXPECT_TRUE(Near(At(1250, 910), 86, 99, 110, 6));  // the grey dot
}

}  // namespace
}  // namespace kelvara::ui
