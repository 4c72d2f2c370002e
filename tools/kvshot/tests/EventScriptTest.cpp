/*
 * Tests the steps that need no running editor: script text parsed into events, command-line words
 * into options, product names into keys, and a requested size fitted to an editor's limits. The
 * parsers return false and fill an error string, so the refusal tests check both. The size tests
 * pass the result of FitEditorSize on to SizeChangeNote, so the picture's size and the message
 * about it have to agree. The tests share no state: each builds its own events, options or
 * configs.
 */
#include "tools/kvshot/EventScript.h"

#include <gtest/gtest.h>

#include "tools/kvshot/KvShot.h"
#include "kit/core/Config.h"
#include "tools/kvshot/EditorSize.h"
#include "tools/kvshot/ProductKey.h"

namespace kvshot {
namespace {

using Kind = ScriptEvent::Kind;

TEST(EventScriptTest, ParsesEveryCommand)
{
  // Eleven commands are written here; the trailing comment and the empty pieces between semicolons
  // add no event, so the count below stays at eleven.
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("move 1 2; click 3 4 shift ctrl; dblclick 5 6; drag 1 2 30.5 40 alt;"
                          "wheel 7 8 -2 shift; key Escape; key a shift; type 1,5 ms; idle 3; down 1 1 right; up 1 1"
                          "; # comment;;",
                          ';', events, error))
    << error;
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(events[0].kind, Kind::Move);
  // A plain move holds no button, while click and drag imply the left one unless another is named.
  EXPECT_FALSE(events[0].mod.L);
  EXPECT_TRUE(events[1].mod.S && events[1].mod.C && events[1].mod.L);
  EXPECT_EQ(events[3].kind, Kind::Drag);
  // Drag takes its start first and its end second: from (1, 2) to (30.5, 40), so x2 is the third
  // number.
  EXPECT_FLOAT_EQ(events[3].x2, 30.5f);
  EXPECT_TRUE(events[3].mod.A);
  EXPECT_FLOAT_EQ(events[4].amount, -2.f);
  EXPECT_EQ(events[5].vk, 27);
  // A letter's key code is that of its capital whether or not shift is held; shift is carried in
  // the modifiers alone.
  EXPECT_EQ(events[6].vk, 'A');
  EXPECT_TRUE(events[6].mod.S);
  // The text of type runs to the separator, so the comma and the inner blank belong to it and only
  // the blank after the command word is dropped.
  EXPECT_EQ(events[7].text, "1,5 ms");
  EXPECT_FLOAT_EQ(events[8].amount, 3.f);
  EXPECT_TRUE(events[9].mod.R);
  // Naming right replaces the implied left button instead of adding to it.
  EXPECT_FALSE(events[9].mod.L);
}

TEST(EventScriptTest, BadLinesNameTheLineAndTheReason)
{
  struct Case {
    const char* script;
    const char* reason;
  };
  // Numbers such as nan and 1e30 are well formed but no usable coordinates, so they get a
  // different reason from a missing number. The first case fails on its second line to show that
  // lines count from 1.
  const Case cases[] = {
    {"move 1 2\nclik 3 4", "line 2: unknown command 'clik'"},
    {"click 1", "line 1: 'click' needs 2 numbers"},
    {"click 1 nan", "line 1: 'nan' is not a usable number"},
    {"click 1 1e30", "line 1: '1e30' is not a usable number"},
    {"click 1 2 hyper", "line 1: unknown modifier 'hyper'"},
    {"key", "line 1: 'key' needs a key name or code"},
    {"key 999", "line 1: 'key' needs a key name or code"},
    {"type", "line 1: 'type' needs a text"},
    {"idle 0", "line 1: 'idle' takes a count from 1 to 10000"},
    {"idle 2.5", "line 1: 'idle' takes a count from 1 to 10000"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(c.script, '\n', events, error)) << c.script;
    EXPECT_EQ(error, c.reason);
  }
}

TEST(KvShotOptionsTest, RefusesBadOptions)
{
  // Rows that carry -o a.png can fail only through what follows it. The CLAP row pairs two options
  // that are each valid alone: --program means no host around the plug-in, --format asks for one.
  const std::vector<std::vector<std::string>> bad = {
    {},  // no output
    {"-o", "a.png", "--rate", "fast"},
    {"-o", "a.png", "--size", "10x"},
    {"-o", "a.png", "--size", "0x10"},
    {"-o", "a.png", "--size", "10x10x"},
    {"-o", "a.png", "--scale", "0"},
    {"-o", "a.png", "--param", "=3"},
    {"-o", "a.png", "--params", "/no/such/file"},
    {"-o", "a.png", "--frobnicate"},
    {"-o", "a.png", "--signal"},
    {"-o", "a.png", "--seconds", "0"},
    {"-o", "a.png", "--format", "AAX"},
    {"-o", "a.png", "--format", "CLAP", "--program"},
    {"-o"},
  };
  for (const auto& args : bad) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, o, error));
    EXPECT_FALSE(error.empty());
  }
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"-o", "x.png", "--size", "640x480", "--scale", "1.5", "--param", "Gain=-3 dB"}, o, error));
  EXPECT_EQ(o.width, 640);
  EXPECT_FLOAT_EQ(o.scale, 1.5f);
  ASSERT_EQ(o.params.size(), 1u);
  // The value is all that follows the equals sign, kept as text with its minus sign and unit.
  EXPECT_EQ(o.params[0].second, "-3 dB");
}

// The names the README gives the products find the programs kv_add_kvshot named after the deliverables.
TEST(KvShotOptionsTest, ProductsAreAskedForByTheirNames)
{
  const struct {
    const char* asked;
    const char* program;  // kvshot-<this>
  } cases[] = {
    {"Ferrowin", "kv-ferrowin"}, {"KV Ferrowin", "kv-ferrowin"}, {"kv-ferrowin", "kv-ferrowin"},
    {"Brakkor", "kvbrakkor"},    {"Duovex", "kvduovex"},         {"Versamo", "kvversamo"},
    {"Levora", "levora"},        {"KV Levora", "levora"},        {"GLIMRA", "glimra"},
  };
  for (const auto& c : cases) {
    // Both sides pass through ProductKey: "KV Ferrowin" and "kv-ferrowin" both become
    // "kvferrowin", then "ferrowin".
    EXPECT_EQ(ProductKey(c.asked), ProductKey(c.program)) << c.asked;
  }
  EXPECT_NE(ProductKey("Levora"), ProductKey("Ferrowin"));
  EXPECT_EQ(ProductKey("kv"), "kv") << "a bare prefix stays a name";
}

// A size is taken only within the editor's own limits; a fixed editor keeps its size. Each change is said.
TEST(KvShotOptionsTest, TheSizeStaysWithinTheEditorsLimits)
{
  iplug::Config fixed;
  fixed.editorWidth = 500;
  fixed.editorHeight = 366;
  iplug::Config pinned = fixed;  // resizable by the flag, with one size as its limits
  pinned.hostResize = true;
  pinned.minWidth = pinned.maxWidth = 500;
  pinned.minHeight = pinned.maxHeight = 366;
  iplug::Config ranged;
  ranged.hostResize = true;
  ranged.minWidth = 900;
  ranged.minHeight = 540;
  ranged.maxWidth = 2600;
  ranged.maxHeight = 1600;
  iplug::Config open = ranged;  // no upper limit
  open.maxWidth = open.maxHeight = 0;
  const struct {
    const char* name;
    const iplug::Config& config;
    // Current is the size before the request; a fixed editor falls back to it.
    EditorSize current, requested, expected;
    const char* note;
  } cases[] = {
    {"fixed", fixed, {500, 366}, {2000, 2000}, {500, 366},
     "--size 2000x2000: P's editor has the one size 500x366, pictured so"},
    {"pinned by its limits", pinned, {500, 366}, {200, 100}, {500, 366},
     "--size 200x100: P's editor has the one size 500x366, pictured so"},
    {"fixed, asked its own size", fixed, {500, 366}, {500, 366}, {500, 366}, ""},
    {"below the limits", ranged, {1100, 640}, {400, 300}, {900, 540},
     "--size 400x300: P's editor takes 900x540 to 2600x1600, pictured at 900x540"},
    {"above on one side", ranged, {1100, 640}, {3000, 800}, {2600, 800},
     "--size 3000x800: P's editor takes 900x540 to 2600x1600, pictured at 2600x800"},
    {"within", ranged, {1100, 640}, {1200, 700}, {1200, 700}, ""},
    {"no upper limit", open, {1100, 640}, {8000, 8000}, {8000, 8000}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each side is held to its limits separately: 3000x800 against 900x540 to 2600x1600 gives
    // 2600x800, the height being in range already.
    const EditorSize got = FitEditorSize(c.config, c.current, c.requested);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    // The note is built from the request and the fitted size and has to be empty when the two are
    // equal.
    EXPECT_EQ(SizeChangeNote(c.config, "P", c.requested, got), c.note);
  }
}

}  // namespace
}  // namespace kvshot
