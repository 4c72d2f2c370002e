#include "tools/kvshot/EventScript.h"

#include <gtest/gtest.h>

#include "tools/kvshot/KvShot.h"
#include "tools/kvshot/ProductSlug.h"

namespace kvshot {
namespace {

using Kind = ScriptEvent::Kind;

TEST(EventScriptTest, ParsesEveryCommand)
{
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("move 1 2; click 3 4 shift ctrl; dblclick 5 6; drag 1 2 30.5 40 alt;"
                          "wheel 7 8 -2 shift; key Escape; key a shift; type 1,5 ms; idle 3; down 1 1 right; up 1 1"
                          "; # comment;;",
                          ';', events, error))
    << error;
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(events[0].kind, Kind::Move);
  EXPECT_FALSE(events[0].mod.L);
  EXPECT_TRUE(events[1].mod.S && events[1].mod.C && events[1].mod.L);
  EXPECT_EQ(events[3].kind, Kind::Drag);
  EXPECT_FLOAT_EQ(events[3].x2, 30.5f);
  EXPECT_TRUE(events[3].mod.A);
  EXPECT_FLOAT_EQ(events[4].amount, -2.f);
  EXPECT_EQ(events[5].vk, 27);
  EXPECT_EQ(events[6].vk, 'A');
  EXPECT_TRUE(events[6].mod.S);
  EXPECT_EQ(events[7].text, "1,5 ms");
  EXPECT_FLOAT_EQ(events[8].amount, 3.f);
  EXPECT_TRUE(events[9].mod.R);
  EXPECT_FALSE(events[9].mod.L);
}

TEST(EventScriptTest, BadLinesNameTheLineAndTheReason)
{
  struct Case {
    const char* script;
    const char* reason;
  };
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
  EXPECT_EQ(o.params[0].second, "-3 dB");
}

TEST(KvShotOptionsTest, ProductSlugs)
{
  EXPECT_EQ(ProductSlug("KV Ferrowin"), "kv-ferrowin");
  EXPECT_EQ(ProductSlug("Glimra"), "glimra");
  EXPECT_EQ(ProductSlug("  KV  Quillmark!! "), "kv-quillmark");
}

}  // namespace
}  // namespace kvshot
