/*
 * Checks the work log from timed entries to text, merging and totals. AddWorkTime turns time
 * deltas into entries, Serialize and Parse carry them through a line-based text, and MergeFrom
 * joins two logs by entry id and time of change. Days and clock times depend on the process's time
 * zone, so tests that need a known zone use the UtcZone fixture. The open entry, named by its id,
 * is the one a further delta may still change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "LocalTime.h"
#include "WorkLog.h"

namespace {

using chronalt::LogEntry;
using chronalt::WorkLog;

class UtcZone : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The C library takes the zone from TZ when tzset is called. This runs before each test of the
    // fixture, so the other zone set in LocalTimeFollowsTheZone does not carry over.
    setenv("TZ", "UTC0", 1);
    tzset();
  }
};

using WorkLogTime = UtcZone;

TEST_F(WorkLogTime, DeltasGrowShrinkAndDropTheOpenEntry)
{
  WorkLog log;
  log.idPrefix = "abcd0001";
  // A delta ends at the given time, so this entry runs from 990 to 1000. The next call extends it
  // to 1000.1. The third comes 9.9 s after that end, more than 5 + 3, and opens an entry from 1005
  // to 1010. Taking 4.5 s off leaves 0.5 s, so that entry goes and the open id is cleared with it.
  log.AddWorkTime(10, 1000, "ann");
  log.AddWorkTime(0.1, 1000.1, "ann");
  log.AddWorkTime(5, 1010, "ann");     // more than delta + 3 s after the open entry: a new one
  log.AddWorkTime(-4.5, 1011, "ann");  // leaves it under a second: removed, no tombstone
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].id, "abcd0001-1000-1");
  EXPECT_DOUBLE_EQ(log.entries[0].start, 990);
  EXPECT_DOUBLE_EQ(log.entries[0].end, 1000.1);
  EXPECT_TRUE(log.openEntryId.empty());
}

TEST_F(WorkLogTime, AnotherPersonOrBadDeltaNeverExtendsTheOpenEntry)
{
  WorkLog log;
  log.AddWorkTime(60, 1000, "ann");
  // One second after the open entry's end is close enough to extend it, so only the other name
  // makes this a new entry.
  log.AddWorkTime(1, 1001, "bob");
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[1].person, "bob");
  // Time 1002 is within reach of the open entry, so the end staying at 1001 shows that the delta
  // itself was refused.
  for (double bad : {0.0, std::numeric_limits<double>::infinity(), std::nan("")}) log.AddWorkTime(bad, 1002, "bob");
  EXPECT_DOUBLE_EQ(log.entries[1].end, 1001);
  log.openEntryId.clear();
  log.AddWorkTime(-10, 1003, "bob");  // no open entry: nothing
  EXPECT_DOUBLE_EQ(log.entries[1].end, 1001);
}

TEST(WorkLogText, EscapedFieldsSurviveARoundTrip)
{
  WorkLog log;
  log.entries.push_back({"id\t1", "Zoë \\ Ann", 1.5, 2.25, "tab\there\nline \\ back\r", true, 3.125});
  log.openEntryId = "id\t1";
  const std::string text = log.Serialize();
  // The comment comes last in the line, after the deleted flag and the time of change, unlike in
  // the struct. Tabs, line feeds and backslashes are escaped; a carriage return is not. Reading
  // drops one carriage return at a line's end (the CrLf case below), so a comment that ends in one
  // gets a second, or it would lose its own.
  EXPECT_EQ(text, "CHRONALT-LOG\t1\nE\tid\\t1\tZoë \\\\ Ann\t1.500\t2.250\t1\t3.125\ttab\\there\\nline \\\\ back\r\r\n");
  WorkLog back;
  back.Parse(text);
  ASSERT_EQ(back.entries.size(), 1u);
  const LogEntry& e = back.entries[0];
  EXPECT_EQ(e.id, "id\t1");
  EXPECT_EQ(e.person, "Zoë \\ Ann");
  EXPECT_EQ(e.comment, "tab\there\nline \\ back\r");
  EXPECT_TRUE(e.deleted);
  EXPECT_DOUBLE_EQ(e.changed, 3.125);
}

// The fields named first describe the first entry after parsing and are not looked at when count
// is 0. The name becomes part of the test's name, where gtest takes no blanks or punctuation.
struct ParseCase {
  const char* name;
  std::string text;
  size_t count;
  std::string firstId, firstComment;
  double firstStart;
  bool firstDeleted;
};

class WorkLogParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WorkLogParse, ReadsWhatItCanAndDropsTheRest)
{
  const ParseCase& c = GetParam();
  WorkLog log;
  // An entry and an open id from before show that Parse replaces the log and does not add to it,
  // even when the text holds no entry.
  log.entries.push_back({"old", "x", 0, 1, "", false, 0});
  log.openEntryId = "old";
  log.Parse(c.text);
  EXPECT_TRUE(log.openEntryId.empty());
  ASSERT_EQ(log.entries.size(), c.count);
  if (c.count == 0) return;
  EXPECT_EQ(log.entries[0].id, c.firstId);
  EXPECT_EQ(log.entries[0].comment, c.firstComment);
  EXPECT_DOUBLE_EQ(log.entries[0].start, c.firstStart);
  EXPECT_EQ(log.entries[0].deleted, c.firstDeleted);
}

// A line needs seven fields after the E, and an eighth is ignored. A start that is no number reads
// as 0 and the entry stays, but an infinite or NaN start or end drops it. Only exactly "1" means
// deleted, so "2" and " 1" do not. Fields are split before escapes are resolved, so an escaped tab
// can be an id. An unknown escape loses its backslash, while one at the very end stays. Texts with
// zero bytes are built with their length, because a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, WorkLogParse,
    ::testing::Values(
        ParseCase{"HeaderOnly", "CHRONALT-LOG\t1\n", 0, "", "", 0, false},
        ParseCase{"NoHeader", "E\ta\tp\t1\t2\t0\t3\tc", 1, "a", "c", 1, false},
        ParseCase{"CrLf", "CHRONALT-LOG\t1\r\nE\ta\tp\t1\t2\t1\t3\tc\r\n", 1, "a", "c", 1, true},
        ParseCase{"SixFields", "E\ta\tp\t1\t2\t0\t3\n", 0, "", "", 0, false},
        ParseCase{"EightFields", "E\ta\tp\t1\t2\t0\t3\tc\textra\n", 1, "a", "c", 1, false},
        ParseCase{"EmptyId", "E\t\tp\t1\t2\t0\t3\tc\n", 0, "", "", 0, false},
        ParseCase{"EscapedTabId", "E\t\\t\tp\t1\t2\t0\t3\tc\n", 1, "\t", "c", 1, false},
        ParseCase{"StartNotANumber", "E\ta\tp\tsoon\t2\t0\t3\tc\n", 1, "a", "c", 0, false},
        ParseCase{"InfiniteStart", "E\ta\tp\tinf\t2\t0\t3\tc\n", 0, "", "", 0, false},
        ParseCase{"NanEnd", "E\ta\tp\t1\tnan\t0\t3\tc\n", 0, "", "", 0, false},
        ParseCase{"NanChangeKept", "E\ta\tp\t1\t2\t0\tnan\tc\n", 1, "a", "c", 1, false},
        ParseCase{"DeletedTwo", "E\ta\tp\t1\t2\t2\t3\tc\n", 1, "a", "c", 1, false},
        ParseCase{"DeletedBlankOne", "E\ta\tp\t1\t2\t 1\t3\tc\n", 1, "a", "c", 1, false},
        ParseCase{"CommentEscapes", "E\ta\tp\t1\t2\t0\t3\ta\\tb\\q\\\n", 1, "a", "a\tbq\\", 1, false},
        ParseCase{"ZeroBytesDropped", std::string("E\ta\0b\tp\t1\t2\t0\t3\tc\0\n", 19), 1, "ab", "c", 1, false},
        ParseCase{"Garbage", std::string("\0\xff\tE\nE\t\t\t\t\t\t\t\nE", 16), 0, "", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkLogText, KeepsDuplicatesAndSortsStablyByStart)
{
  WorkLog log;
  // Parse leaves both entries with id "b" in place. They start at the same time, so only a stable
  // sort keeps them in the order of the file.
  log.Parse("E\tb\tp\t5\t6\t0\t0\tfirst\nE\ta\tp\t1\t2\t0\t0\t\nE\tb\tp\t5\t7\t0\t0\tsecond\n");
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[0].id, "a");
  EXPECT_EQ(log.entries[1].comment, "first");
  EXPECT_EQ(log.entries[2].comment, "second");
}

TEST(WorkLogMerge, ANewerChangeWinsBeyondAMicrosecond)
{
  // Half a microsecond counts as the same change and keeps the own entry, so rounding cannot make
  // one log overwrite the other. A millisecond, the smallest step the text form writes, does
  // replace it.
  struct Case {
    double otherChanged;
    bool replaced;
  } cases[] = {{100.0000005, false}, {100.001, true}, {99.0, false}};
  for (const Case& c : cases) {
    WorkLog mine, theirs;
    mine.entries.push_back({"x", "ann", 0, 10, "mine", false, 100.0});
    theirs.entries.push_back({"x", "ann", 0, 20, "theirs", false, c.otherChanged});
    theirs.entries.push_back({"y", "bob", -5, 1, "", false, 1});
    EXPECT_TRUE(mine.MergeFrom(theirs));  // "y" is new either way
    ASSERT_EQ(mine.entries.size(), 2u);
    EXPECT_EQ(mine.entries[0].id, "y");  // sorted by start
    EXPECT_EQ(mine.entries[1].comment, c.replaced ? "theirs" : "mine") << c.otherChanged;
    // Merging the same log again finds nothing new, so the result tells whether anything changed.
    EXPECT_FALSE(mine.MergeFrom(theirs));
  }
}

// The team sync asks whether a merge would change the file's entries instead of merging into a second copy.
TEST(WorkLogMerge, WouldChangeAnswersAsTheMergeDoes)
{
  const LogEntry held{"x", "ann", 0, 10, "", false, 100.0};
  struct Case {
    const char* name;
    std::vector<LogEntry> incoming;
    bool changes;
  } cases[] = {
      {"nothing", {}, false},
      {"the same entry", {held}, false},
      {"newer by half a microsecond", {{"x", "ann", 0, 20, "", false, 100.0000005}}, false},
      {"newer by a millisecond", {{"x", "ann", 0, 20, "", false, 100.001}}, true},
      {"older", {{"x", "ann", 0, 20, "", false, 99.0}}, false},
      {"an unknown id", {held, {"y", "bob", 5, 6, "", false, 1}}, true},
      {"an empty id", {{"", "bob", 5, 6, "", false, 1}}, true},
      {"a deletion", {{"x", "ann", 0, 10, "", true, 101.0}}, true},
      {"a duplicate id, the first held one decides", {{"x", "ann", 0, 10, "", false, 100.0}, held}, false},
  };
  for (const Case& c : cases) {
    WorkLog file;
    // The file holds "x" twice, changed at 100 and at 50. An incoming "x" from 100 is newer than
    // the second but not than the first, and the first decides, so nothing changes.
    file.entries = {held, {"x", "ann", 0, 10, "", false, 50.0}};
    WorkLog log;
    log.entries = c.incoming;
    // The question has to come before the merge, which changes the file's entries and would turn a
    // true answer into false.
    EXPECT_EQ(file.MergeWouldChange(log), c.changes) << c.name;
    EXPECT_EQ(file.MergeFrom(log), c.changes) << c.name;
  }
}

TEST_F(WorkLogTime, AnEntryPastMidnightCountsForTheDayItStarted)
{
  const double day = 19000 * 86400.0;  // 2022-01-08 00:00 UTC
  WorkLog log;
  // This entry lasts from 23:00 to 01:00, and its whole 7200 s count for the 7th, with none for
  // the 8th. With bob's 60 s the total is 7260; the deleted entry's 60 s count nowhere.
  log.entries.push_back({"a", "ann", day - 3600, day + 3600, "", false, 0});
  log.entries.push_back({"b", "ann", day + 7200, day + 7260, "", true, 0});   // deleted
  log.entries.push_back({"c", "bob", day + 7200, day + 7260, "", false, 0});  // someone else
  EXPECT_EQ(chronalt::FormatDay(day - 3600), "2022-01-07");
  EXPECT_DOUBLE_EQ(log.DaySeconds("2022-01-07", "ann"), 7200);
  EXPECT_DOUBLE_EQ(log.DaySeconds("2022-01-08", "ann"), 0);
  EXPECT_DOUBLE_EQ(log.DaySeconds("2022-01-08", "bob"), 60);
  EXPECT_DOUBLE_EQ(log.TotalSeconds(), 7260);
  const auto totals = log.TotalsByPerson();
  EXPECT_DOUBLE_EQ(totals.at("ann"), 7200);
  EXPECT_DOUBLE_EQ(totals.at("bob"), 60);
}

TEST_F(WorkLogTime, LocalTimeFollowsTheZone)
{
  // EST5 is five hours behind UTC, so time 0, midnight on 1970-01-01, is 19:00 the day before. No
  // tzset follows here, so the formatting has to pick up the changed zone itself.
  setenv("TZ", "EST5", 1);
  EXPECT_EQ(chronalt::FormatClockTime(0), "19:00");
  EXPECT_EQ(chronalt::FormatDay(0), "1969-12-31");
}

TEST(WorkLogDates, TimesOutsideTheCalendarShowADash)
{
  // The last value is two days past the start of the year 10000 in UTC. The test sets no zone, and
  // two days are more than any zone's offset, so the local year has five digits everywhere.
  for (double t : {1e300, -1e300, std::numeric_limits<double>::infinity(), std::nan(""), 253402300800.0 + 86400 * 2}) {
    EXPECT_EQ(chronalt::FormatDay(t), "-") << t;
    EXPECT_EQ(chronalt::FormatClockTime(t), "-") << t;
    std::tm fields{};
    EXPECT_FALSE(chronalt::ToLocalTime(t, fields));
  }
}

TEST(WorkLogIds, RandomIdsAreSixteenHexDigits)
{
  const std::string a = chronalt::MakeRandomId(), b = chronalt::MakeRandomId();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Sixteen hex digits hold 64 bits, so two random ids are practically never equal by chance.
  EXPECT_NE(a, b);
}

}  // namespace
