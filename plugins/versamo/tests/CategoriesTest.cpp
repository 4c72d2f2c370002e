// Categories of the browser and its model: classification, the maker's products, search, grouping and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosting/BrowserState.h"
#include "hosting/Categories.h"

namespace pc {
namespace {

// Runs Classify, ApplyMakerRule and BrowserState over small tables of plug-ins. The browser tests
// set the model's search, filter, grouping or selection fields, call Rebuild with a list, and then
// read the groups, rows and corrected positions. One BrowserState serves several Rebuild calls
// within a test, so a selection left by one step is the input of the next.
TEST(Categories, SubCategoriesDecideBeforeTheName)
{
  // The first sub-category that decides wins, so swapping Restoration and Reverb swaps the result.
  // "Stereo" gives way to a name that says more: "Big Delay" makes it Delay. Semicolons, commas
  // and stray blanks also separate the parts.
  struct Case {
    const char* sub;
    const char* name;
    const char* category;
  } cases[] = {
      {"Fx|Dynamics", "", "Dynamics"},          {"Fx|EQ", "", "EQ"},
      {"Fx|Pitch Shift", "", "Pitch"},          {"Fx|Network", "", "Tools"},
      {"Fx|Up-Downmix", "", "Spatial"},         {"Fx|Stereo", "Big Delay", "Delay"},
      {"Fx|Restoration|Reverb", "", "Restoration"}, {"Fx|Reverb|Restoration", "", "Reverb"},
      {"Fx; Reverb ,x", "", "Reverb"},          {"", "Tape Delay", "Delay"},
      {"", "De-Reverb Pro", "Restoration"},     {"", "Stereo Compressor", "Dynamics"},
      {"", "Zzyzx", "Other"},                   {"FX|SOMETHING", "EQ Five", "EQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " / " + c.name);
    EXPECT_EQ(Classify(c.sub, c.name), c.category);
  }
}

TEST(Categories, TheMakersOwnProducts)
{
  // The prefix is "KV" with its space, so "KVOrbestin" stays untouched. A known product gets its
  // own category; an unknown one, like "Unheard-Of", keeps the category it came with.
  struct Case {
    PluginRef in;
    const char* name;
    const char* vendor;
    const char* category;
  } cases[] = {
      {{0, "p", "", "KV Orbestin", "Someone", "Other"}, "Orbestin", "Kelvara Audio", "Spatial"},
      {{0, "p", "", "Glimra", "KELVARA AUDIO", "Other"}, "Glimra", "Kelvara Audio", "Analyzer"},
      {{0, "p", "", "KV Unheard-Of", "", "Delay"}, "Unheard-Of", "Kelvara Audio", "Delay"},
      {{0, "p", "", "KVOrbestin", "Someone", "Other"}, "KVOrbestin", "Someone", "Other"},
  };
  // Each case is a copy because ApplyMakerRule edits its argument in place.
  for (Case c : cases) {
    SCOPED_TRACE(c.in.name);
    ApplyMakerRule(c.in);
    EXPECT_EQ(c.in.name, c.name);
    EXPECT_EQ(c.in.vendor, c.vendor);
    EXPECT_EQ(c.in.category, c.category);
  }
  EXPECT_EQ(ToLower("ÄBC xyz"), "Äbc xyz") << "only ASCII letters change";
}

std::vector<PluginRef> Scanned()
{
  // The first two differ only in letter case and format; an empty vendor and an empty category are
  // there to reach the fallback groups.
  return {{kFormatVst3, "a", "", "Verb One", "Acme", "Reverb"}, {kFormatClap, "b", "", "verb one", "Acme", "Reverb"},
          {kFormatVst3, "c", "", "Comp", "", "Dynamics"},     {kFormatClap, "d", "", "Thing", "zeta", ""},
          {kFormatVst3, "e", "", "Alpha EQ", "Beta", "EQ"}};
}

TEST(Browser, GroupsRowsAndSearch)
{
  BrowserState b;
  // Even an empty list has the "All" group, but no row to select, hence -1.
  b.Rebuild({});
  ASSERT_EQ(b.groups.size(), 1u);
  EXPECT_EQ(b.groups[0].name, "All");
  EXPECT_EQ(b.selectedRow, -1);

  b.Rebuild(Scanned());
  std::vector<std::string> names;
  for (const auto& g : b.groups) names.push_back(g.name + ":" + std::to_string(g.count));
  // Groups do not come in alphabetical order here, and the entry without a category is counted
  // under "Other".
  EXPECT_EQ(names, (std::vector<std::string>{"All:5", "EQ:1", "Dynamics:1", "Reverb:2", "Other:1"}));
  names.clear();
  for (const auto& r : b.rows) names.push_back(r.name + "/" + r.format);
  // Names sort without regard to case; of the two equal ones the CLAP row comes first, although
  // the scan lists it second.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha EQ/VST3", "Comp/VST3", "Thing/CLAP", "verb one/CLAP", "Verb One/VST3"}));
  EXPECT_EQ(b.rows[2].category, "Other");
  EXPECT_EQ(b.selectedRow, 0);

  // Words match in any order and may come from different fields, the format included. "other"
  // finds nothing, so the fallback label is not searched. formatCount applies the format filter
  // but not the search: "verb" with filter 1 shows 1 row out of 3 VST3 entries.
  struct Case {
    const char* search;
    int32_t filter;
    size_t rows;
    int32_t formatCount;
  } cases[] = {{"clap", 0, 2, 5},      {"acme one", 0, 2, 5}, {"one acme", 0, 2, 5}, {"other", 0, 0, 5},
               {"", 2, 0, 0},          {"", 3, 2, 2},         {"verb", 1, 1, 3},     {"  ", 0, 5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.search << "' filter " << c.filter);
    b.searchText = c.search;
    b.formatFilter = c.filter;
    b.Rebuild(Scanned());
    EXPECT_EQ(b.rows.size(), c.rows);
    EXPECT_EQ(b.formatCount, c.formatCount);
  }
}

TEST(Browser, TheSelectedGroupSurvivesOnlyWhereItStillExists)
{
  BrowserState b;
  b.groupByVendor = 1;
  b.Rebuild(Scanned());
  std::vector<std::string> names;
  for (const auto& g : b.groups) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"All", "Acme", "Beta", "Unknown", "zeta"}));
  b.selectedGroup = 1;
  b.Rebuild(Scanned());
  EXPECT_EQ(b.selectedGroup, 1);
  EXPECT_EQ(b.rows.size(), 2u);
  // Only "Comp" matches, whose group is "Unknown". Keeping the bare index 1 would silently select
  // that group, so the selection must follow the name and fall back to "All".
  b.searchText = "comp";
  b.Rebuild(Scanned());
  EXPECT_EQ(b.selectedGroup, 0) << "Acme has no match left";
  b.searchText.clear();
  b.selectedGroup = 1;
  b.Rebuild(Scanned());
  b.groupByVendor = 0;
  b.Rebuild(Scanned());
  EXPECT_EQ(b.selectedGroup, 0) << "no category is called Acme";
}

TEST(Browser, ScrollPositionsStayInsideTheLists)
{
  std::vector<PluginRef> many;
  for (int i = 0; i < 25; ++i) many.push_back({kFormatClap, "p" + std::to_string(i), "", "P" + std::to_string(i), "", ""});
  BrowserState b;
  b.listScroll = 20;
  b.groupScroll = 5;
  b.selectedRow = 40;
  b.Rebuild(many);
  // A full page is 10 rows, so 25 rows allow a scroll of at most 15; the selected row is cut to
  // the last index, 24. Eight rows fit on one page and bring the scroll back to 0.
  EXPECT_EQ(b.listScroll, 15);
  EXPECT_EQ(b.groupScroll, 0);
  EXPECT_EQ(b.selectedRow, 24);
  many.resize(8);
  b.Rebuild(many);
  EXPECT_EQ(b.listScroll, 0);
}

}  // namespace
}  // namespace pc
