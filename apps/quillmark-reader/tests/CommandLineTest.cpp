// The command line's tokens, modes and files, and the rule for a later start's files.
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "ReaderModes.h"

namespace kelvara::reader {
namespace {

// Spaces, tabs and line ends separate tokens, and either kind of quote is stripped. The empty pair
// of quotes before b yields no token.
TEST(CommandLine, Tokens)
{
  EXPECT_EQ(tokeniseCommandLine("  a.cpr\t\"My Song.rpp\"  'x'\r\n\"\" b"),
            juce::StringArray({"a.cpr", "My Song.rpp", "x", "b"}));
  EXPECT_TRUE(tokeniseCommandLine("").isEmpty());
}

TEST(CommandLine, ModesTable)
{
  const juce::File base("/work/dir");
  using M = CommandLine::Mode;
  // A mode applies only when its arguments are complete; otherwise the remaining words open as
  // files in the window. "--snapshot out.png" has no separate output, so out.png becomes a file.
  // In "--snapshot a.cpr --search out.png" the last word is the output, which leaves --search
  // without a value and makes it a file name.
  const struct {
    const char* line;
    M mode;
    const char* files;  // names, comma-separated
    const char* search;
    const char* output;
  } cases[] = {
      {"", M::window, "", "", ""},
      {"--snapshot out.png", M::window, "out.png", "", ""},
      {"--snapshot out.png x", M::snapshot, "out.png", "", "x"},
      {"--snapshot Song.cpr --search Bass out.png", M::snapshot, "Song.cpr", "Bass", "out.png"},
      {"--snapshot a.cpr --search out.png", M::snapshot, "a.cpr,--search", "", "out.png"},
      {"--snapshot -weird b.rpp o.png", M::snapshot, "-weird,b.rpp", "", "o.png"},
      {"--html a.rpp", M::window, "a.rpp", "", ""},
      {"--html a.rpp b.html", M::html, "", "", "b.html"},
      {"--html a.rpp b.html c", M::window, "a.rpp,b.html,c", "", ""},
      {"--search Bass", M::window, "Bass", "", ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(tokeniseCommandLine(c.line), base);
    EXPECT_EQ(line.mode, c.mode) << c.line;
    juce::StringArray names;
    for (const juce::File& f : line.files) names.add(f.getFileName());
    // Joining the names checks their order as well as their number.
    EXPECT_EQ(names.joinIntoString(","), c.files) << c.line;
    EXPECT_EQ(line.search, c.search) << c.line;
    EXPECT_EQ(line.output.getFileName(), c.output) << c.line;
  }
  // A relative path is resolved against the base folder, an absolute one is kept.
  const CommandLine html = parseCommandLine({"--html", "sub/a.rpp", "/abs/b.html"}, base);
  EXPECT_EQ(html.project.getFullPathName(), "/work/dir/sub/a.rpp");
  EXPECT_EQ(html.output.getFullPathName(), "/abs/b.html");
}

TEST(CommandLine, LaterStartsAppendWithinThreeSeconds)
{
  EXPECT_TRUE(appendsToLastLoad(1000, 1000));
  EXPECT_TRUE(appendsToLastLoad(3999, 1000));
  // Exactly 3000 ms is already too late.
  EXPECT_FALSE(appendsToLastLoad(4000, 1000));
  // 100 - 0xFFFFFF00 wraps to 356 ms in 32 bits, which is within the limit.
  EXPECT_TRUE(appendsToLastLoad(100, 0xFFFFFF00u)) << "across the counter's wrap";
}

}  // namespace
}  // namespace kelvara::reader
