/*
 * Checks how logged entries become the figures and texts of a report, and that times which cannot
 * be real add nothing to them. Entries made by a small helper go through a second helper into
 * BuildExportRequest, and the tests then look at rows, totals, person totals and formatted
 * strings. The fixture sets the zone to UTC and the language to English before each test, so
 * literals such as "09:00" and "(no name)" hold on every machine. Formatting, natural name order
 * and the currency table are tested directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AlbumRows.h"
#include "ReportData.h"
#include "ReportTools.h"

namespace chronalt {
namespace {

using test::kMarch1;
using ReportData = test::ReportTest;

// The id is built from the start alone, so entries with the same start share an id. Casting a
// double that int64_t cannot hold is undefined, hence the 9e18 limit, just below 2^63; other
// starts go through the double overload of to_string.
LogEntry Entry(const std::string& person, double start, double end, bool deleted = false, const std::string& comment = "")
{
  LogEntry e;
  // Hostile times (huge, not finite) have no whole number of seconds.
  const bool whole = std::isfinite(start) && std::fabs(start) < 9e18;
  e.id = "id" + (whole ? std::to_string(int64_t(start)) : std::to_string(start));
  e.person = person;
  e.start = start;
  e.end = end;
  e.deleted = deleted;
  e.comment = comment;
  return e;
}

// The rate is 50 per hour, so expected amounts follow from the hours: 1.5 h gives 75. The creation
// time is fixed at kMarch1 to keep createdText constant.
ExportRequest Build(const std::vector<LogEntry>& entries, double before = 0.0)
{
  return BuildExportRequest(entries, before, "Song", 50.0, "EUR", "\u20AC", kMarch1, kCreatedByText, true, 0.0, 0);
}

// Entries with times no clock can hold (merged from a damaged or crafted team file) count nothing, on the main
// clock as in the reports and the album: one rule for all of them.
TEST_F(ReportData, TheClockTheReportsAndTheAlbumCountTheSameEntries)
{
  WorkLog log;
  // Ann's hour is the one usable entry. The others have both ends out of range, a plausible start
  // with an impossible or infinite end, a start before 1970, or both ends just past
  // kLatestWallTime.
  log.entries = {Entry("ann", kMarch1, kMarch1 + 3600),
                 Entry("ann", 1e300, 1e301),
                 Entry("bob", kMarch1, 1e300),
                 Entry("bob", -7200, 60),
                 Entry("bob", kLatestWallTime + 10, kLatestWallTime + 20),
                 Entry("bob", kMarch1, std::numeric_limits<double>::infinity())};
  EXPECT_DOUBLE_EQ(log.TotalSeconds(), 3600);
  EXPECT_DOUBLE_EQ(log.TotalsByPerson()["bob"], 0);
  EXPECT_DOUBLE_EQ(log.DaySeconds("2024-03-01", "ann"), 3600);
  EXPECT_DOUBLE_EQ(Build(log.entries).totalHours, 1.0);
  AlbumRow row;
  // The album gets the same entries as serialized text, so the rule must also hold after that
  // round trip. The huge secondsBeforeLog must be dropped too, or the total would not be 3600.
  row.logText = log.Serialize();
  row.secondsBeforeLog = 1e300;
  EXPECT_DOUBLE_EQ(SummariseSongLog(row).total, 3600);
}

TEST_F(ReportData, TextsOfDatesClocksDurationsAndMoney)
{
  EXPECT_EQ(FormatDate(kMarch1, 0), "01.03.2024");
  EXPECT_EQ(FormatDate(kMarch1, 1), "2024-03-01");
  EXPECT_EQ(FormatDate(kMarch1, 2), "03/01/2024");
  // An unknown style number falls back to style 0.
  EXPECT_EQ(FormatDate(kMarch1, 7), "01.03.2024");
  EXPECT_EQ(FormatDate(kMarch1 - 9 * 3600 - 0.4, 1), "2024-03-01");  // rounds to the nearest second
  // kMarch1 minus nine hours is midnight. Going back 0.4 s rounds to midnight again, while 0.6 s
  // rounds to 23:59:59 of the day before, 29 February in a leap year.
  EXPECT_EQ(FormatDate(kMarch1 - 9 * 3600 - 0.6, 1), "2024-02-29");
  EXPECT_EQ(FormatDateOrEmpty(0, 1), "");
  EXPECT_EQ(FormatReportClock(kMarch1 + 59.6), "09:01");

  // Seconds are rounded before they are split, so 3599.5 becomes a full hour. Hours do not wrap
  // into days: 90061 = 25 * 3600 + 61 gives 25:01:01. Negative input gives zero.
  const struct {
    double seconds;
    const char* text;
  } durations[] = {{7, "0:00:07"}, {3599.5, "1:00:00"}, {90061, "25:01:01"}, {450180, "125:03:00"}, {-5, "0:00:00"}};
  for (const auto& d : durations) EXPECT_EQ(FormatDuration(d.seconds), d.text) << d.seconds;

  EXPECT_EQ(FormatMoney(1234.5, true), "1234,50");
  EXPECT_EQ(FormatMoney(1234.5, false), "1234.50");
  EXPECT_EQ(FormatMoney(-0.004, false), "-0.00");
}

TEST_F(ReportData, HostileTimesNeverReachTheCalendar)
{
  const double inf = std::numeric_limits<double>::infinity();
  // The last value is finite and would fit an int64_t, so a check for finite numbers alone would
  // not pass here.
  for (double t : {1e300, -1e300, inf, std::nan(""), 253402300800.0 * 2}) {
    EXPECT_EQ(FormatDate(t, 0), "-") << t;
    EXPECT_EQ(FormatReportClock(t), "-") << t;
  }
  for (double d : {inf, std::nan(""), 2e15}) EXPECT_EQ(FormatDuration(d), "0:00:00") << d;
  // A span the log could hold but no one worked: it counts nothing.
  const ExportRequest r = Build({Entry("ann", -1e300, 1e300), Entry("ann", 0, 2e15)});
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(r.totalDurationText, "0:00:00");
  EXPECT_EQ(r.totalHours, 0.0);
}

TEST_F(ReportData, NaturalOrderOfNames)
{
  EXPECT_TRUE(NaturalLess("Take 9", "Take 10"));
  EXPECT_TRUE(NaturalLess("Take 10", "take 11"));
  // False in both directions means the two names count as equal: case is ignored, and so are
  // leading zeros in the Track pair below. A sort that needs a fixed order for such names must
  // break the tie itself.
  EXPECT_FALSE(NaturalLess("song", "SONG"));
  EXPECT_FALSE(NaturalLess("SONG", "song"));
  EXPECT_FALSE(NaturalLess("Track 007", "Track 7"));
  EXPECT_FALSE(NaturalLess("Track 7", "Track 007"));
  EXPECT_TRUE(NaturalLess("Song 2", "Song 10"));
  EXPECT_TRUE(NaturalLess("a", "ab"));
  EXPECT_FALSE(NaturalLess("same", "same"));
  EXPECT_TRUE(NaturalLess("a0", "a00x"));  // equal zero runs, then a is used up
}

TEST_F(ReportData, RowsTotalsAndPersons)
{
  const ExportRequest empty = Build({});
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.personTotals.empty());
  EXPECT_EQ(empty.totalDurationText, "0:00:00");
  EXPECT_EQ(empty.createdText, "01.03.2024 09:00");

  // Time before the log gets a row of its own, without a date, but 0.4 s is too little for one.
  EXPECT_TRUE(Build({}, 0.4).rows.empty());
  const ExportRequest before = Build({}, 1.0);
  ASSERT_EQ(before.rows.size(), 1u);
  EXPECT_EQ(before.rows[0].date, "-");
  EXPECT_EQ(before.rows[0].duration, "0:00:01");
  EXPECT_EQ(before.rows[0].comment, "Time recorded before the work log");

  // 1800 s before the log plus the 3600 s entry make 1.5 h, and 75.0 at 50 per hour. The 0.9 s
  // entry stays out of totalHours, yet remains in alpha's person total.
  const ExportRequest r = Build({Entry("Zulu", kMarch1, kMarch1 + 3600, false, "mix"), Entry("alpha", kMarch1 + 4000, kMarch1 + 4000.9),
                                 Entry("alpha", kMarch1 + 5000, kMarch1 + 9000, true), Entry("alpha", kMarch1 + 7000, kMarch1 + 6000)},
                                1800);
  ASSERT_EQ(r.rows.size(), 2u);  // before-log row and the hour; 0.9 s, deleted and reversed entries are no rows
  EXPECT_EQ(r.rows[1].person, "Zulu");
  EXPECT_EQ(r.rows[1].start, "09:00");
  EXPECT_EQ(r.rows[1].end, "10:00");
  EXPECT_DOUBLE_EQ(r.rows[1].amount, 50.0);
  EXPECT_DOUBLE_EQ(r.totalHours, 1.5);
  EXPECT_DOUBLE_EQ(r.totalAmount, 75.0);
  ASSERT_EQ(r.personTotals.size(), 2u);  // byte order: Zulu before alpha; the 0.9 s still counts
  EXPECT_EQ(r.personTotals[0].name, "Zulu");
  EXPECT_EQ(r.personTotals[1].name, "alpha");
  EXPECT_NEAR(r.personTotals[1].hours, 0.9 / 3600, 1e-9);

  // Person totals are left empty when there is just one person, even with several entries. An
  // empty name counts as a person of its own.
  EXPECT_TRUE(Build({Entry("ann", kMarch1, kMarch1 + 60), Entry("ann", kMarch1 + 100, kMarch1 + 200)}).personTotals.empty());
  const ExportRequest nameless = Build({Entry("ann", kMarch1, kMarch1 + 60), Entry("", kMarch1 + 100, kMarch1 + 200)});
  ASSERT_EQ(nameless.personTotals.size(), 2u);
  EXPECT_EQ(nameless.personTotals[0].name, "(no name)");
}

TEST_F(ReportData, CurrenciesClampTheirIndex)
{
  // An index below the table gives its first currency and one beyond the end gives its last, so a
  // bad index still yields a usable entry.
  EXPECT_STREQ(CurrencyOf(-1).code, "EUR");
  EXPECT_STREQ(CurrencyOf(1).symbol, "$");
  EXPECT_FALSE(CurrencyOf(2).decimalComma);
  EXPECT_STREQ(CurrencyOf(9).code, "CHF");
  EXPECT_TRUE(CurrencyOf(9).decimalComma);
}

}  // namespace
}  // namespace chronalt
