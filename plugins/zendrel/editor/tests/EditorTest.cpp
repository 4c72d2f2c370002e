// The editor's texts and number rules, and offscreen frames probed pixel by pixel.
#include <cfloat>
#include <functional>

#include "EditorDrawing.h"
#include "EditorFixture.h"
#include "EditorText.h"
#include "TrackTable.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/DrawingHelpers.h"

namespace zendrel::test {
namespace {

TEST(ZendrelEditorTexts, AlignButtonFollowsTheSession)
{
  struct Case {
    const char* name;
    bool learning;
    float heard;
    std::string focus;
    std::string label, sub;
    bool amber;
  };
  // The third row shows that the step from LISTENING to ALIGN NOW uses the heard time itself and
  // not its rounded text: 9.6 already prints as 10 but is still listening.
  const Case cases[] = {
      {"idle", false, 0.0f, "", "ALIGN", "ALL TRACKS", false},
      {"idle with a focus", false, 0.0f, "DRUMS", "ALIGN", "DRUMS ONLY", false},
      {"9.6 s of 10", true, 9.6f, "", "LISTENING", "10 / 10 S  \u00B7  3 TRACKS", true},
      {"10 s heard", true, 10.0f, "", "ALIGN NOW", "10 S  \u00B7  STOP OR CLICK", false},
  };
  for (const Case& c : cases) {
    EditorSnapshot s;
    s.learning = c.learning;
    s.heard = c.heard;
    // The same count goes into each row, yet only the listening text mentions it.
    s.participants = 3;
    s.focusedGroupLabel = c.focus;
    const AlignButtonTexts t = MakeAlignButtonTexts(s);
    EXPECT_EQ(t.label, c.label) << c.name;
    EXPECT_EQ(t.sub, c.sub) << c.name;
    EXPECT_EQ(t.amber, c.amber) << c.name;
    EXPECT_EQ(t.size, c.learning ? 15.0f : 19.0f) << c.name;
  }

  // With groups present, the second line after ten seconds counts the green ones and no longer
  // tells the user to stop or click.
  EditorSnapshot s;
  s.learning = true;
  s.heard = 12.0f;
  TrackGroup green, red, other;
  green.quality = 2;
  red.quality = 0;
  other.quality = 2;
  // This takes the group out of both numbers. If it counted, the text would read 2 / 3 although
  // its quality is green.
  other.notOther = false;
  s.groups = {green, red, other};
  EXPECT_EQ(MakeAlignButtonTexts(s).sub, "12 S  \u00B7  1 / 2 GREEN");
}

// 48 samples at 48 kHz are 1 ms, in which sound travels about 34 cm. Switching the unit swaps the
// main value with the first part of the second line; the distance stays where it is.
TEST(ZendrelEditorTexts, ThisTrackDelayInBothUnits)
{
  EditorSnapshot s;
  s.ownStatus.state = 1;
  s.ownStatus.delaySamples = 48.0f;
  s.sampleRate = 48000.0;
  s.showSamples = true;
  DelayTexts t = MakeDelayTexts(s);
  EXPECT_EQ(t.value, "48.0");
  EXPECT_EQ(t.unit, "SMP DELAY");
  EXPECT_EQ(t.second, "1.00 MS  \u00B7  34 CM");
  s.showSamples = false;
  t = MakeDelayTexts(s);
  EXPECT_EQ(t.value, "1.00");
  EXPECT_EQ(t.unit, "MS DELAY");
  EXPECT_EQ(t.second, "48.0 SMP  \u00B7  34 CM");
}

TEST(ZendrelEditorTexts, DelaysAndBoundedNumbers)
{
  struct Case {
    double samples;
    bool showSamples, isSigned;
    const char* text;
  };
  const Case cases[] = {
      {-12.34, true, true, "-12.3"}, {-12.34, false, true, "-0.26"}, {12.34, true, true, "+12.3"},
      {12.34, false, true, "+0.26"}, {0.0, true, false, "0.0"},      {0.0, false, false, "0.00"},
  };
  // Samples get one decimal and milliseconds two: -12.34 samples at 48 kHz are -0.257 ms, shown as
  // -0.26. A plus sign appears only when a signed text is asked for.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDelay(c.samples, 48000.0, c.showSamples, c.isSigned), c.text) << c.samples << c.showSamples;

  // A restored state or another instance's status can carry any finite float: the text stays within its buffer.
  EXPECT_EQ(FormatDelay(FLT_MAX, 48000.0, true, true).size(), 31u);
  // FLT_MAX has 39 digits before the point; with the 17 characters after them the text is 56 long
  // and fits. The sample text above does not fit and is cut to 31.
  EXPECT_LE(FormatBounded(64, "%.0f S HEARD TOGETHER", double(FLT_MAX)).size(), 63u);
  EXPECT_EQ(FormatBounded(4, "%s", "a\u00D8b"), "a\u00D8");  // never cuts a character in two
  // The second character takes two bytes in UTF-8. A buffer of 3 has room for two bytes and the
  // terminator, which would split it, so the whole character is dropped.
  EXPECT_EQ(FormatBounded(3, "%s", "a\u00D8b"), "a");
}

TEST(ZendrelEditorTexts, TableGeometry)
{
  EXPECT_FLOAT_EQ(GroupBlockHeight(6), 148.0f);
  // The content is 2 units plus the blocks of its groups, here ten groups of six tracks.
  EXPECT_FLOAT_EQ(2.0f + 10.0f * GroupBlockHeight(6), 1482.0f);
  // The thumb is to the view as the view is to the content: 404 * 404 / 1482 is 110.13.
  EXPECT_NEAR(ThumbHeight(1482.0f), 110.13f, 0.01f);
  // The same proportion would give about 8 units here, so the lower limit of 24 applies.
  EXPECT_FLOAT_EQ(ThumbHeight(20000.0f), 24.0f);
  EXPECT_FLOAT_EQ(FontScale("Michroma"), 1.422f);
  EXPECT_FLOAT_EQ(FontScale("Rajdhani"), 1.276f);
  EXPECT_FLOAT_EQ(FontScale("Saira"), 1.59f);
}

// One drawer on a bare editor of 720 x 580 units at scale 1, with the editor's fonts.
class ZendrelDrawer : public ::testing::Test {
protected:
  class ProbeControl : public iplug::igraphics::IControl {
  public:
    // In the initialiser the inner name is the parameter and the outer one the member, so the
    // function is moved into the control.
    ProbeControl(std::function<void(NVGcontext*)> draw) : IControl({0, 0, 720, 580}), draw(std::move(draw)) {}
    void Draw(iplug::igraphics::IGraphics& g) override { draw(g.GetDrawContext()); }
    std::function<void(NVGcontext*)> draw;
  };

  // Builds a new graphics context and editor for each call and keeps the editor in the member, so
  // that pixels can be read after the return. The callbacks are copied, but the tests' lambdas
  // capture their locals by reference, so a frame may be drawn only while those locals are alive.
  bool Render(std::function<void(NVGcontext*)> draw)
  {
    // The final 0 keeps a font directory that is already set in the environment.
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    auto graphics = std::make_unique<iplug::igraphics::IGraphics>(nullptr, 720, 580, 30, 1.0f);
    graphics->SetLayoutFunc([draw](iplug::igraphics::IGraphics* g) {
      g->LoadFont("Michroma", "Michroma-Regular.ttf");
      g->LoadFont("Saira", "Saira-Medium.ttf");
      g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
      g->AttachControl(new ProbeControl([draw](NVGcontext* vg) {
        // A black ground makes the probes reproducible: a spot the drawer leaves alone reads as
        // black.
        kelvara::ui::FillRect(vg, 0, 0, 720, 580, kelvara::ui::NvgRgba(0, 0, 0));
        draw(vg);
      }));
    });
    std::string error;
    editor = iplug::window::OffscreenEditor::Open(std::move(graphics), error);
    if (!editor) return false;
    return editor->Render();
  }
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

TEST_F(ZendrelDrawer, QualityLampLightsOneLampInItsPlace)
{
  struct Case {
    int active;
    bool vertical;
    int litX, litY;  // -1: none lit
    int r, g, b;
  };
  // Vertical: green on top, red at the bottom; horizontal: red on the left.
  const Case cases[] = {
      {1, true, 100, 100, 236, 196, 64}, {2, true, 100, 79, 80, 220, 120},  {0, true, 100, 121, 255, 110, 90},
      {0, false, 79, 100, 255, 110, 90}, {2, false, 121, 100, 80, 220, 120}, {-1, true, -1, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    if (!Render([&](NVGcontext* vg) { DrawQualityLamp(vg, 100, 100, 8, c.vertical, c.active); }))
      GTEST_SKIP() << "no offscreen GL";
    // Written for the vertical lamp, 21 units either side of the centre; the horizontal one swaps
    // x and y. With active at -1 no position matches the lit one, so all three must be dim.
    const int lampPositions[3][2] = {{100, 79}, {100, 100}, {100, 121}};
    for (const auto& p : lampPositions) {
      const int x = c.vertical ? p[0] : p[1], y = c.vertical ? p[1] : p[0];
      const auto px = editor->PixelAt(x, y);
      if (x == c.litX && y == c.litY)
        EXPECT_TRUE(Near(px, c.r, c.g, c.b)) << "lit lamp " << c.active << " at " << x << "," << y;
      else
        EXPECT_LT(Luma(px), 60) << "dim lamp " << c.active << " at " << x << "," << y;
    }
  }
}

TEST_F(ZendrelDrawer, EmptyTableSaysSoAndHasNoSwitches)
{
  // The drawer fills these in while it draws, so they can be checked only after Render.
  EditorRegions regions;
  EditorSnapshot s;
  if (!Render([&](NVGcontext* vg) { DrawTrackTable(vg, s, 0, EditorHit{}, regions); }))
    GTEST_SKIP() << "no offscreen GL";
  // Text edges are blended with the ground, so pixels near the text colour are counted over the
  // area of the message instead of probing one point.
  int faint = 0;
  for (int y = 156; y < 172; ++y)
    for (int x = 420; x < 524; ++x) faint += Near(editor->PixelAt(x, y), 88, 91, 97, 6) ? 1 : 0;
  EXPECT_GT(faint, 20) << "NO TRACKS YET";
  EXPECT_TRUE(regions.switches.empty());
  EXPECT_TRUE(regions.groups.empty());
  // Just the fixed 2 units, since no group block is added.
  EXPECT_FLOAT_EQ(regions.contentHeight, 2.0f);
  EXPECT_GT(regions.unitSwitch.w, 20.0f);
}

TEST_F(ZendrelDrawer, GroupSwitchKnobShowsOnOffAndMixed)
{
  struct Case {
    const char* name;
    bool on, mixed;
    int knobX;
  };
  const Case cases[] = {{"all on", true, false, 106}, {"one off", true, true, 100}, {"all off", false, false, 94}};
  for (const Case& c : cases) {
    if (!Render([&](NVGcontext* vg) { DrawCellSwitch(vg, 100, 100, c.on, false, c.mixed); }))
      GTEST_SKIP() << "no offscreen GL";
    // All three possible knob positions are probed, so a knob drawn in two places or in the wrong
    // one fails. Mixed sits in the middle but keeps the colour of the on state.
    for (int x : {94, 100, 106}) {
      const auto p = editor->PixelAt(x, 100);
      const bool knob = c.on ? Near(p, 62, 232, 242, 20) : Near(p, 130, 133, 138, 10);
      EXPECT_EQ(knob, x == c.knobX) << c.name << " at x " << x;
    }
  }
}

TEST_F(ZendrelDrawer, TrimKnobPointer)
{
  struct Case {
    float position;
    bool arc;
  };
  for (const Case c : {Case{0.5f, true}, Case{0.0f, false}}) {
    if (!Render([&](NVGcontext* vg) { DrawTrimKnob(vg, 78, 434, 32, c.position, "2.50", "MS", "TRIM", false); }))
      GTEST_SKIP() << "no offscreen GL";
    // 2.5 ms of 5 points straight up: the pointer's accent centre at (78, 402).
    const auto top = editor->PixelAt(78, 402);
    // The same probe serves both cases: at 0 the pointer has turned away, so this spot must not
    // have the accent colour.
    EXPECT_EQ(Near(top, 62, 232, 242, 12), c.arc) << c.position;
    // The value arc runs from the lower left; at 0 nothing of it is drawn beyond the pointer.
    const auto left = editor->PixelAt(46, 434);
    EXPECT_EQ(Near(left, 62, 232, 242, 12), c.arc) << c.position;
  }
}

TEST_F(ZendrelDrawer, HeaderFollowsTheHostColour)
{
  struct Case {
    const char* name;
    uint32_t colour;
    bool darkTitle;
  };
  // Zero means that the host gave no colour. The two set colours carry a non-zero byte above their
  // RGB part.
  const Case cases[] = {
      {"no colour", 0u, false},
      {"white", 0x01FFFFFFu, true},
      {"blue", 0x010000FFu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSnapshot s;
    s.hostColour = c.colour;
    s.versionText = "V1.0.3";
    if (!Render([&](NVGcontext* vg) { DrawFrame(vg, s); })) GTEST_SKIP() << "no offscreen GL";
    if (c.colour == 0) {
      EXPECT_TRUE(Near(editor->PixelAt(300, 58), 22, 23, 26, 3)) << "etched line";
    } else {
      EXPECT_TRUE(Near(editor->PixelAt(600, 58), (c.colour >> 16) & 0xFF, (c.colour >> 8) & 0xFF, c.colour & 0xFF, 3))
          << "full-colour rule";
      // Index 2 is the blue channel, which is high in both white and blue, so one check serves
      // both rows.
      EXPECT_GT(editor->PixelAt(600, 20)[2], 150) << "band";
    }
    // Counts title pixels at both extremes. White needs a dark title, while pure blue has a low
    // luma and keeps the bright one.
    int dark = 0, bright = 0;
    for (int y = 24; y < 44; ++y)
      for (int x = 24; x < 144; ++x) {
        const int l = Luma(editor->PixelAt(x, y));
        dark += l < 60 ? 1 : 0;
        bright += l > 220 ? 1 : 0;
      }
    EXPECT_GT(c.darkTitle ? dark : bright, 30) << "title \"KV Zendrel\"";
  }
}

TEST_F(ZendrelDrawer, GroupPillOnlyForAGroupedTrack)
{
  EditorSnapshot s;
  s.versionText = "V1.0.3";
  TrackGroup drums;
  drums.label = "DRUMS";
  drums.order = 1;  // blue
  TrackEntry own;
  own.isOwn = true;
  own.name = "Snare Top";
  drums.members = {own};
  s.groups = {drums};
  // Only the track's own name differs between the passes. The group and its colour stay set in
  // both, so the pill must depend on the name and not on the colour alone.
  for (bool listed : {false, true}) {
    s.ownName = listed ? "Snare Top" : "";
    s.ownGroupColour = 1;
    if (!Render([&](NVGcontext* vg) { DrawFrame(vg, s); })) GTEST_SKIP() << "no offscreen GL";
    int blue = 0;
    for (int y = 22; y < 48; ++y)
      for (int x = 560; x < 694; ++x) blue += Near(editor->PixelAt(x, y), 74, 128, 255, 10) ? 1 : 0;
    if (listed)
      EXPECT_GT(blue, 40) << "pill with its dot and label in the group colour";
    else
      EXPECT_EQ(blue, 0) << "no pill";
  }
}

// Opens the editor without drawing, so the tests can look at its state before the first frame.
class ZendrelEditor : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::string error;
    if (!inst.Open(error)) GTEST_SKIP() << "no offscreen GL: " << error;
  }
  EditorInstance inst{"Snare Top"};
};

TEST_F(ZendrelEditor, OpensAtTheStoredScaleWithOneControlAndTheResizer)
{
  EXPECT_FLOAT_EQ(inst.G().GetDrawScale(), 1.3f);
  // Width and height stay in unscaled units; the scale of 1.3 is kept apart from them.
  EXPECT_EQ(inst.G().Width(), 720);
  EXPECT_EQ(inst.G().Height(), 580);
  EXPECT_EQ(inst.G().NControls(), 1);
  EXPECT_NE(inst.G().GetCornerResizer(), nullptr);
  EXPECT_EQ(inst.G().FPS(), 30);
}

TEST_F(ZendrelEditor, DrawsAgainOnlyWhenWhatItShowsChanged)
{
  ASSERT_TRUE(inst.editor->Render());
  inst.plug.OnIdle();
  EXPECT_FALSE(inst.G().IsDirty()) << "an idle tick that changed nothing";

  // Declared outside the table because the lambda stores the new instance here: it stays joined
  // for the remaining rows and does not leave again halfway through.
  std::unique_ptr<EditorInstance> other;
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the hub's delay unit", [&] { inst.plug.Client().hub->delaysInSamples.store(true); }},
      {"a parameter moved by the host", [&] { inst.plug.SetParameterValue(Zendrel::kPolarityFlip, 1.0); }},
      {"another instance joining the table", [&] { other = std::make_unique<EditorInstance>("Kick In"); }},
      {"the hover", [&] { inst.Control().OnMouseOver(182, 430, {}); }},
      {"a rescale", [&] { inst.G().Resize(720, 580, 1.5f); }},
  };
  // The rows run one after another on the same editor, each starting from the quiet state that the
  // previous one ended in. The idle tick after a change must leave the editor dirty, and the frame
  // must clear that.
  for (const Case& c : cases) {
    c.change();
    inst.plug.OnIdle();
    EXPECT_TRUE(inst.G().IsDirty()) << c.name;
    EXPECT_TRUE(inst.editor->Render()) << c.name;
    inst.plug.OnIdle();
    EXPECT_FALSE(inst.G().IsDirty()) << "drawn once, then quiet again: " << c.name;
  }
  // The first row changed the unit in the shared hub, so it is set back for later tests.
  inst.plug.Client().hub->delaysInSamples.store(false);
}

}  // namespace
}  // namespace zendrel::test
