// The editor's frame on the real plug-in, rendered offscreen: hit regions, overlays and the mouse, wheel, key, menu,
// text-entry and dialog handling, driven by synthetic events.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <chrono>

#include "EditorFixture.h"
#include "Settings.h"
#include "platform/FileDialog.h"

namespace kelvara::ui {
namespace {

namespace fs = std::filesystem;
using duovex_test::EditorFixture;
using duovex_test::TestBridge;

// The flags are positional: left, right, Shift, Ctrl, Alt. A right press has the left flag off;
// the modifier variants are all left presses.
const ig::IMouseMod kLeft(true);
const ig::IMouseMod kRight(false, true);
const ig::IMouseMod kShift(true, false, true);
const ig::IMouseMod kCtrl(true, false, false, true);
const ig::IMouseMod kAlt(true, false, false, false, true);

// Paints what a page would put over the frame (a timeline, a band strip), after the view has rebuilt its regions.
class ExtraPainter : public ig::IControl {
public:
  // The painter is kept and run on later frames, so whatever it captures by reference has to live
  // as long as frames are drawn.
  ExtraPainter(const ig::IRECT& r, std::function<void(ig::IGraphics&)> paint) : ig::IControl(r), mPaint(std::move(paint)) {}
  void Draw(ig::IGraphics& g) override { mPaint(g); }

private:
  std::function<void(ig::IGraphics&)> mPaint;
};

// A file that cannot be opened yields an empty string, so a search in it fails its expectation
// instead of stopping the test.
std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A short 16-bit stereo WAV file of a quiet square wave.
void WriteWav(const fs::path& path, int frames = 4800)
{
  // The numbers are written in the machine's own byte order, which matches the little-endian WAV
  // format on a little-endian machine.
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for the
  // data header make 36, plus 4 bytes a frame. The default 4800 frames give 19236.
  u32(36 + uint32_t(frames) * 4);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(48000);
  u32(48000 * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(uint32_t(frames) * 4);
  for (int i = 0; i < frames; ++i) {
    // The sign changes after 50 frames, so a full period is 100 frames, 480 Hz at this rate. Both
    // channels get the same value.
    const int16_t v = (i / 50) % 2 ? 3000 : -3000;
    out.write(reinterpret_cast<const char*>(&v), 2);
    out.write(reinterpret_cast<const char*>(&v), 2);
  }
}

// Puts rows straight into the engine rather than waiting for its worker, so the state of the list
// is known when a frame is drawn. Most tests follow one pattern: change the state, render so that
// the hit regions match it, send the event, then run a block if the player has to take a command.
class FrameTest : public EditorFixture {
protected:
  // A version row as the engine keeps it once the worker has answered (prepared is false for rows still waiting
  // or failed).
  size_t AddRow(const std::string& name, int status, bool prepared = true, double seconds = 10.0)
  {
    // The engine keeps rows, slots and rowErrors as parallel vectors under one index. This adds an
    // entry to all three, with a null slot for a row that has no prepared file; a test that
    // shortens or clears the list must treat all three alike.
    CompareEngine& e = Engine();
    SourceRow row;
    row.path = fs::path(folder.Path()) / name;
    row.status = status;
    e.rows.push_back(row);
    std::shared_ptr<const PreparedFile> slot;
    if (prepared) {
      auto file = std::make_shared<PreparedFile>();
      file->path = row.path;
      auto source = std::make_shared<PreparedSource>();
      // Ten seconds are 480000 samples a channel. The file shares ownership of its source, and the
      // slot shares ownership of the file.
      source->left.assign(size_t(seconds * 48000.0), 0.1f);
      source->right = source->left;
      file->source = source;
      file->overviewMin.assign(200, -0.5f);
      file->overviewMax.assign(200, 0.5f);
      slot = file;
    }
    e.slots.push_back(slot);
    e.rowErrors.emplace_back();
    return e.rows.size() - 1;
  }

  void Paint(std::function<void(ig::IGraphics&)> paint)
  {
    // The control is attached after the view and therefore drawn after it. The view has by then
    // rebuilt its regions, so those the painter adds last until the next frame. The graphics
    // object takes ownership of the control.
    editor->Graphics().AttachControl(new ExtraPainter(View().GetRECT(), std::move(paint)));
  }

  // The program at 48 kHz (side A a reference file), or a plug-in format.
  bool OpenAs(TestBridge& bridge)
  {
    // Open hands the rate to the plug-in before OnReset, so it has to be set first.
    rate = 48000.0;
    if (!Open(&bridge)) return false;
    plug->UiTick();  // takes the rate
    return true;
  }

  double PublishedSeconds(bool sideB) const
  {
    // Positions are published in samples, and the division assumes the 48 kHz that OpenAs sets.
    // The list side has a position of its own beside the timeline.
    const Player& p = plug->GetPlayer();
    return double(sideB ? p.PublishedBPosition() : p.PublishedTimeline()) / 48000.0;
  }

  // The bridges outlive the plug-in whatever ends a test.
  TestBridge& Bridge(const std::string& format)
  {
    // A bridge local to a test would be gone as soon as a failed ASSERT returned, while the
    // plug-in lives until TearDown. As members of the fixture they are still there when TearDown
    // frees it.
    return format == "APP" ? app : format == "CLAP" ? clap : vst3;
  }
  TestBridge app{"APP", true};
  TestBridge vst3{"VST3"};
  TestBridge clap{"CLAP"};
};

TEST_F(EditorFixture, HitRegionsLastDrawnFirstHalfOpenAndZeroNeverHit)
{
  if (!Open()) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  // Opening has already drawn a frame and filled the regions. They are cleared so that a hit can
  // come from the four below alone, and no frame may be drawn before the presses, since it would
  // rebuild them.
  v.hitRegions.clear();
  std::vector<int> hits;
  v.AddHitRegion(ig::IRECT(), [&](float, float, const ig::IMouseMod&) { hits.push_back(0); });
  v.AddHitRegion(ig::IRECT(10, 10, 50, 50), [&](float, float, const ig::IMouseMod&) { hits.push_back(1); });
  v.AddHitRegion(ig::IRECT(30, 30, 70, 70), [&](float, float, const ig::IMouseMod&) { hits.push_back(2); });
  BindAction(v, ig::IRECT(100, 100, 120, 120), [&] { hits.push_back(3); });
  struct Case {
    float x, y;
    bool right;
    int hit;  // -1: none
  };
  // (40, 40) lies in regions 1 and 2 and goes to 2, the later one. 69.9 is still inside region 2
  // while 70 is not, as right and bottom edges do not belong to a region. (0, 0) would hit the
  // zero rectangle if empty regions counted. The action bound to region 3 ignores a right press.
  const Case cases[] = {
      {0, 0, false, -1},    {20, 20, false, 1},  {40, 40, false, 2},  {69.9f, 69.9f, false, 2},
      {70, 40, false, -1},  {40, 70, false, -1}, {50, 20, false, -1}, {110, 110, false, 3},
      {110, 110, true, -1}, {120, 110, false, -1},
  };
  for (const Case& c : cases) {
    hits.clear();
    v.OnMouseDown(c.x, c.y, ig::IMouseMod(!c.right, c.right));
    if (c.hit < 0)
      EXPECT_TRUE(hits.empty()) << c.x << "," << c.y;
    else
      EXPECT_EQ(hits, std::vector<int>{c.hit}) << c.x << "," << c.y;
  }
}

TEST_F(FrameTest, APressOutsideAnOverlayOnlyClosesIt)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  AddRow("Mix 1.wav", 2);
  Click(1184, 39);  // settings icon
  ASSERT_TRUE(v.settingsOpen);
  // The card's regions come into being when it is drawn, so a frame has to lie between opening it
  // and pressing on it.
  Render();
  // Without the overlay this press would select page 1, so the unchanged page shows that it was
  // used up by closing the card.
  Click(306, 100);  // the Spectrum tab, outside the card
  EXPECT_FALSE(v.settingsOpen);
  EXPECT_EQ(v.page, 5) << "the closing press does nothing else";

  Click(1184, 39);
  Render();
  // Swatches are 76 units apart and this is the third, index 2. The change of theme proves the
  // press reached the card, and the card stays open.
  Click(742 + 76 * 2 + 33, 440);  // a theme swatch inside the card
  EXPECT_TRUE(v.settingsOpen);
  EXPECT_EQ(CurrentThemeIndex(), 2);

  v.settingsOpen = 0;
  Render();
  // Row 0 begins at y 214 and its fader lies 60 below that; further rows follow at a pitch of 83.
  Click(1535, 214 + 60);  // the row's trim fader opens its popover
  ASSERT_EQ(v.trimPopoverRow, 0);
  Render();
  EXPECT_TRUE(Drawn("PEGEL DIESER DATEI"));
  Click(306, 100);
  EXPECT_EQ(v.trimPopoverRow, -1);
  EXPECT_EQ(v.page, 5);
  Render();
  EXPECT_FALSE(Drawn("PEGEL DIESER DATEI"));
}

TEST_F(FrameTest, RightPressesOnlyActWhereTheyMeanSomething)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  // -1 marks an unset cue, so cue 0 is set and the other three are not.
  e.cues = {3.0, -1.0, -1.0, -1.0};
  e.SetTrim(false, 4.0);
  v.page = 0;  // the meters with the TRIM faders
  Render();
  v.OnMouseDown(306, 100, kRight);  // page tab
  EXPECT_EQ(v.page, 0);
  v.OnMouseDown(150, 860, kRight);  // A/B block
  // Side changes reach the player as commands, taken in the next audio block. Without this block
  // the side would read 0 even if the press had switched it.
  Block();
  EXPECT_EQ(plug->GetPlayer().PublishedSide(), 0);
  v.OnMouseDown(1184, 39, kRight);  // settings icon
  EXPECT_FALSE(v.settingsOpen);
  v.OnMouseDown(1026 + 51, 876, kRight);  // an unset cue stays unset
  EXPECT_EQ(e.cues[1], -1.0);
  v.OnMouseDown(1026, 876, kRight);  // a set cue is cleared
  EXPECT_EQ(e.cues[0], -1.0);
  v.OnMouseDown(1057, 300, kRight);  // TRIM track: reset, no drag
  EXPECT_EQ(e.trimA, 0.0);
  EXPECT_EQ(v.drag.mode, kDragNone);
  // Bank tiles are 48.8 units wide from x 1324, so one and a half widths is the middle of the
  // second tile, index 1. An active bank of -1 means none is selected.
  v.OnMouseDown(1324 + 48.8f * 1.5f, 100, kRight);  // bank B's tile opens its menu and selects nothing
  ASSERT_TRUE(v.menu);
  EXPECT_STREQ(v.menu->GetItemText(0), "Umbenennen \u2026");
  EXPECT_EQ(v.bankMenuIndex, 1);
  EXPECT_EQ(plug->Presets().ActiveBank(), -1);
}

TEST_F(FrameTest, TrimFaderDragWheelDoubleClickAndTypedValues)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  v.page = 0;
  Render();
  ASSERT_FLOAT_EQ(v.trimRects[0].L, 1044.f);

  struct Drag {
    const char* trace;
    ig::IMouseMod mod;
    float dy;
    double trim;
  };
  // 64 units for 6 dB is about 10.7 units a decibel. Dragging down by 400 would reach -37.5 dB and
  // is held at -12. The press itself is a plain left one; Shift matters in the drag event.
  for (const Drag& d : {Drag{"64 units up is 6 dB", kLeft, -64, 6.0}, Drag{"Shift is ten times finer", kShift, -64, 0.6},
                        Drag{"down to the clamp", kLeft, 400, -12.0}}) {
    SCOPED_TRACE(d.trace);
    e.SetTrim(false, 0.0);
    Render();
    v.OnMouseDown(1057, 392, kLeft);
    v.OnMouseDrag(1057, 392 + d.dy, 0, d.dy, d.mod);
    v.OnMouseUp(1057, 392 + d.dy, kLeft);
    EXPECT_NEAR(e.trimA, d.trim, 1e-9);
    EXPECT_EQ(v.drag.mode, kDragNone);
  }

  // Ctrl resets without a drag.
  e.SetTrim(false, 3.0);
  Render();
  v.OnMouseDown(1057, 300, kCtrl);
  EXPECT_EQ(e.trimA, 0.0);
  EXPECT_EQ(v.drag.mode, kDragNone);

  // One wheel step is 0.1 dB whatever the delta; the enlargement is only for double clicks.
  struct Wheel {
    float x, y, delta;
    double trimA, trimB;
  };
  e.SetTrim(false, 0.0);
  e.SetTrim(true, 0.0);
  // Deltas of 3 and 0.01 both move by 0.1, as the sign alone counts. At x 1197 the step goes to
  // side B. The last row is 3 units left of the track, which begins at 1044, and changes nothing.
  for (const Wheel& w : {Wheel{1057, 300, 3.f, 0.1, 0.0}, Wheel{1057, 300, 0.01f, 0.2, 0.0},
                         Wheel{1197, 300, -5.f, 0.2, -0.1}, Wheel{1041, 300, 1.f, 0.2, -0.1}}) {
    v.OnMouseWheel(w.x, w.y, kLeft, w.delta);
    EXPECT_NEAR(e.trimA, w.trimA, 1e-9) << w.x << " " << w.delta;
    EXPECT_NEAR(e.trimB, w.trimB, 1e-9) << w.x << " " << w.delta;
  }

  // Double click within 4 units around the track or on the value resets, and nothing else.
  struct DoubleClick {
    float x, y;
    bool resets;
  };
  // x 1041 misses the wheel's area but lies within the 4 extra units for double clicks, whereas
  // 1035 is 9 units away. The value text below the track resets too.
  for (const DoubleClick& d : {DoubleClick{1041, 300, true}, DoubleClick{1073, 523, true}, DoubleClick{1035, 300, false},
                               DoubleClick{1057, 540, true}, DoubleClick{150, 100, false}}) {
    e.SetTrim(false, 5.0);
    v.page = 0;
    v.OnMouseDblClick(d.x, d.y, kLeft);
    EXPECT_EQ(e.trimA == 0.0, d.resets) << d.x << "," << d.y;
    EXPECT_EQ(v.page, 0) << "a double click reaches no region";
  }

  // Typed values: a press on the value opens the entry, its completion sets the trim.
  struct Typed {
    const char* text;
    double trim;
  };
  // A decimal comma and a trailing unit are accepted, and 20 is held to the limit of 12. Text
  // without a finite number leaves the trim alone.
  for (const Typed& t : {Typed{"1,5", 1.5}, Typed{"abc", 2.0}, Typed{"20", 12.0}, Typed{" -3.5 dB", -3.5},
                         Typed{"nan", 2.0}, Typed{"inf", 2.0}, Typed{"-infinity", 2.0}, Typed{"", 2.0}}) {
    // Starting from 2 tells a refused entry, which keeps 2, from one read as 0.
    e.SetTrim(true, 2.0);
    Render();
    Click(1197, 540);  // side B's value
    ASSERT_EQ(v.trimEntry, 1) << t.text;
    v.OnTextEntryCompletion(t.text, 0);
    EXPECT_NEAR(e.trimB, t.trim, 1e-9) << t.text;
    EXPECT_EQ(v.trimEntry, -1);
  }
}

TEST_F(FrameTest, FileTrimPopoverDragWheelAndReset)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  for (int i = 0; i < 8; ++i) AddRow("Mix " + std::to_string(i) + ".wav", 2);
  Render();
  struct Placement {
    int row;
    float y0;
  };
  // Beside its row's centre, held inside the editor.
  for (const Placement& p : {Placement{0, 27.5f}, Placement{7, 534}, Placement{3, 214 + 83 * 3 + 38.5f - 225}}) {
    Click(1535, 214 + 83 * float(p.row) + 60);
    ASSERT_EQ(v.trimPopoverRow, p.row);
    Render();
    EXPECT_FLOAT_EQ(v.trimPopoverRect.T, p.y0) << p.row;
    // This press on the fader that opened the popover has to close it and not open it again at
    // once.
    Click(1535, 214 + 83 * float(p.row) + 60);  // the same fader closes it
    EXPECT_EQ(v.trimPopoverRow, -1);
    Render();
  }

  Click(1535, 214 + 60);
  Render();
  const float c = v.trimPopoverRect.T + 226;
  // The popover's track is longer than those on the meters page: 75 units make 6 dB here, 12.5 a
  // decibel. The Shift pass comes last and leaves 0.6, which the wheel step below lowers to 0.5.
  for (const auto& [mod, trim] : {std::pair{kLeft, 6.0}, std::pair{kShift, 0.6}}) {
    e.SetFileTrim(0, 0.0);
    v.OnMouseDown(1139, c, kLeft);
    v.OnMouseDrag(1139, c - 75, 0, -75, mod);
    v.OnMouseUp(1139, c - 75, kLeft);
    EXPECT_NEAR(e.FileTrimDb(0), trim, 1e-9);
    EXPECT_EQ(v.trimPopoverRow, 0) << "a press inside keeps it open";
  }
  v.OnMouseWheel(1139, c, kLeft, -7.f);
  EXPECT_NEAR(e.FileTrimDb(0), 0.5, 1e-9);
  v.OnMouseDblClick(1070, c, kLeft);
  EXPECT_EQ(e.FileTrimDb(0), 0.0);
  e.SetFileTrim(0, -4.0);
  Render();
  v.OnMouseDown(1139, c, kCtrl);
  EXPECT_EQ(e.FileTrimDb(0), 0.0);
  EXPECT_EQ(v.trimPopoverRow, 0);

  // The row's own fader: right click resets without opening anything.
  e.SetFileTrim(2, 3.0);
  v.trimPopoverRow = -1;
  Render();
  v.OnMouseDown(1535, 214 + 83 * 2 + 60, kRight);
  EXPECT_EQ(e.FileTrimDb(2), 0.0);
  EXPECT_EQ(v.trimPopoverRow, -1);

  // The popover closes itself at the next tick when its row goes; a frame drawn before that shows none.
  Click(1535, 214 + 83 * 7 + 60);
  ASSERT_EQ(v.trimPopoverRow, 7);
  // Row 7 vanishes while its popover is open, so the next frame is drawn with an index past the
  // end of the list. That frame has to leave the popover out; the tick is what resets the index.
  e.rows.resize(3);
  e.slots.resize(3);
  e.rowErrors.resize(3);
  Render();
  EXPECT_FALSE(Drawn("PEGEL DIESER DATEI"));
  v.Tick();
  EXPECT_EQ(v.trimPopoverRow, -1);
}

TEST_F(FrameTest, WheelScrollsTheListWithinItsRows)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  for (int i = 0; i < 12; ++i) AddRow("Take " + std::to_string(i) + ".wav", 2);
  Render();
  struct Step {
    float delta;
    int top;
  };
  // Eight of the twelve rows fit, so the top row can be at most 12 - 8 = 4. An event moves the
  // list by one row whatever its delta: -3 goes from 1 to 2, and the last of the downward steps
  // stays at 4.
  for (const Step& s : {Step{1, 0}, Step{-1, 1}, Step{-3, 2}, Step{-1, 3}, Step{-1, 4}, Step{-1, 4}, Step{2, 3}}) {
    v.OnMouseWheel(1400, 500, kLeft, s.delta);
    EXPECT_EQ(v.listTop, s.top) << s.delta;
  }
  v.OnMouseWheel(600, 500, kLeft, 1);
  EXPECT_EQ(v.listTop, 3) << "outside the list";
  Render();
  EXPECT_TRUE(Drawn("12 Dateien"));
}

TEST_F(FrameTest, ArrowsSkipUnusableRowsAndWrap)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  AddRow("ready.wav", 2);
  AddRow("waiting.wav", 0, false);
  AddRow("failed.wav", 4, false);
  // The reference file also stands in the list, but it is side A, so the arrows must pass over it
  // although it is ready.
  e.referencePath = e.rows[AddRow("reference.wav", 2)].path;
  AddRow("uncertain.wav", 3);
  AddRow("ready but no file.wav", 2, false);
  const auto key = [&](int vk) { return HandleEditorKey(v, ig::IKeyPress("", vk), false); };

  struct Step {
    int vk;
    int selected;
  };
  e.selected = -1;
  // Rows 0 and 4 are the usable ones: status 2 or 3, a prepared file, and not the reference. Down
  // from 4 wraps to 0 and Up from 0 wraps to 4.
  for (const Step& s : {Step{ig::kVK_DOWN, 0}, Step{ig::kVK_DOWN, 4}, Step{ig::kVK_DOWN, 0}, Step{ig::kVK_UP, 4},
                        Step{ig::kVK_UP, 0}, Step{ig::kVK_UP, 4}}) {
    EXPECT_TRUE(key(s.vk));
    EXPECT_EQ(e.selected, s.selected);
  }
  e.selected = -1;
  EXPECT_TRUE(key(ig::kVK_UP));
  EXPECT_EQ(e.selected, 4) << "Up from nothing takes the last usable row";

  // Nothing usable: nothing changes.
  e.selected = -1;
  e.rows[0].status = 0;
  e.rows[4].status = 4;
  // The key still counts as handled when there is no row to move to.
  EXPECT_TRUE(key(ig::kVK_DOWN));
  EXPECT_EQ(e.selected, -1);

  // The list scrolls to the selected row.
  e.rows.clear();
  e.slots.clear();
  e.rowErrors.clear();
  e.referencePath.clear();
  for (int i = 0; i < 12; ++i) AddRow("Take " + std::to_string(i) + ".wav", 2);
  key(ig::kVK_UP);
  EXPECT_EQ(e.selected, 11);
  // Row 11 has to be the last of the eight visible rows, which puts row 4 on top. Down then wraps
  // to row 0 and brings the list back to its start.
  EXPECT_EQ(v.listTop, 4);
  key(ig::kVK_DOWN);
  EXPECT_EQ(e.selected, 0);
  EXPECT_EQ(v.listTop, 0);
}

TEST_F(FrameTest, KeysPerVariant)
{
  struct Case {
    const char* format;
    bool app;
  };
  for (const Case& c : {Case{"VST3", false}, Case{"CLAP", false}, Case{"APP", true}}) {
    SCOPED_TRACE(c.format);
    if (!OpenAs(Bridge(c.format))) GTEST_SKIP() << "no offscreen GL";
    MainView& v = View();
    const auto key = [&](int vk, bool up = false) { return HandleEditorKey(v, ig::IKeyPress(" ", vk), up); };
    // The return value tells whether the editor used the key. An unused Space goes back to the
    // host, whose transport it belongs to; the program has its own transport.
    EXPECT_EQ(key(ig::kVK_SPACE), c.app) << "Space is the host's in a plug-in";
    Block();
    EXPECT_EQ(plug->GetPlayer().PublishedPlaying(), c.app);
    if (c.app) {
      key(ig::kVK_SPACE);
      Block();
      EXPECT_FALSE(plug->GetPlayer().PublishedPlaying());
    }
    EXPECT_FALSE(key(ig::kVK_RIGHT, true)) << "releases are not handled";
    EXPECT_TRUE(key(ig::kVK_RIGHT));
    Block();
    EXPECT_EQ(plug->GetPlayer().PublishedSide(), 1);
    EXPECT_TRUE(key(ig::kVK_LEFT));
    Block();
    EXPECT_EQ(plug->GetPlayer().PublishedSide(), 0);
    EXPECT_FALSE(key('A'));
    // The flag is set directly and no frame is drawn, so the key handler must look at the state
    // itself.
    v.aboutOpen = 1;
    EXPECT_FALSE(key(ig::kVK_RIGHT)) << "no key while the about card is open";
    // The editor was opened on the plug-in and goes first. The next pass builds a new pair for its
    // own bridge.
    editor.reset();
    plug.reset();
  }
}

TEST_F(FrameTest, TimelineClickSeeksAndDragSetsTheLoopInTheProgramOnly)
{
  struct Case {
    const char* trace;
    bool app;
    float from, to;
    double seek;  // seconds, -1 for none
    double loopStart, loopEnd;
  };
  // Timeline from 10 s over 100 s across 1000 units from x 100; host-side seeks add 2.5 s.
  const Case cases[] = {
      {"click in the program seeks", true, 600, 604, 10 + 50.4, -1, -1},
      {"drag in the program sets the loop", true, 600, 800, -1, 60, 80},
      {"backwards drag gives the same loop", true, 800, 600, -1, 60, 80},
      {"drag past the end stops at the end", true, 600, 1500, -1, 60, 110},
      {"drag in a plug-in seeks side B", false, 600, 800, 80 + 2.5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    if (!OpenAs(Bridge(c.app ? "APP" : "VST3"))) GTEST_SKIP() << "no offscreen GL";
    MainView& v = View();
    const Timeline timeline{ig::IRECT(100, 300, 1100, 400), 10.0, 100.0, 2.5};
    // The painter refers to the timeline of this pass, which is why the editor is closed at the
    // end of the loop body.
    Paint([&](ig::IGraphics& g) { v.DrawCueOverlay(g, timeline, 300); });
    Render();
    v.OnMouseDown(c.from, 350, kLeft);
    ASSERT_EQ(v.drag.mode, kDragTimelineRange);
    v.OnMouseDrag(c.to, 350, c.to - c.from, 0, kLeft);
    EXPECT_EQ(v.drag.lastX, c.to);
    v.OnMouseUp(c.to, 350, kLeft);
    EXPECT_EQ(v.drag.mode, kDragNone);
    Block();
    // The program's seek moves the shared timeline, while the plug-in's moves side B, with the 2.5
    // s of the timeline added. A drag that sets a loop leaves the position at 0.
    if (c.seek >= 0)
      EXPECT_NEAR(PublishedSeconds(!c.app), c.seek, 1e-3);
    else
      EXPECT_NEAR(PublishedSeconds(false), 0.0, 1e-9);
    EXPECT_EQ(Engine().loop, c.loopStart >= 0);
    if (c.loopStart >= 0) {
      EXPECT_NEAR(Engine().loopStart, c.loopStart, 1e-3);
      EXPECT_NEAR(Engine().loopEnd, c.loopEnd, 1e-3);
    }
    v.OnMouseDown(600, 350, kRight);
    EXPECT_EQ(v.drag.mode, kDragNone) << "a right press starts nothing";
    editor.reset();
    plug.reset();
  }
}

TEST_F(FrameTest, CueButtonsAndMarkers)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  const Timeline timeline{ig::IRECT(100, 300, 1100, 400), 0.0, 100.0, 0.0};
  Paint([&](ig::IGraphics& g) { v.DrawCueOverlay(g, timeline, 300); });
  // The position is moved off 0 so that an unset cue taking it can be told from one that merely
  // became 0. The block makes the player publish it.
  e.PostSeek(5.0);
  Block();
  Render();

  struct Step {
    const char* trace;
    int cue;
    ig::IMouseMod mod;
    double before, after;
    double position;  // the published position afterwards
  };
  // The steps build on each other through the position: the jump leaves it at 42, so Alt stores 42
  // over 70 without moving, and clearing a cue leaves it there as well.
  const Step steps[] = {
      {"an unset cue takes the position", 0, kLeft, -1, 5, 5},
      {"a set cue is jumped to", 1, kLeft, 42, 42, 42},
      {"Alt moves a set cue to the position", 2, kAlt, 70, 42, 42},
      {"right click clears", 3, kRight, 12, -1, 42},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.trace);
    e.cues[size_t(s.cue)] = s.before;
    Render();
    Click(1026 + 51.f * float(s.cue), 876, s.mod);
    Block();
    EXPECT_DOUBLE_EQ(e.cues[size_t(s.cue)], s.after);
    EXPECT_NEAR(PublishedSeconds(false), s.position, 1e-3);
  }

  // Markers on the timeline: dragged along it (held inside it), removed by a right click; the edges are drawn.
  e.cues = {0.0, 100.0, 50.0, -1.0};
  Render();
  const auto onTimeline = [&](const char* name) {
    // A name counts when its text begins at y 300, the height given to the overlay, so the same
    // name drawn elsewhere in the frame is left out.
    int n = 0;
    for (const duovex_test::DrawnText& t : Find(name)) n += t.rect.T == 300.f;
    return n;
  };
  EXPECT_EQ(onTimeline("C1"), 1);
  EXPECT_EQ(onTimeline("C2"), 1);
  EXPECT_EQ(onTimeline("C4"), 0);
  // C3 stands at 50 s, x 600, and its box reaches to the right of that line. The drag takes the
  // pointer's own x: 850 is 75 s, with no allowance for the 10 units between line and press. 20
  // lies left of the timeline and gives 0.
  v.OnMouseDown(100 + 500 + 10, 310, kLeft);  // C3's box
  ASSERT_EQ(v.drag.mode, kDragCueMarker);
  v.OnMouseDrag(850, 310, 0, 0, kLeft);
  EXPECT_NEAR(e.cues[2], 75.0, 1e-6);
  v.OnMouseDrag(20, 310, 0, 0, kLeft);
  EXPECT_EQ(e.cues[2], 0.0);
  v.OnMouseUp(20, 310, kLeft);
  Render();
  // C2 stands on the right edge at x 1100, so its box lies beyond the timeline and has to be hit
  // there all the same.
  v.OnMouseDown(100 + 1000 + 10, 310, kRight);  // C2's box at the end
  EXPECT_EQ(e.cues[1], -1.0);
}

TEST_F(FrameTest, BandEdgeDragsStopAtTheirLimits)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  const ig::IRECT panel(84, 270, 916, 606);
  Paint([&](ig::IGraphics& g) { v.DrawFilterBands(g, panel); });
  struct Case {
    const char* trace;
    std::array<double, 5> edges;
    int boundary;
    float toX;
    double expected;
  };
  // Neighbouring edges keep a ratio of at least 1.26. Boundary 2 therefore stops at 2000 / 1.26,
  // about 1587 Hz, and boundary 1 at 75.6 Hz. In the last case the lower limit 200 * 1.26 = 252
  // lies above the upper limit 240 / 1.26 = 190, so there is no valid place and the edge stays at
  // 220.
  const Case cases[] = {
      {"boundary 2 stops below boundary 3", {60, 200, 500, 2000, 6000}, 2, 916, 2000 / 1.26},
      {"boundary 1 stops above boundary 0", {60, 200, 500, 2000, 6000}, 1, 84, 60 * 1.26},
      {"boundary 0 never below 25 Hz", {60, 200, 500, 2000, 6000}, 0, 0, 25},
      {"boundary 4 never above 16 kHz", {60, 200, 500, 2000, 6000}, 4, 1584, 16000},
      {"inside its room it follows", {60, 200, 500, 2000, 6000}, 2, float(MainView::FrequencyToX(panel, 1000)), 1000},
      {"neighbours without room leave it", {60, 200, 220, 240, 6000}, 2, 916, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    ListeningFilterSettings s = e.filter;
    s.mode = 1;
    s.band = 1;
    s.edges = c.edges;
    e.SetListeningFilter(s);
    // The live analysis keeps its own copy of the edges. Both start equal here, so a difference
    // after the drag means that it was not passed on.
    plug->Analysis().settings.edges = c.edges;
    Render();
    const float x = MainView::FrequencyToX(panel, c.edges[size_t(c.boundary)]);
    v.OnMouseDown(x, 580, kRight);
    EXPECT_EQ(v.drag.mode, kDragNone);
    v.OnMouseDown(x, 580, kLeft);
    ASSERT_EQ(v.drag.mode, kDragBandEdge);
    v.OnMouseDrag(c.toX, 580, 0, 0, kLeft);
    v.OnMouseUp(c.toX, 580, kLeft);
    EXPECT_NEAR(e.filter.edges[size_t(c.boundary)], c.expected, c.expected * 1e-4);
    EXPECT_EQ(plug->Analysis().settings.edges, e.filter.edges) << "the live analysis follows";
    for (int k = 0; k < 5; ++k)
      if (k != c.boundary) {
        EXPECT_EQ(e.filter.edges[size_t(k)], c.edges[size_t(k)]);
      }
  }
}

TEST_F(FrameTest, AutoSyncNudgesTenMillisecondsFromTheShownOffset)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  CompareEngine& e = Engine();
  Render();
  EXPECT_TRUE(Drawn("Keine Variante gew\u00E4hlt"));
  EXPECT_FALSE(Drawn("Recheck"));
  const size_t row = AddRow("Mix 2.wav", 2);
  // The stored offset is positive and shown with the opposite sign, as B -0.123 s.
  e.rows[row].autoOffset = 0.123;
  e.rows[row].alignStatus = 2;
  ASSERT_TRUE(e.SelectSource(row, true));

  struct Step {
    float x;
    const char* shown;
    const char* status;
  };
  Render();
  EXPECT_TRUE(Drawn("B -0.123 s"));
  EXPECT_TRUE(Drawn("Synchron"));
  // The button at 898 adds 10 ms and the one at 840 takes 10 ms away, both from the value shown at
  // the time. The one at 1140 drops the manual offset, which brings back the automatic value and
  // its status.
  for (const Step& s : {Step{898, "B -0.113 s", "Von Hand verschoben"}, Step{898, "B -0.103 s", "Von Hand verschoben"},
                        Step{840, "B -0.113 s", "Von Hand verschoben"}, Step{1140, "B -0.123 s", "Synchron"}}) {
    Click(s.x, 711);
    Render();
    EXPECT_TRUE(Drawn(s.shown)) << s.shown;
    EXPECT_TRUE(Drawn(s.status)) << s.status;
  }
  Click(898, 711, kRight);
  EXPECT_FALSE(e.HasManualOffset(row)) << "right clicks do not nudge";
}

TEST_F(FrameTest, ThemeSwatchesSetTheProcessThemeAndSettingsFile)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  Click(1184, 39);
  for (int i : {3, 0, 5}) {
    Render();
    Click(742 + 76.f * float(i) + 33, 440);
    EXPECT_EQ(CurrentThemeIndex(), i);
    // The line end is part of the search, so that theme=3 cannot be found inside a longer number.
    // The file lies in the test's own configuration folder.
    EXPECT_NE(ReadFile(SettingsFilePath()).find("theme=" + std::to_string(i) + "\r\n"), std::string::npos);
    Render();
    EXPECT_TRUE(Drawn(kThemes[i].name));
  }
}

// The A/B block near its top-left corner, where its gradient starts from the playing side's colour brightened.
TEST_F(FrameTest, ABlockTakesEachThemeAndTheStoredOneIsClamped)
{
  for (const auto& [stored, used] : {std::pair{"7", 5}, {"-3", 0}}) {
    // Starting from theme 2 makes sure that the index read afterwards came from the stored file,
    // where 7 is held to 5 and -3 to 0.
    SetCurrentThemeIndex(2);
    // Nothing has been saved yet, so the folder has to be made before the file can be written.
    fs::create_directories(SettingsFolder());
    std::ofstream(SettingsFilePath()) << "theme=" << stored << "\n";
    if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
    EXPECT_EQ(CurrentThemeIndex(), used) << stored;
    editor.reset();
    plug.reset();
  }
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  for (int side = 0; side < 2; ++side) {
    HandleEditorKey(View(), ig::IKeyPress("", side ? ig::kVK_RIGHT : ig::kVK_LEFT), false);
    // The side is drawn from what the player has published, so the key's command has to be taken
    // before the frames below.
    Block();
    for (int theme = 0; theme < 6; ++theme) {
      SetCurrentThemeIndex(theme);
      Render();
      const ig::IColor base = FromHex(side ? kThemes[theme].b : kThemes[theme].a);
      const ig::IColor from = ScaleColour(base, 1.12), to = ScaleColour(base, 0.82);
      // (36, 770) lies 0.044 of the way along the block's diagonal gradient.
      const double t = (12.0 * 252 + 8.0 * 208) / (252.0 * 252 + 208.0 * 208);
      const ig::IColor want = Colour(int(from.R + t * (to.R - from.R)), int(from.G + t * (to.G - from.G)),
                                     int(from.B + t * (to.B - from.B)));
      const auto got = editor->PixelAtUnits(36, 770);
      EXPECT_NEAR(got[0], want.R, 8) << theme << " side " << side;
      EXPECT_NEAR(got[1], want.G, 8) << theme << " side " << side;
      EXPECT_NEAR(got[2], want.B, 8) << theme << " side " << side;
      EXPECT_TRUE(Drawn(side ? "MIX B" : "MIX A"));
    }
  }
}

TEST_F(FrameTest, AboutCardPerBuild)
{
  struct Case {
    const char* format;
    bool app;
    const char* firstLine;
    const char* formatLine;  // null: none
  };
  const Case cases[] = {
      {"VST3", false, "VST3 plug-in for Linux", "VST PlugIn Technology by Steinberg Media Technologies GmbH"},
      {"CLAP", false, "CLAP plug-in for Linux", "CLAP (CLever Audio Plug-in API), free-audio project, MIT license."},
      {"APP", true, "Standalone app for Linux", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    if (!OpenAs(Bridge(c.format))) GTEST_SKIP() << "no offscreen GL";
    MainView& v = View();
    EXPECT_EQ(Drawn("STANDALONE"), c.app);
    Click(300, 38);  // the product name
    EXPECT_TRUE(v.aboutOpen);
    Render();
    EXPECT_TRUE(Drawn(c.firstLine));
    // The version is written out here, so this text has to change together with the one the card
    // draws.
    EXPECT_TRUE(Drawn("Version 1.1.2"));
    EXPECT_TRUE(Drawn("KLICK ZUM SCHLIESSEN"));
    EXPECT_TRUE(Drawn(std::string("Build ") + __DATE__));
    if (c.formatLine) {
      EXPECT_TRUE(Drawn(c.formatLine));
    }
    EXPECT_EQ(Drawn("VST is a registered trademark of Steinberg Media Technologies GmbH."),
              std::string(c.format) == "VST3");
    Click(150, 860);  // on the A/B block under the card: closes it, switches nothing
    EXPECT_FALSE(v.aboutOpen);
    // A side change would show after a block, so the block is needed to prove that none was
    // posted.
    Block();
    EXPECT_EQ(plug->GetPlayer().PublishedSide(), 0);
    editor.reset();
    plug.reset();
  }
}

TEST_F(FrameTest, PresetMenuWithSubfoldersDefaultAndCurrent)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  PresetStore& presets = plug->Presets();
  const fs::path dir = presets.GetSettings().presetDir;
  ASSERT_FALSE(dir.empty());

  // An empty folder.
  v.ShowPresetMenu(ig::IRECT(750, 15, 1140, 63));
  ASSERT_TRUE(v.menu);
  // The tag decides what a pick does, so the numbers are fixed by the handler. Separators and the
  // placeholder line carry -1.
  const std::vector<std::pair<std::string, int>> empty = {
      {"Speichern", 1}, {"Speichern unter \u2026", 2}, {"", -1}, {"Noch keine Presets", -1}, {"", -1},
      {"Als mein Default speichern (l\u00E4dt bei jedem Start)", 3}, {"Default entfernen", 4},
      {"Preset-Ordner w\u00E4hlen \u2026", 5}, {"", -1}, {"B-Liste leeren", 6}};
  ASSERT_EQ(v.menu->NItems(), int(empty.size()));
  for (int i = 0; i < v.menu->NItems(); ++i) {
    EXPECT_EQ(v.menu->GetItemText(i), empty[size_t(i)].first);
    EXPECT_EQ(v.menu->GetItem(i)->GetTag(), empty[size_t(i)].second);
  }
  EXPECT_FALSE(v.menu->GetItem(0)->GetEnabled()) << "Speichern without a current preset";
  EXPECT_FALSE(v.menu->GetItem(3)->GetEnabled());
  EXPECT_FALSE(v.menu->GetItem(6)->GetEnabled()) << "Default entfernen without a default";

  fs::create_directories(dir / "Sub");
  // The length of the name chooses the trim: the 10 characters of the top-level names give 0, the
  // 14 of those in the subfolder give 4.
  for (const char* name : {"a.dvpreset", "z.dvpreset", "Sub/b.dvpreset", "Sub/c.dvpreset"})
    std::ofstream(dir / name) << "kelvara-duovex-preset 1\ntrim=" << std::strlen(name) % 5 << " 0\n";
  presets.SetDefaultPreset(dir / "z.dvpreset");
  // Tags from 1000 on are indices into the paths of the menu shown last. That menu had none, so
  // index 99 has to be refused.
  v.OnPopupMenuResult(1000 + 99);  // outside the paths of the last menu: nothing
  EXPECT_TRUE(presets.CurrentPreset().empty());

  v.ShowPresetMenu(ig::IRECT(750, 15, 1140, 63));
  ig::IPopupMenu& m = *v.menu;
  // Numbering runs on through the subfolder: a and z are 1000 and 1001, b and c are 1002 and 1003.
  // The folder entry itself takes no number.
  ASSERT_EQ(std::string(m.GetItemText(3)), "a");
  EXPECT_EQ(m.GetItem(3)->GetTag(), 1000);
  EXPECT_EQ(std::string(m.GetItemText(4)), "z  (Default)");
  EXPECT_EQ(m.GetItem(4)->GetTag(), 1001);
  ASSERT_EQ(std::string(m.GetItemText(5)), "Sub");
  ig::IPopupMenu* sub = m.GetItem(5)->GetSubmenu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->NItems(), 2);
  EXPECT_EQ(sub->GetItem(0)->GetTag(), 1002);
  EXPECT_EQ(sub->GetItem(1)->GetTag(), 1003);
  EXPECT_EQ(std::string(sub->GetItemText(1)), "c");

  // A pick inside the submenu reaches the same handler.
  sub->SetChosenItemIdx(1);
  // The list is scrolled down first to show that loading a preset returns it to the top.
  v.listTop = 3;
  v.OnPopupMenuSelection(sub, 0);
  EXPECT_EQ(presets.CurrentPreset(), dir / "Sub" / "c.dvpreset");
  EXPECT_EQ(v.listTop, 0);
  v.ShowPresetMenu(ig::IRECT(750, 15, 1140, 63));
  EXPECT_TRUE(v.menu->GetItem(0)->GetEnabled());
  EXPECT_TRUE(v.menu->GetItem(5)->GetSubmenu()->GetItem(1)->GetChecked());
  EXPECT_FALSE(v.menu->GetItem(3)->GetChecked());

  v.OnPopupMenuResult(4);
  EXPECT_TRUE(presets.GetSettings().defaultPreset.empty());
}

TEST_F(FrameTest, FilterPresetAndBankMenus)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  PresetStore& presets = plug->Presets();
  CompareEngine& e = Engine();

  v.ShowFilterPresetMenu(ig::IRECT(604, 640, 724, 674));
  ASSERT_EQ(v.menu->NItems(), 4);
  EXPECT_STREQ(v.menu->GetItemText(3), "Noch keine Filter-Presets");

  // "Aktuelle Filter speichern …" names the preset through a text entry.
  v.OnPopupMenuResult(9);
  EXPECT_TRUE(v.namingFilterPreset);
  v.OnTextEntryCompletion("Vocals", 0);
  EXPECT_FALSE(v.namingFilterPreset);
  v.OnPopupMenuResult(9);
  v.OnTextEntryCompletion("", 0);  // empty: nothing saved
  v.ShowFilterPresetMenu(ig::IRECT(604, 640, 724, 674));
  ASSERT_EQ(v.menu->NItems(), 6);
  EXPECT_STREQ(v.menu->GetItemText(3), "Vocals");
  // Two number ranges point at the same list of paths: 2000 plus the index loads a preset, 3000
  // plus the index deletes it.
  EXPECT_EQ(v.menu->GetItem(3)->GetTag(), 2000);
  EXPECT_STREQ(v.menu->GetItemText(5), "L\u00F6schen");
  ig::IPopupMenu* remove = v.menu->GetItem(5)->GetSubmenu();
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->GetItem(0)->GetTag(), 3000);
  // The path is copied out because the menu is built again before the last check.
  const fs::path saved = v.menuPaths.at(0);
  EXPECT_TRUE(fs::exists(saved));
  remove->SetChosenItemIdx(0);
  v.OnPopupMenuSelection(remove, 0);
  EXPECT_FALSE(fs::exists(saved));
  v.ShowFilterPresetMenu(ig::IRECT(604, 640, 724, 674));
  EXPECT_STREQ(v.menu->GetItemText(3), "Noch keine Filter-Presets");

  // "Bänder zurücksetzen" keeps mode, band and slope.
  ListeningFilterSettings s = e.filter;
  // Mode, band and slope are given values of their own, so that a reset touching more than the
  // edges would be noticed.
  s.mode = 2;
  s.band = 4;
  s.slope = 36;
  s.edges = {40, 150, 700, 3000, 9000};
  e.SetListeningFilter(s);
  v.OnPopupMenuResult(10);
  EXPECT_EQ(e.filter.mode, 2);
  EXPECT_EQ(e.filter.band, 4);
  EXPECT_EQ(e.filter.slope, 36);
  EXPECT_EQ(e.filter.edges, (std::array<double, 5>{60, 200, 500, 2000, 6000}));

  // Bank menu: rename through the entry, delete keeps the same bank active under its new index.
  presets.SelectBank(2);
  Render();
  v.OnMouseDown(1324 + 48.8f * 0.5f, 100, kRight);
  ASSERT_EQ(v.bankMenuIndex, 0);
  ASSERT_EQ(v.menu->NItems(), 2);
  EXPECT_EQ(v.menu->GetItem(1)->GetTag(), 8);
  v.OnPopupMenuResult(7);
  EXPECT_EQ(v.renameBank, 0);
  v.OnTextEntryCompletion("Mastered", 0);
  EXPECT_EQ(presets.Banks()[0].name, "Mastered");
  EXPECT_EQ(v.renameBank, -1);
  const std::string activeName = presets.Banks()[2].name;
  v.listTop = 2;
  v.OnPopupMenuResult(8);
  EXPECT_EQ(presets.ActiveBank(), 1);
  EXPECT_EQ(presets.Banks()[1].name, activeName);
  EXPECT_EQ(v.listTop, 0);
  // An index past the end must neither delete a bank nor start a rename; the three banks left and
  // renameBank at -1 show both.
  v.bankMenuIndex = 42;
  v.OnPopupMenuResult(8);  // outside the list: ignored
  v.OnPopupMenuResult(7);
  EXPECT_EQ(v.renameBank, -1);
  EXPECT_EQ(presets.Banks().size(), 3u);
}

// The dialogs through a stand-in dialog program that logs its arguments and answers what the test says.
class DialogTest : public FrameTest {
protected:
  void TearDown() override
  {
    // The dialog program is set for the whole process, so it is put back for the tests that
    // follow.
    kv::platform::SetDialogProgram("zenity");
    FrameTest::TearDown();
  }
  void Answer(const std::string& answer, bool cancel = false)
  {
    // The script logs one argument a line and overwrites the log on every run, then prints the
    // answer, or exits with 1 for a cancelled dialog. The answer stands between single quotes in
    // the script and so must not contain one.
    const std::string path = folder.Path() + "/dialog";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << folder.Path() << "/dialog-args'\n"
                        << (cancel ? "exit 1\n" : "printf '%s\\n' '" + answer + "'\n");
    // By now the temporary stream has closed the file, so the script is complete; it needs the
    // execute permission to be started.
    chmod(path.c_str(), 0755);
    kv::platform::SetDialogProgram(path);
  }
  // Polls until the dialog program (another process) has answered and the completion has run.
  void AwaitAnswer()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!editor->Graphics().PollFileDialogs()) {
      if (std::chrono::steady_clock::now() > deadline) {
        // A failure is recorded without ending the test, so the wait is bounded at 20 seconds and
        // the checks after it still run.
        ADD_FAILURE() << "the dialog never answered";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Call it after AwaitAnswer: before that the log may be absent or still belong to the previous
  // dialog.
  std::string Arguments() { return ReadFile(folder.Path() + "/dialog-args"); }
};

TEST_F(DialogTest, AddFileFolderAndSaveAsThroughTheDialogProgram)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  CompareEngine& e = Engine();
  const fs::path music = fs::path(folder.Path()) / "music";
  fs::create_directories(music);
  WriteWav(music / "Take 1.wav");

  Answer("", true);
  Click(1484, 38);  // add file, cancelled
  AwaitAnswer();
  EXPECT_TRUE(e.rows.empty());
  EXPECT_NE(Arguments().find("--file-filter="), std::string::npos) << Arguments();

  Answer((music / "Take 1.wav").string());
  Click(1484, 38);
  AwaitAnswer();
  ASSERT_EQ(e.rows.size(), 1u);
  EXPECT_EQ(e.rows[0].path, music / "Take 1.wav");

  Answer(music.string() + "//");
  Click(1542, 38);  // add folder
  AwaitAnswer();
  EXPECT_NE(Arguments().find("--directory"), std::string::npos);
  EXPECT_EQ(e.versionFolder, music) << "trailing separators go";

  // The answer has no extension, and the saved file must get .dvpreset. With no current preset the
  // dialog proposes "Neues Preset" in the preset folder.
  Answer(folder.Path() + "/Mein Mix");
  v.OnPopupMenuResult(2);  // "Speichern unter …"
  AwaitAnswer();
  const PresetStore& presets = plug->Presets();
  EXPECT_NE(Arguments().find("--filename=" + (presets.GetSettings().presetDir / "Neues Preset").string()),
            std::string::npos)
      << Arguments();
  EXPECT_NE(Arguments().find("--file-filter=*.dvpreset"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder.Path() + "/Mein Mix.dvpreset"));
  EXPECT_EQ(presets.CurrentPreset(), fs::path(folder.Path() + "/Mein Mix.dvpreset"));

  Answer(folder.Path() + "/presets/");
  v.OnPopupMenuResult(5);  // "Preset-Ordner wählen …"
  AwaitAnswer();
  EXPECT_EQ(presets.GetSettings().presetDir, fs::path(folder.Path() + "/presets"));
  EXPECT_NE(ReadFile(SettingsFilePath()).find("presetDir=" + folder.Path() + "/presets\r\n"), std::string::npos);
}

TEST_F(FrameTest, AddedFilesRememberTheFirstAcceptedAndShowTheEnd)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  for (int i = 0; i < 9; ++i) AddRow("Old " + std::to_string(i) + ".wav", 2);
  const fs::path a = fs::path(folder.Path()) / "b.wav", b = fs::path(folder.Path()) / "c.wav";
  WriteWav(a);
  WriteWav(b);
  // The missing file is refused, which makes the second path the first accepted one and so the
  // selection that is waiting. With 9 + 2 rows and eight visible, the end of the list begins at
  // row 3.
  v.AddFiles({folder.Path() + "/missing.wav", a.string(), b.string()});
  EXPECT_EQ(Engine().rows.size(), 11u);
  EXPECT_EQ(plug->Presets().PendingSelection(), a.string());
  EXPECT_EQ(v.listTop, 3);
  // An empty path is what a cancelled dialog hands over.
  v.OnAddFileChosen("");
  EXPECT_EQ(Engine().rows.size(), 11u);
}

// A block of a 1 kHz tone at the amplitude (0 for silence) on both inputs.
void ToneBlock(KVDuovex& plug, double amplitude, int frames)
{
  std::vector<double> in[2], out[2];
  iplug::sample* ins[2];
  iplug::sample* outs[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(size_t(frames));
    // A period is 48 samples. The phase starts at 0 in every block, so consecutive blocks join
    // smoothly when the length is a multiple of 48.
    for (int i = 0; i < frames; ++i) in[c][size_t(i)] = amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
    out[c].assign(size_t(frames), 0.0);
    ins[c] = in[c].data();
    outs[c] = out[c].data();
  }
  plug.ProcessBlock(ins, outs, frames);
}

// Frames come only while the picture changes: after input, while a signal moves the meters and the spectrum, while
// a row waits, after a change made elsewhere; silence with the transport stopped draws nothing.
TEST_F(FrameTest, FramesOnlyWhileThePictureChanges)
{
  if (!OpenAs(vst3)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  // A frame tick as a host's timer runs it: the view is asked and drawn only when it answers dirty.
  const auto frame = [&] { return editor->Render(false); };
  // Frames drawn in ticks of silent blocks until `quiet` ticks in a row drew none (false when that never came).
  const auto settle = [&](int frames, int quiet, int most) {
    for (int i = 0, still = 0; i < most; ++i) {
      ToneBlock(*plug, 0.0, frames);
      // A single drawn frame sets the count back to 0, so the quiet ticks have to be consecutive.
      still = frame() ? 0 : still + 1;
      if (still >= quiet) return true;
    }
    return false;
  };
  // The first frames after opening may still change the picture, so the check for stillness starts
  // once three ticks in a row drew nothing.
  ASSERT_TRUE(settle(512, 3, 20));
  for (int i = 0; i < 5; ++i) {
    ToneBlock(*plug, 0.0, 512);
    EXPECT_FALSE(frame()) << "silence with the transport stopped, tick " << i;
  }

  // Input draws once: a page tab.
  Click(204 + 100, 100);
  EXPECT_EQ(v.page, 1);
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());

  // The input meters and the spectrum show a tone of changing level; once it stops they fall to their floors and
  // the frames end.
  for (double level : {0.5, 0.2, 0.4, 0.1}) {
    ToneBlock(*plug, level, 4096);
    EXPECT_TRUE(frame()) << "tone at " << level;
  }
  // The limit of 400 blocks of 4096 frames is about 34 seconds of silence. Ten quiet ticks are
  // asked for because a slow fall may pause between visible steps.
  EXPECT_TRUE(settle(4096, 10, 400)) << "the spectrum never settled";

  // A row waiting for its file turns the spinner 4 degrees a tick; a frame drawn between ticks turns nothing.
  AddRow("Wartet.wav", 0, false);
  EXPECT_TRUE(frame());
  const float angle = v.sourcesValue;
  EXPECT_TRUE(frame());
  EXPECT_FLOAT_EQ(v.sourcesValue, std::fmod(angle + 4.f, 360.f));
  // These two frames are drawn without the tick's question whether anything changed, and the angle
  // must stand still through both.
  ASSERT_TRUE(Render());
  ASSERT_TRUE(Render());
  EXPECT_FLOAT_EQ(v.sourcesValue, std::fmod(angle + 4.f, 360.f));
  // Status 4 ends the waiting. The change itself draws once more, and after that the frames have
  // to stop.
  Engine().rows.back().status = 4;
  EXPECT_TRUE(frame());
  EXPECT_TRUE(settle(512, 3, 5)) << "the spinner went on turning";

  // A change made outside the view's input, as a restored state makes it, draws too.
  Engine().trimA = 1.5;
  EXPECT_TRUE(frame());
  EXPECT_FALSE(frame());
}

// Drawing steps nothing: the held width curves rise at the tick.
TEST_F(FrameTest, HeldWidthCurvesRiseOnTicksNotOnFrames)
{
  if (!OpenAs(vst3)) GTEST_SKIP() << "no offscreen GL";
  MainView& v = View();
  v.page = 3;
  v.stereoHold = 1;
  // NaN stands for a width not held yet, so counting the finite values tells how much has been
  // raised.
  for (auto& curve : v.stereoHoldCurves) curve.fill(std::numeric_limits<float>::quiet_NaN());
  for (int i = 0; i < 4; ++i) {
    ToneBlock(*plug, 0.5, 4096);
    // The analysis needs audio and UI ticks to have a result to hold; the view's own Tick is left
    // out on purpose until after the two frames.
    plug->UiTick();
  }
  ASSERT_TRUE(plug->Analysis().sideA.Analysed());
  ASSERT_TRUE(Render());
  ASSERT_TRUE(Render());
  size_t held = 0;
  for (float w : v.stereoHoldCurves[0]) held += std::isfinite(w) ? 1 : 0;
  EXPECT_EQ(held, 0u) << "a frame raised the hold";
  v.Tick();
  // The count goes on from the 0 expected above, so a value over 0 comes from the tick.
  for (float w : v.stereoHoldCurves[0]) held += std::isfinite(w) ? 1 : 0;
  EXPECT_GT(held, 0u);
}

// Whatever a state holds (more than eight banks, an active bank past them, long names, many rows), the sources
// column draws inside itself.
TEST_F(FrameTest, AnyBanksRowsAndNamesStayInTheirPlaces)
{
  if (!OpenAs(app)) GTEST_SKIP() << "no offscreen GL";
  std::string text = "kelvara-duovex-preset 1\n";
  // Eleven banks with names of 200 characters and an active bank past the eighth go beyond what
  // the column has room for, and all of it arrives by the way a host restores a state.
  for (int i = 0; i < 11; ++i) text += "bank=" + std::string(200, char('a' + i)) + "\n";
  text += "activebank=9\n";
  iplug::IByteChunk chunk;
  // The chunk holds a version number, the length of the text in bytes and then the text without a
  // terminator. A position above 0 means that it was accepted.
  const int32_t version = 2, length = int32_t(text.size());
  chunk.Put(&version);
  chunk.Put(&length);
  chunk.PutBytes(text.data(), int(text.size()));
  ASSERT_GT(plug->UnserializeState(chunk, 0), 0);
  plug->UiTick();
  const std::string longName(300, 'x');
  // The remainder runs through statuses 0 to 4, so rows in all five states are drawn with names
  // that are too long.
  for (int i = 0; i < 40; ++i) AddRow(longName + std::to_string(i) + ".wav", i % 5);
  Engine().selected = 39;
  View().listTop = 1000;
  View().Tick();  // a host's frame tick keeps the list within its rows before drawing
  Render();
  // The sources column begins at x 1224; the same letters elsewhere in the window must not count.
  const auto inColumn = [&](const char* text) {
    int n = 0;
    for (const duovex_test::DrawnText& t : Find(text)) n += t.rect.L >= 1224;
    return n;
  };
  for (const char* letter : {"A", "H"}) EXPECT_EQ(inColumn(letter), 1) << letter;
  EXPECT_EQ(inColumn("I"), 0);
  EXPECT_EQ(inColumn("+"), 0) << "no room for another bank";
  // With 40 rows and eight visible, the 1000 set above is held to 32.
  EXPECT_EQ(View().listTop, 32);
  for (const duovex_test::DrawnText& t : texts) {
    if (t.rect.L < 1224) continue;
    EXPECT_LE(t.rect.R, 1584.f) << t.text;
    // The names had over 300 characters, so a text under 100 shows that it was shortened before
    // drawing and not merely clipped.
    EXPECT_LT(t.text.size(), 100u) << "unshortened: " << t.text.substr(0, 40);
  }
  EXPECT_TRUE(Drawn("40 Dateien"));
}

}  // namespace
}  // namespace kelvara::ui
