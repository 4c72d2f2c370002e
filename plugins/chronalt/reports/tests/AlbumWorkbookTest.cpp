/*
 * Builds album workbooks from hand-made song rows and checks what comes out, first by searching
 * the raw bytes for exact pieces of XML, then by letting other programs open the file. Song turns
 * time spans into log text, and the expected durations follow from that text plus the time before
 * the log. The expected strings hold fixed row, column and style numbers, so a change to the
 * layout or to the order of styles breaks many of them at once.
 */
#include <gtest/gtest.h>

#include "AlbumWorkbook.h"
#include "CText.h"
#include "ReportTools.h"

namespace chronalt {
namespace {

using test::kMarch1;
using AlbumWorkbook = test::ReportTest;

// Each span is a start and an end in epoch seconds and becomes one E line. Ids are the key plus a
// counter, so key "c" with two spans gives c0 and c1, with "note 0" and "note 1" as their
// comments. Without spans the log is just its header line.
AlbumRow Song(const std::string& key, const std::string& name, std::initializer_list<std::pair<double, double>> spans, double before = 0,
              double budget = 0, double changedAt = 0)
{
  AlbumRow r;
  r.key = key;
  r.song = name;
  r.secondsBeforeLog = before;
  r.budgetSeconds = budget;
  r.changedAt = changedAt;
  r.logText = "CHRONALT-LOG\t1\n";
  int n = 0;
  for (const auto& [a, b] : spans) r.logText += FormatC("E\t%s%d\tann\t%.3f\t%.3f\t0\t0.000\tnote %d\n", key.c_str(), n, a, b, n), ++n;
  return r;
}

// Searching the finished file for XML works only while the zip entries are stored uncompressed.
bool Has(const std::string& bytes, const std::string& piece) { return bytes.find(piece) != std::string::npos; }

TEST_F(AlbumWorkbook, SongRowsStripesAndTotals)
{
  AlbumTable t;
  // The songs go in as c, a, b and must come out as Alpha, Beta, R&D in rows 5 to 7. Alpha has
  // 1800 + 1000 + 60 = 2860 s, Beta 90 s from before its log, and the third song 3600 s plus a
  // half second that must not count.
  t.rows = {Song("c", "R&D <demo>", {{kMarch1, kMarch1 + 3600}, {kMarch1 + 7200, kMarch1 + 7200.5}}, 0, 45000, kMarch1),
            Song("a", "Alpha", {{kMarch1, kMarch1 + 1800}, {kMarch1 + 4000, kMarch1 + 5000}, {kMarch1 + 9000, kMarch1 + 9060}}),
            Song("b", "Beta", {}, 90)};
  const std::string b = BuildAlbumWorkbook("Night Drive", t, kMarch1, 1);
  EXPECT_TRUE(Has(b, "<row r=\"1\" ht=\"24\" customHeight=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Night Drive</t>"));
  EXPECT_TRUE(Has(b, ">As of: 2024-03-01 09:00 \u00B7 created by KV Chronalt<"));
  EXPECT_TRUE(Has(b, "<row r=\"5\" ht=\"18\" customHeight=\"1\"><c r=\"A5\" t=\"inlineStr\" s=\"6\"><is><t xml:space=\"preserve\">Alpha</t>"));
  EXPECT_TRUE(Has(b, "<c r=\"A6\" t=\"inlineStr\" s=\"7\"><is><t xml:space=\"preserve\">Beta</t>"));
  EXPECT_TRUE(Has(b, "<c r=\"A7\" t=\"inlineStr\" s=\"6\"><is><t xml:space=\"preserve\">R&amp;D &lt;demo&gt;</t>"));
  // Durations are stored as fractions of a day: 45000 s / 86400 = 0.52083333, which is 12.5 hours.
  EXPECT_TRUE(Has(b, "<c r=\"G7\" s=\"8\"><v>0.52083333</v></c>"));                    // budget as [h]:mm
  EXPECT_TRUE(Has(b, "<c r=\"G5\" t=\"inlineStr\" s=\"4\"><is><t xml:space=\"preserve\"></t>"));  // no budget
  EXPECT_TRUE(Has(b, "<c r=\"H5\" t=\"inlineStr\" s=\"17\"><is><t xml:space=\"preserve\"></t>"));  // never changed
  EXPECT_TRUE(Has(b, "<c r=\"H7\" t=\"inlineStr\" s=\"17\"><is><t xml:space=\"preserve\">2024-03-01 09:00</t>"));
  EXPECT_TRUE(Has(b, "<c r=\"D5\" s=\"15\"><v>1.00000000</v></c>"));
  // The total carries a formula and its computed value. 2860 + 90 + 3600 = 6550 s, so B holds 6550
  // / 86400 = 0.07581019 days and C holds 6550 / 3600 = 1.81944444 hours.
  EXPECT_TRUE(Has(b, "<c r=\"B8\" s=\"13\"><f>SUM(B5:B7)</f><v>0.07581019</v></c><c r=\"C8\" s=\"14\"><f>SUM(C5:C7)</f><v>1.81944444</v></c>"));
  // Sheet 2: Alpha's three lines in stripe A, Beta's before-log line in B, the half second nowhere.
  EXPECT_TRUE(Has(b, "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\" s=\"6\"><is><t xml:space=\"preserve\">Alpha</t>"));
  EXPECT_TRUE(Has(b, "<row r=\"8\"><c r=\"A8\" t=\"inlineStr\" s=\"7\"><is><t xml:space=\"preserve\">Beta</t></is></c><c r=\"B8\" t=\"inlineStr\" s=\"5\"><is><t xml:space=\"preserve\">-</t>"));
  // 90 s / 86400 = 0.00104167.
  EXPECT_TRUE(Has(b, "<c r=\"F8\" s=\"9\"><v>0.00104167</v></c>"));
  EXPECT_TRUE(Has(b, "<row r=\"9\"><c r=\"A9\" t=\"inlineStr\" s=\"6\"><is><t xml:space=\"preserve\">R&amp;D &lt;demo&gt;</t>"));
  EXPECT_FALSE(Has(b, "<row r=\"10\"><c r=\"A10\""));
  EXPECT_TRUE(Has(b, "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'Album'!$4:$4</definedName>"));
}

TEST_F(AlbumWorkbook, NoSongsGivesZerosWithoutFormulas)
{
  // Without songs the total moves up to row 5, where the first song would be, and there is no
  // range left to sum.
  const std::string b = BuildAlbumWorkbook("Empty", AlbumTable(), kMarch1, 0);
  EXPECT_TRUE(Has(b, "<row r=\"5\" ht=\"20\" customHeight=\"1\"><c r=\"A5\" t=\"inlineStr\" s=\"12\"><is><t xml:space=\"preserve\">Total</t></is></c>"
                     "<c r=\"B5\" s=\"13\"><v>0.00000000</v></c><c r=\"C5\" s=\"14\"><v>0.00000000</v></c>"));
  EXPECT_FALSE(Has(b, "<f>"));
}

TEST_F(AlbumWorkbook, SheetNamesSpreadsheetsAccept)
{
  EXPECT_EQ(SheetName("Work log"), "Work log");
  EXPECT_EQ(SheetName("a:b\\c/d?e*f[g]h"), "abcdefgh");
  EXPECT_EQ(SheetName(std::string(40, 'x')), std::string(31, 'x'));
  // The limit of 31 counts characters, not bytes: 30 letters and one two-byte umlaut fit, the
  // second umlaut is cut.
  EXPECT_EQ(SheetName(std::string(30, 'x') + "\u00E4\u00E4"), std::string(30, 'x') + "\u00E4");
  // When every character is forbidden, a fallback keeps the name from being empty.
  EXPECT_EQ(SheetName("[]"), "Sheet");
}

TEST_F(AlbumWorkbook, IndependentReadersAgree)
{
  AlbumTable t;
  // The second song starts exactly one day later and lasts 600 s, hence 2024-03-02, 09:00 to 09:10
  // below. Its name ends in a byte that is not UTF-8, which must arrive as U+FFFD or the XML would
  // be invalid.
  t.rows = {Song("a", "Intro", {{kMarch1, kMarch1 + 5400}}, 0, 7200, kMarch1), Song("b", "Outro \xFF", {{kMarch1 + 86400, kMarch1 + 86400 + 600}})};
  const std::string path = PathOf("Night Drive.xlsx");
  test::WriteBytes(path, BuildAlbumWorkbook("Night Drive", t, kMarch1, 1));

  EXPECT_EQ(test::RunTool("unzip -t " + test::Quoted(path)).status, 0);
  EXPECT_EQ(test::XmllintFailures(path, PathOf("parts")), "");

  // openpyxl returns formulas rather than their stored values by default, so B7 and C7 print as
  // SUM texts.
  const char* script = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
a, w = wb["Album"], wb["Work log"]
print(a.freeze_panes, w.freeze_panes, a.print_title_rows, w.print_title_rows)
print(a["B5"].number_format, a["C5"].number_format, a["D5"].number_format, a["B7"].value, a["C7"].value)
print(a["A4"].fill.fgColor.rgb, a["A5"].fill.fgColor.rgb, a["A6"].fill.fgColor.rgb, a["A7"].fill.fgColor.rgb)
print(a.page_setup.orientation, a.page_setup.paperSize, a.column_dimensions["A"].width, a.row_dimensions[1].height)
print(w["A6"].value, w["F5"].number_format, w["G5"].value)
)PY";
  const test::ToolResult py = test::RunPython(PathOf("check.py"), script, test::Quoted(path));
  ASSERT_EQ(py.status, 0) << py.output;
  EXPECT_EQ(py.output,
            "['Album', 'Work log']\n"
            "A5 A5 $4:$4 $4:$4\n"
            "[h]:mm 0.00 0 =SUM(B5:B6) =SUM(C5:C6)\n"
            "FF1E2229 FFFFF6E3 FFEAF7F8 FFFFE2B0\n"
            "landscape 9 30.0 24.0\n"
            "Outro \uFFFD [h]:mm note 0\n");

  // The export shows cells as a user sees them, so dates and times are compared as formatted text.
  const test::ToolResult lo = test::SheetsAsCsv(path, PathOf("csv"), PathOf("profile"));
  ASSERT_EQ(lo.status, 0) << lo.output;
  const std::string songs = test::ReadBytes(PathOf("csv/Night Drive-Album.csv"));
  const std::string lines = test::ReadBytes(PathOf("csv/Night Drive-Work log.csv"));
  EXPECT_NE(songs.find("Intro,"), std::string::npos) << songs;
  EXPECT_NE(songs.find("Total,"), std::string::npos) << songs;
  EXPECT_NE(lines.find("Intro,2024-03-01,ann,09:00,10:30,"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Outro \uFFFD,2024-03-02,ann,09:00,09:10,"), std::string::npos) << lines;
}

}  // namespace
}  // namespace chronalt
