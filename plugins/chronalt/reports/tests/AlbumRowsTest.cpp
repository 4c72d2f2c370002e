/*
 * Checks the album's text formats and rules without a plugin instance: the sidecar, the merging
 * and sorting of rows, the figures per song, the link text kept in the state, the file with the
 * last path, and the CSV export. Log writes a work-log text and Row puts it into an album row,
 * from which the tests build their tables. Expected texts are spelled out in full in many places,
 * so a change of format shows up here at once. The times start from kMarch1, which is 09:00 on 1
 * March.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AlbumCsv.h"
#include "AlbumState.h"
#include "CText.h"
#include "Files.h"
#include "ReportTools.h"

namespace chronalt {
namespace {

using test::kMarch1;
using AlbumRows = test::ReportTest;

// A work-log text of entries (start, end, deleted).
std::string Log(std::initializer_list<std::tuple<double, double, bool>> entries)
{
  // The reader drops this line, as it does not start with E and a tab. Each entry below has the
  // seven fields it requires: id, person, start, end, deleted, changed and comment.
  std::string text = "CHRONALT-LOG\t1\n";
  int n = 0;
  for (const auto& [start, end, deleted] : entries)
    text += FormatC("E\tid%d\tann\t%.3f\t%.3f\t%d\t0.000\tc\n", n++, start, end, deleted ? 1 : 0);
  return text;
}

// The budget and the seconds before the log keep their defaults; tests that need them set them
// afterwards.
AlbumRow Row(const std::string& key, const std::string& song, double changedAt, const std::string& log = "")
{
  AlbumRow r;
  r.key = key;
  r.song = song;
  r.changedAt = changedAt;
  r.logText = log;
  return r;
}

TEST_F(AlbumRows, SidecarLinesRoundTrip)
{
  AlbumTable t;
  AlbumRow intro = Row("0123456789abcdef", "Intro", 12.5, "CHRONALT-LOG\t1\nE\tx\n");
  intro.budgetSeconds = 7200;
  t.rows.push_back(intro);
  const std::string text = FormatAlbumSidecar(t);
  // After the song come changedAt, the seconds before the log, the budget and the log. Tabs and
  // line feeds in the log are escaped, which keeps a row on one line.
  EXPECT_EQ(text, "CHRONALT-ALBUM 1\nS\t0123456789abcdef\tIntro\t12.500\t0.000\t7200.000\tCHRONALT-LOG\\t1\\nE\\tx\\n\n");
  const AlbumTable back = ParseAlbumSidecar(text);
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].logText, intro.logText);
  EXPECT_EQ(FormatAlbumSidecar(AlbumTable()), "CHRONALT-ALBUM 1\n");
}

TEST_F(AlbumRows, SidecarReadingSkipsWhatItCannotUse)
{
  // The number is how many rows survive. The header has to be the very first line, a row needs
  // seven fields counting the S, and further ones are ignored. A changedAt or time before the log
  // that is not finite costs the row, while an unreadable budget does not.
  const struct {
    const char* name;
    std::string text;
    size_t rows;
  } cases[] = {
      {"version 2 reads like 1", "CHRONALT-ALBUM 2\nS\tk\ts\t1\t0\t0\tlog\n", 1},
      {"empty first line", "\nCHRONALT-ALBUM 1\nS\tk\ts\t1\t0\t0\tlog\n", 0},
      {"foreign header", "PK\x03\x04garbage", 0},
      {"six fields", "CHRONALT-ALBUM 1\nS\tk\ts\t1\t0\t0\n", 0},
      {"eight fields", "CHRONALT-ALBUM 1\nS\tk\ts\t1\t0\t0\tlog\textra\r\n", 1},
      {"not S", "CHRONALT-ALBUM 1\nT\tk\ts\t1\t0\t0\tlog\n", 0},
      {"inf changedAt", "CHRONALT-ALBUM 1\nS\tk\ts\tinf\t0\t0\tlog\n", 0},
      {"nan before log", "CHRONALT-ALBUM 1\nS\tk\ts\t1\tnan\t0\tlog\n", 0},
      {"word budget", "CHRONALT-ALBUM 1\nS\tk\ts\t1\t0\tabc\tlog\n", 1},
      {"empty key", "CHRONALT-ALBUM 1\nS\t\ts\t1\t0\t0\tlog\n", 0},
      {"invalid UTF-8 kept as bytes", "CHRONALT-ALBUM 1\nS\tk\t\xFF\xFE\t1\t0\t0\t\xC3\n", 1},
      {"truncated", "CHRONALT-ALB", 0},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAlbumSidecar(c.text).rows.size(), c.rows) << c.name;
  }

  // Three lines with the same key collapse into one row, the one with the latest changedAt, 6.
  const AlbumTable dup = ParseAlbumSidecar("CHRONALT-ALBUM 1\nS\tk\tfirst\t5\t0\t0\t\nS\tk\tsame time\t5\t0\t0\t\nS\tk\tnewer\t6\t0\t0\t\n");
  ASSERT_EQ(dup.rows.size(), 1u);
  EXPECT_EQ(dup.rows[0].song, "newer");
}

TEST_F(AlbumRows, UpsertMergeOrderAndPaths)
{
  AlbumTable t;
  // Upsert tells whether the table changed. A row without a key is refused.
  EXPECT_FALSE(AlbumTable::Upsert(t, Row("", "x", 1)));
  EXPECT_TRUE(AlbumTable::Upsert(t, Row("a", "Track 10", 1)));
  EXPECT_TRUE(AlbumTable::Upsert(t, Row("b", "track 2", 1)));
  // The same key with an equal changedAt does not replace the row; it has to be later.
  EXPECT_FALSE(AlbumTable::Upsert(t, Row("a", "older", 1)));
  EXPECT_TRUE(AlbumTable::Upsert(t, Row("c", "Track 1", 1)));
  AlbumTable source;
  // Of these two, a wins with 2 against 1 and b loses with 0.5 against 1.
  source.rows = {Row("a", "Track 10", 2), Row("b", "gone", 0.5)};
  EXPECT_TRUE(MergeAlbumRows(t, source));
  // Merging the same rows again changes nothing and says so.
  EXPECT_FALSE(MergeAlbumRows(t, source));
  const std::vector<AlbumRow> sorted = AlbumTable::SortedRows(t);
  ASSERT_EQ(sorted.size(), 3u);
  // Sorting ignores case and compares digits as numbers, so 2 comes before 10.
  EXPECT_EQ(sorted[0].song, "Track 1");
  EXPECT_EQ(sorted[1].song, "track 2");
  EXPECT_EQ(sorted[2].song, "Track 10");
  EXPECT_EQ(sorted[2].changedAt, 2);

  // The sidecar lies beside the table, hidden by a leading dot, with the extension replaced. A
  // name that is nothing but an extension is kept whole, hence the two dots.
  EXPECT_EQ(AlbumSidecarPath("/Albums/Night Drive.xlsx"), "/Albums/.Night Drive.chronalt-album");
  EXPECT_EQ(AlbumSidecarPath("/Albums/.xlsx"), "/Albums/..xlsx.chronalt-album");
  EXPECT_EQ(AlbumSidecarPath("Album"), ".Album.chronalt-album");
  EXPECT_EQ(FileStem("C:\\A\\x.y.xlsx"), "x.y");
}

TEST_F(AlbumRows, SongFiguresCountWholeSeconds)
{
  // The first entry lasts 0.6 s, which is no whole second, and the second is deleted. Only the 90
  // s from before the log remain, and no day or start is counted.
  AlbumRow r = Row("k", "s", 1, Log({{kMarch1, kMarch1 + 0.6, false}, {kMarch1, kMarch1 + 3600, true}}));
  r.secondsBeforeLog = 90;
  SongSummary s = SummariseSongLog(r);
  EXPECT_EQ(s.total, 90);
  EXPECT_EQ(s.days, 0);
  EXPECT_EQ(s.firstStart, 0);

  // 14.5 hours after 09:00. The first entry ends at midnight and the second starts at 00:30 on 2
  // March, which makes two days. The earliest one is listed last, so the order in the log must not
  // matter.
  const double lateEvening = kMarch1 + 14.5 * 3600;  // 23:30
  r = Row("k", "s", 1, Log({{lateEvening, lateEvening + 1800, false}, {lateEvening + 3600, lateEvening + 5400, false}, {kMarch1, kMarch1 + 60, false}}));
  s = SummariseSongLog(r);
  EXPECT_EQ(s.total, 1800 + 1800 + 60);
  EXPECT_EQ(s.days, 2);
  EXPECT_EQ(s.firstStart, kMarch1);
  EXPECT_EQ(s.lastEnd, lateEvening + 5400);

  // Times that are finite but absurd add nothing to the total.
  r = Row("k", "s", 1, Log({{-1e300, 1e300, false}, {0, 2e15, false}}));
  EXPECT_EQ(SummariseSongLog(r).total, 0);
}

TEST_F(AlbumRows, LinkTextWritesAndReadsBack)
{
  AlbumState a;
  EXPECT_EQ(AlbumLink::Serialize(a), "");
  a.tablePath = "C:\\A\\x.xlsx";
  a.songKey = "0123456789abcdef";
  // The lines are header, path, key and song name, followed by the rows in sidecar form.
  // Backslashes are doubled.
  EXPECT_EQ(AlbumLink::Serialize(a), "ALBUMLINK 1\nC:\\\\A\\\\x.xlsx\n0123456789abcdef\n\nCHRONALT-ALBUM 1\n");

  a.songName = "tab\there\nline\r!";
  a.rows.rows.push_back(Row("k", "Other", 3));
  AlbumState b;
  // Values unlike the defaults, to show that reading a link resets both times.
  b.rewriteDueAt = 5;
  b.lastRefreshAt = 7;
  AlbumLink::Parse(b, AlbumLink::Serialize(a));
  EXPECT_EQ(b.tablePath, a.tablePath);
  // Tab and line feed come back through their escapes; the carriage return is dropped.
  EXPECT_EQ(b.songName, "tab\there\nline!");
  ASSERT_EQ(b.rows.rows.size(), 1u);
  EXPECT_EQ(b.rewriteDueAt, -1);
  EXPECT_EQ(b.lastRefreshAt, -1e9);

  AlbumState unlinked;  // a key without path: the block stays, rows after it are ignored
  AlbumLink::Parse(unlinked, "ALBUMLINK 1\n\n0123456789abcdef\n\nCHRONALT-ALBUM 1\nS\tk\ts\t1\t0\t0\t\n");
  EXPECT_FALSE(unlinked.IsLinked());
  EXPECT_EQ(unlinked.songKey, "0123456789abcdef");
  EXPECT_TRUE(unlinked.rows.rows.empty());
  // With a key but no path the link is still written, and the empty path line keeps the later
  // lines in their places.
  EXPECT_EQ(AlbumLink::Serialize(unlinked), "ALBUMLINK 1\n\n0123456789abcdef\n\nCHRONALT-ALBUM 1\n");
}

TEST_F(AlbumRows, UntrustedLinkTextsFailCleanly)
{
  // linked means a path was read, keyed that a song key is present afterwards; a link with a path
  // but no key is given a new one. The binary text states its length of 16 because it contains a
  // zero byte.
  const struct {
    const char* name;
    std::string text;
    bool linked, keyed;
  } cases[] = {
      {"empty", "", false, false},
      {"version 2", "ALBUMLINK 2\n/a/x.xlsx\nk\n", false, false},
      {"no line feed", "ALBUMLINK 1", false, false},
      {"path only", "ALBUMLINK 1\n/a/x.xlsx", true, true},
      {"empty key line", "ALBUMLINK 1\n/a/x.xlsx\n\nname\n", true, true},
      {"garbage rows", "ALBUMLINK 1\n/a/x.xlsx\nk\n\nCHRONALT-ALBUM 1\nS\tnan\tinf\n\xFF\xFF\n", true, true},
      {"binary", std::string("ALBUMLINK 1\n\0\x01\xFF\\", 16), true, true},
      {"oversized", "ALBUMLINK 1\n/a/x.xlsx\nk\n\nCHRONALT-ALBUM 1\n" + std::string(4 << 20, 'S'), true, true},
  };
  for (const auto& c : cases) {
    AlbumState a;
    // A key from before, which a rejected text must clear and not leave standing.
    a.songKey = "old";
    AlbumLink::Parse(a, c.text);
    EXPECT_EQ(a.IsLinked(), c.linked) << c.name;
    EXPECT_EQ(!a.songKey.empty(), c.keyed) << c.name;
  }
  AlbumState fresh;
  AlbumLink::Parse(fresh, "ALBUMLINK 1\n/a/x.xlsx\n\n");
  // A generated key is 16 lowercase hexadecimal digits.
  EXPECT_EQ(fresh.songKey.size(), 16u);
  EXPECT_EQ(fresh.songKey.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Whatever a link text gives, saving it and reading that back gives the same link: no field holds what saving drops.
TEST_F(AlbumRows, AReadLinkSavesAndReadsBackTheSame)
{
  // Carriage returns sit in the key, the name and the path in turn, once right after a backslash,
  // where unescaping and dropping meet.
  const char* texts[] = {"ALBUMLINK 1\n/musi\n\r\n", "ALBUMLINK 1\n/musi\n\r\r\nna\rme\r\n",
                         "ALBUMLINK 1\n\r\n0123456789abcdef\n\n", "ALBUMLINK 1\n/a\\\rb.xlsx\nk\r1\n\n"};
  for (const char* text : texts) {
    AlbumState a;
    AlbumLink::Parse(a, text);
    const std::string saved = AlbumLink::Serialize(a);
    AlbumState b;
    AlbumLink::Parse(b, saved);
    EXPECT_EQ(b.tablePath, a.tablePath) << text;
    EXPECT_EQ(b.songKey, a.songKey) << text;
    EXPECT_EQ(b.songName, a.songName) << text;
    EXPECT_EQ(AlbumLink::Serialize(b), saved) << text;
  }
}

TEST_F(AlbumRows, LastAlbumFileHoldsThePath)
{
  const std::string settings = PathOf("cfg/Kelvara Audio/KV Chronalt");
  WriteAlbumLinkFile(settings, "C:\\A\\x.xlsx");
  // Unlike in the link text, the path stands here unescaped, with a line feed after it.
  EXPECT_EQ(test::ReadBytes(settings + "/album.txt"), "C:\\A\\x.xlsx\n");
  EXPECT_EQ(ReadLastAlbumFolder(settings), "C:\\A\\x.xlsx");
  // The folders it made are the user's alone, as every settings folder of the suite.
  for (const char* made : {"cfg", "cfg/Kelvara Audio", "cfg/Kelvara Audio/KV Chronalt"}) {
    struct stat st {};
    ASSERT_EQ(::stat(PathOf(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
  WriteAlbumLinkFile("", "ignored");  // no settings folder: nothing written, nothing thrown
}

TEST_F(AlbumRows, AlbumCsvLines)
{
  AlbumTable none;
  // The last argument switches the separator to a semicolon and the decimal point to a comma
  // together. The total line leaves days and dates empty.
  EXPECT_EQ(BuildAlbumCsv(none, 1, false), "Song,Working time,Hours,Days,First day,Last day\r\nTotal,0:00,0.00,,,\r\n");
  EXPECT_EQ(BuildAlbumCsv(none, 1, true), "Song;Working time;Hours;Days;First day;Last day\r\nTotal;0:00;0,00;;;\r\n");

  AlbumTable t;
  const double d1 = kMarch1, d5 = kMarch1 + 4 * 86400, d9 = kMarch1 + 8 * 86400;
  // Three times 2510 s is 7530 s: 2 h 5.5 min, shown rounded as 2:06, and 2.09 hours.
  t.rows.push_back(Row("a", "Song 10, live", 1, Log({{d1, d1 + 2510, false}, {d5, d5 + 2510, false}, {d9, d9 + 2510, false}})));
  t.rows.push_back(Row("b", "Say \"when\"; now", 1));
  t.rows.push_back(Row("c", "Song 2", 1));
  EXPECT_EQ(BuildAlbumCsv(t, 1, false),
            "Song,Working time,Hours,Days,First day,Last day\r\n"
            "\"Say \"\"when\"\"; now\",0:00,0.00,0,,\r\n"
            "Song 2,0:00,0.00,0,,\r\n"
            "\"Song 10, live\",2:06,2.09,3,2024-03-01,2024-03-09\r\n"
            "Total,2:06,2.09,,,\r\n");
  // A name is quoted only where it needs to be: with semicolons as separator the comma in Song 10,
  // live is harmless, but the other name holds a semicolon and quotes. Date format 0 puts the day
  // first.
  const std::string semicolon = BuildAlbumCsv(t, 0, true);
  EXPECT_NE(semicolon.find("\r\nSong 10, live;2:06;2,09;3;01.03.2024;09.03.2024\r\n"), std::string::npos) << semicolon;
  EXPECT_NE(semicolon.find("\"Say \"\"when\"\"; now\";"), std::string::npos) << semicolon;
}

}  // namespace
}  // namespace chronalt
