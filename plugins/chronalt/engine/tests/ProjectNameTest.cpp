/*
 * Checks how a project name is cut out of a host's window title, and how the host's name picks the
 * rule for it. HostKindFromName yields a number, and ProjectNameFromTitle cuts by the rule of that
 * number, so the kinds in both tables have to agree.
 */
#include <gtest/gtest.h>

#include "ProjectName.h"

namespace {

struct TitleCase {
  // The number HostKindFromName gives for the host; 0 is a host it does not know.
  int kind;
  const char* title;
  // The expected result, empty when the title holds no project name.
  const char* name;
};

class ProjectNameFromTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ProjectNameFromTitle, CutsTheNameByTheHostsRule)
{
  EXPECT_EQ(chronalt::ProjectNameFromTitle(GetParam().title, GetParam().kind), GetParam().name);
}

// The rows pin down which separator counts. Kind 0 takes what follows the last " - " and drops one
// extension: "x - a.cpr.npr" gives "a.cpr". Kind 9 drops the leading "*" and the ending " -
// Ardour" but keeps inner dashes, so "*Live - Take 2 - Ardour" gives "Live - Take 2". Kind 10
// treats a title as a path only when it starts with a slash, which is why "AC/DC cover" stays
// whole.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ProjectNameFromTitle,
    ::testing::Values(
        TitleCase{3, "My Song [/home/me/My Song.RPP] - REAPER v7.1", "My Song"},
        TitleCase{3, "My Song [x] - modified - more", "My Song"},
        TitleCase{1, "Cubase Pro 13 - Ballad.cpr", "Ballad"},
        TitleCase{1, "Cubase Pro 13", ""},
        TitleCase{6, "Studio One - Demo.song", "Demo"},
        TitleCase{4, "Edit: Session 4", "Session 4"},
        TitleCase{4, "Mix: Session 4.ptx", "Session 4"},
        TitleCase{4, "Pro Tools", ""},
        TitleCase{5, "Live Set [Live Set Project] - Ableton Live 12 Suite", "Live Set"},
        TitleCase{5, "Jam.als", "Jam"},
        TitleCase{2, "Tune - Tracks", "Tune"},
        TitleCase{7, "Beat.bwproject", "Beat"},
        TitleCase{8, "Loop.flp - FL Studio 21", "Loop"},
        TitleCase{8, "FL Studio 21", ""},
        TitleCase{0, "Host - Folder - Tune.rpp", "Tune"},
        TitleCase{0, "  Whole title  ", "Whole title"},
        TitleCase{0, " \t ", ""},
        TitleCase{0, "x - a.cpr.npr", "a.cpr"},
        // Ardour's and Qtractor's main windows as they title them (Qtractor: read under Xvfb).
        TitleCase{9, "sess - Ardour", "sess"},
        TitleCase{9, "*Live - Take 2 - Ardour", "Live - Take 2"},
        TitleCase{9, "Ardour", ""},
        TitleCase{10, "Untitled0 \u2014 Qtractor", "Untitled0"},
        TitleCase{10, "My Song [modified] \u2014 Qtractor", "My Song"},
        TitleCase{10, "My Song - Qtractor", "My Song"},
        TitleCase{10, "Qtractor", ""},
        // Qtractor's default title shows the session file's complete path.
        TitleCase{10, "/home/u/songs/check/check.qts \u2014 Qtractor", "check"},
        TitleCase{10, "/home/u/songs/check/check.qts [modified] \u2014 Qtractor", "check"},
        TitleCase{10, "/home/u/My [old] songs/Take 2.qtz [modified] \u2014 Qtractor", "Take 2"},
        TitleCase{10, "/home/u/a \u2014 b/Mix.qts \u2014 Qtractor", "Mix"},
        TitleCase{10, "check.qts \u2014 Qtractor", "check"},
        TitleCase{10, "AC/DC cover \u2014 Qtractor", "AC/DC cover"},
        TitleCase{10, "/home/u/songs/ \u2014 Qtractor", ""},
        // A session file keeps no extension, whatever it is; a name without folder keeps its dots.
        TitleCase{10, "/home/u/songs/all.qtr \u2014 Qtractor", "all"},
        TitleCase{10, "/home/u/songs/all.qtr [modified] \u2014 Qtractor", "all"},
        TitleCase{10, "/home/u/v1.2/Mix v1.2.qts \u2014 Qtractor", "Mix v1.2"},
        TitleCase{10, "/home/u/songs/.take \u2014 Qtractor", ".take"},
        TitleCase{10, "Mix v1.2 \u2014 Qtractor", "Mix v1.2"},
        // Other hosts keep their forms: a path or a Qtractor extension is theirs to show.
        TitleCase{9, "/home/u/sess.qts - Ardour", "/home/u/sess.qts"},
        TitleCase{0, "Host - /home/u/check.qts", "/home/u/check.qts"}));

// Names may carry a version, as "Nuendo 13" does, and two hosts may share a kind: Nuendo gets
// Cubase's 1. An unknown or empty name gives 0, the general rule.
TEST(HostKind, FromTheHostsName)
{
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"REAPER", 3},       {"Cubase", 1}, {"Nuendo 13", 1}, {"Pro Tools", 4},  {"Ableton Live 12", 5},
               {"Studio One", 6},   {"Logic Pro", 2}, {"Bitwig Studio", 7}, {"FL Studio", 8}, {"Ardour", 9},
               {"Qtractor", 10},    {"kvhost", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(chronalt::HostKindFromName(c.name), c.kind) << c.name;
}

}  // namespace
