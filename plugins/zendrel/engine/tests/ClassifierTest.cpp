// The track-name classifier and the grouping of a list of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrackClassifier.h"

namespace {

using namespace zendrel;

// One name with everything the classifier must return for it. Label and order are what the track
// list shows and sorts by, so a changed value here changes the editor's grouping.
struct NameCase {
  const char* name;
  TrackCategory category;
  const char* key;
  const char* label;
  int order;
};

TEST(TrackClassifier, NamesGiveCategoryKeyLabelAndOrder)
{
  // The rows pin down where rules compete. "Bass Drum" is a kick but "Bass DI" a bass; "Snare
  // Bottom" stays a snare although "Bottom" alone matches toms. A floor tom counts on from 3, so
  // "Floor Tom 2" is tom 4, and "Tom 7" is held at 4 as well. Numbered toms have order number + 2.
  // Unknown names keep their normalised text as key, with order 0.
  const NameCase cases[] = {
      {"Kick In", Kick, "kick", "KICK", 1},
      {"KickIn", Kick, "kick", "KICK", 1},
      {"kick_in", Kick, "kick", "KICK", 1},
      {"BD IN", Kick, "kick", "KICK", 1},
      {"Bass Drum", Kick, "kick", "KICK", 1},
      {"Bassdrum", Kick, "kick", "KICK", 1},
      {"Snare Bottom", Snare, "snare", "SNARE", 2},
      {"SN BTM", Snare, "snare", "SNARE", 2},
      {"Bass DI", Bass, "bass", "BASS", 10},
      {"Subbass", Bass, "bass", "BASS", 10},
      {"Tom 1", Toms, "tom1", "TOM 1", 3},
      {"T1", Toms, "tom1", "TOM 1", 3},
      {"Rack Tom", Toms, "toms", "TOMS", 3},
      {"Floor Tom", Toms, "tom3", "TOM 3", 5},
      {"Floor Tom 2", Toms, "tom4", "TOM 4", 6},
      {"Hi Tom", Toms, "tom1", "TOM 1", 3},
      {"Tom 7", Toms, "tom4", "TOM 4", 6},
      {"Tom 3 Top", Toms, "tom3", "TOM 3", 5},
      {"OH L", Overheads, "overheads", "OVERHEADS", 8},
      {"Custom Fx", Toms, "toms", "TOMS", 3},
      {"Bottom", Toms, "toms", "TOMS", 3},
      {"Gesang", Vocals, "vocals", "VOCALS", 13},
      {"Gitarre Links", Guitar, "guitar links", "GUITAR LINKS", 11},
      {"Guitar Lead DI", Guitar, "guitar lead", "GUITAR LEAD", 11},
      {"Lead Vox Dbl", Vocals, "vocals lead dbl", "VOCALS LEAD DBL", 13},
      {"HH", HiHat, "hihat", "HI-HAT", 9},
      {"Room Mono", Room, "room", "ROOM", 7},
      {"Track 3", None, "track 3", "TRACK 3", 0},
      {"R\xC3\xB6hre", None, "roehre", "ROEHRE", 0},
      {"Ro\xCC\x88hre", None, "roehre", "ROEHRE", 0},
      {"--", None, "", "", 0},
      {"", None, "", "", 0},
  };
  for (const NameCase& c : cases) {
    // Names the row in a failure message, as the expectations carry on after a mismatch.
    SCOPED_TRACE(c.name);
    const TrackClassification r = ClassifyTrackName(c.name);
    EXPECT_EQ(r.category, c.category);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.order, c.order);
  }
}

TEST(TrackClassifier, NormalizingSplitsBoundariesAndFoldsUmlauts)
{
  // A space goes in where lower case meets upper case and where letters meet digits. The escaped
  // rows spell UTF-8 bytes, including sequences cut short.
  const std::pair<std::string, std::string> cases[] = {
      {"KickIn", "kick in"},
      {"Tom2", "tom 2"},
      {"OH2L", "oh 2 l"},
      {"\xC3\x84\xC3\xA4\xC3\x96\xC3\xBC\xC3\x9F", "aeaeoeuess"},
      {"a\xC3\xA9", "a  "},          // another second byte: two spaces, one per byte
      {"Kick\xC3", "kick "},         // a lead byte at the end is not read past
      {"Kick\xCC", "kick "},
      {"\xCC\x88x", "x"},            // a diaeresis with nothing before it adds nothing
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeTrackName(in), out) << in;
}

TEST(TrackClassifier, SideAndStem)
{
  // Side is 1 for left, 2 for right and 0 for neither; the stem is the normalised name without the
  // side, so both halves of a pair share it.
  struct Case {
    const char* name;
    int side;
    const char* stem;
  };
  const Case cases[] = {{"OH L", 1, "oh"}, {"OHL", 1, "oh"}, {"ohr", 2, "oh"}, {"Gtr Amp L", 1, "gtr amp"},
                        {"Gtr Amp R", 2, "gtr amp"}, {"Gitarre Links", 1, "gitarre"}, {"Overheads", 0, "overheads"}};
  for (const Case& c : cases) {
    const SideAndStem s = SplitSideAndStem(c.name);
    EXPECT_EQ(s.side, c.side) << c.name;
    EXPECT_EQ(s.stem, c.stem) << c.name;
  }
}

TEST(TrackClassifier, GroupingOrdersGroupsAndFindsPairs)
{
  // The positions in this list matter: the expected members below are indices into it.
  const std::vector<std::string> names{"Fx Return", "OH R", "Kick", "Fx Return", "Track 5", "OH L", "Floor Tom",
                                       "Rack Tom", "Overheads"};
  const TrackGrouping g = ClassifyTrackNames(names);
  std::vector<std::string> keys;
  for (const NameGroup& ng : g.groups) keys.push_back(ng.key);
  // Two tracks named alike keep their own key at rank 0; a lone unknown name goes to OTHER last.
  EXPECT_EQ(keys, (std::vector<std::string>{"fx return", "kick", "toms", "tom3", "overheads", "other"}));
  EXPECT_EQ(g.groups[0].members, (std::vector<int32_t>{0, 3}));
  // Left, right and the plain overhead track share one group, listed in input order.
  EXPECT_EQ(g.groups[4].members, (std::vector<int32_t>{1, 5, 8}));
  EXPECT_FALSE(g.groups[5].notOther);
  // OTHER has order 0 like the first group and still comes last, so order alone does not decide
  // the position.
  EXPECT_EQ(g.groups[5].order, 0);
  EXPECT_EQ(g.groups[5].label, "OTHER");

  // 0 means no pair. OH R and OH L form pair 1; "Overheads" has no side, and two tracks with the
  // same name are not a pair either.
  EXPECT_EQ(g.pairOfTrack, (std::vector<int32_t>{0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(g.micRole, (std::vector<int32_t>{0, 2, 1, 0, 0, 2, 1, 1, 2}));
  // The two toms get different parts, while overheads and unknown tracks get 0.
  EXPECT_EQ(g.drumPart, (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 13, 107, 0}));
}

TEST(TrackClassifier, AnyBytesAsNames)
{
  // Every byte value once, NUL included. The other inputs are lead bytes without a continuation
  // and a string of NULs, which needs an explicit length.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  for (const std::string& name : {bytes, std::string(5000, '\xC3'), std::string(3, '\0'), std::string("\xCC")}) {
    const TrackClassification r = ClassifyTrackName(name);
    // Whatever the input, a key holds only lower-case letters, digits and spaces; an empty key
    // passes too.
    for (char c : r.key) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ');
  }
  // No names give no groups at all, not even an empty OTHER.
  EXPECT_EQ(ClassifyTrackNames({}).groups.size(), 0u);
}

}  // namespace
