/*
 * Tests the workbook export from the bottom up: escaped text, then single cells, then a whole
 * workbook searched for exact pieces of XML, and last the file as other programs read it. Request
 * supplies the shared input, with rows so alike that the expected totals can be worked out by
 * hand. The searches in the raw file bytes rely on the sheet being stored uncompressed in the
 * archive.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "ReportTools.h"
#include "SheetXml.h"
#include "WorkLogWorkbook.h"

namespace chronalt {
namespace {

using test::kMarch1;
using test::ReportTest;

// Each row is 1.5 hours at 40 an hour, so 60; four rows make 6 hours and 240. totalDurationText
// does not follow the row count, which shows that the workbook prints the given text and does not
// compute it.
ExportRequest Request(int rows, int persons = 0)
{
  ExportRequest r;
  r.projectName = "R&D <demo>";
  r.currencyCode = "GBP";
  r.currencySymbol = "\u00A3";
  r.hourlyRate = 40.0;
  r.createdText = "01.03.2024 09:00";
  for (int i = 0; i < rows; ++i) {
    ReportRow row;
    row.date = "01.03.2024";
    row.person = "ann";
    row.start = "09:00";
    row.end = "10:30";
    row.duration = "1:30:00";
    row.hours = 1.5;
    row.amount = 60.0;
    // Only the first row has a comment, with a CR LF pair, so one cell covers the handling of line
    // breaks.
    row.comment = i == 0 ? "line one\r\nline two" : "";
    r.rows.push_back(row);
  }
  // The first person gets 1.5 hours and the second 3.0, so their rows can be told apart by amount:
  // 60 and 120.
  for (int p = 0; p < persons; ++p) r.personTotals.push_back({p == 0 ? "ann" : "bob", 1.5 * (p + 1)});
  r.totalHours = 1.5 * rows;
  r.totalAmount = 60.0 * rows;
  r.totalDurationText = "6:00:00";
  return r;
}

bool Has(const std::string& bytes, const std::string& piece) { return bytes.find(piece) != std::string::npos; }

// The apostrophe passes unescaped; tab and line feed stay, while carriage return and other
// controls vanish. Bytes that are not valid UTF-8 become U+FFFD one by one, so a surrogate of
// three bytes gives three marks. U+FFFE and U+FFFF are well-formed sequences that XML forbids, so
// each gives a single mark.
TEST(XmlEscape, MarkupControlsAndBrokenUtf8)
{
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\"b&c<d>e'f", "a&quot;b&amp;c&lt;d&gt;e'f"},
      {"tab\there\nline\rcr\x01", "tab\there\nlinecr"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB8", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB8"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xC3", "a\xEF\xBF\xBD"},                  // cut short at the end
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short: each byte replaced
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // over-long
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE, U+FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscape(c.in), c.out) << c.in;
}

TEST(SheetCells, AttributesAndNumbers)
{
  // Columns count from 0 but rows from 1, as in the sheet itself: column 25, row 12 is Z12.
  EXPECT_EQ(xlsx::CellRef(0, 1), "A1");
  EXPECT_EQ(xlsx::CellRef(25, 12), "Z12");
  EXPECT_EQ(xlsx::TextCell(1, 3, "x", 0), "<c r=\"B3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x</t></is></c>");
  EXPECT_EQ(xlsx::TextCell(1, 3, "x", 1), "<c r=\"B3\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">x</t></is></c>");
  // TextCell leaves the style attribute out for style 0, while StyledTextCell writes it even then.
  EXPECT_EQ(xlsx::StyledTextCell(1, 3, "", 0), "<c r=\"B3\" t=\"inlineStr\" s=\"0\"><is><t xml:space=\"preserve\"></t></is></c>");
  EXPECT_EQ(xlsx::NumberCell(5, 2, 0.5, 0), "<c r=\"F2\" s=\"0\"><v>0.500000</v></c>");
  // A time of day is a fraction of a day: 45000 s of 86400 is 12:30. Six decimals would give
  // 0.520833, about 0.03 s short, hence the eight here.
  EXPECT_EQ(xlsx::NumberCell8(5, 2, 45000.0 / 86400, 8), "<c r=\"F2\" s=\"8\"><v>0.52083333</v></c>");
  EXPECT_EQ(xlsx::FormulaCell(6, 6, "F6*$B$2", 60, 2), "<c r=\"G6\" s=\"2\"><f>F6*$B$2</f><v>60.000000</v></c>");
  EXPECT_EQ(xlsx::Row(4, ""), "<row r=\"4\"></row>");
}

TEST(SheetCells, NumbersKeepThePointInAnyLocale)
{
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the first one returned.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(xlsx::NumberCell(0, 1, 1.25, 2), "<c r=\"A1\" s=\"2\"><v>1.250000</v></c>");
  const std::string book = BuildWorkLogWorkbook(Request(1));
  // The checks above are EXPECT, which carry on after a failure, so the old locale comes back
  // before the next test.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(Has(book, "<v>40.000000</v>"));
}

using WorkLogWorkbook = ReportTest;

// Entries start at row 6, the total follows in row 10, row 11 stays out, and the persons take rows
// 12 and 13. The amounts multiply column F by $B$2, the hourly rate, so a changed rate carries
// through.
TEST_F(WorkLogWorkbook, FourRowsFormulasTotalsAndPersons)
{
  const std::string b = BuildWorkLogWorkbook(Request(4, 2));
  EXPECT_TRUE(Has(b, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Project</t></is></c>"
                     "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">R&amp;D &lt;demo&gt;</t></is></c></row>"));
  EXPECT_TRUE(Has(b, "<c r=\"B2\" s=\"2\"><v>40.000000</v></c><c r=\"C2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">GBP</t>"));
  EXPECT_FALSE(Has(b, "<row r=\"4\""));
  EXPECT_TRUE(Has(b, ">Amount (GBP)<"));
  EXPECT_TRUE(Has(b, "<c r=\"G6\" s=\"2\"><f>F6*$B$2</f><v>60.000000</v></c>"));
  EXPECT_TRUE(Has(b, "<t xml:space=\"preserve\">line one\nline two</t>"));  // carriage return gone, line feed kept
  EXPECT_TRUE(Has(b, "<row r=\"10\"><c r=\"A10\" t=\"inlineStr\" s=\"1\">"));
  EXPECT_TRUE(Has(b, "<c r=\"F10\" s=\"3\"><f>SUM(F6:F9)</f><v>6.000000</v></c><c r=\"G10\" s=\"3\"><f>SUM(G6:G9)</f><v>240.000000</v></c></row>"));
  EXPECT_FALSE(Has(b, "<row r=\"11\""));
  EXPECT_TRUE(Has(b, "<c r=\"G12\" s=\"2\"><f>F12*$B$2</f><v>60.000000</v></c>"));
  EXPECT_TRUE(Has(b, "<c r=\"G13\" s=\"2\"><f>F13*$B$2</f><v>120.000000</v></c>"));
  EXPECT_EQ(b, BuildWorkLogWorkbook(Request(4, 2)));  // the Excel and the Numbers entry write one file
}

// Without entries the total moves up to row 6 and there is no range to sum, so plain zeros stand
// in place of the formulas.
TEST_F(WorkLogWorkbook, NoRowsGivesPlainZeroTotals)
{
  const std::string b = BuildWorkLogWorkbook(Request(0));
  EXPECT_TRUE(Has(b, "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Total</t></is></c>"
                     "<c r=\"E6\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">6:00:00</t></is></c>"
                     "<c r=\"F6\" s=\"3\"><v>0.000000</v></c><c r=\"G6\" s=\"3\"><v>0.000000</v></c></row></sheetData></worksheet>"));
  EXPECT_FALSE(Has(b, "<f>"));
}

TEST_F(WorkLogWorkbook, IndependentReadersAgree)
{
  const std::string path = PathOf("log.xlsx");
  ExportRequest r = Request(4, 2);
  // One invalid byte and one character XML forbids: unless both are replaced, the sheet is not
  // well-formed and the readers below refuse it.
  r.rows[1].comment = "bad \xFF byte \xEF\xBF\xBE";
  test::WriteBytes(path, BuildWorkLogWorkbook(r));

  const test::ToolResult unzip = test::RunTool("unzip -t " + test::Quoted(path));
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  EXPECT_EQ(test::XmllintFailures(path, PathOf("parts")), "");

  // openpyxl loads formulas as text by default, so this script checks what was written and not
  // what it computes to. The CSV conversion below covers the results.
  const char* script = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Work log"]
print(wb.sheetnames)
print(ws["A1"].value, ws["A1"].font.b, ws["B1"].value)
print(ws["B2"].value, ws["B2"].number_format, ws["C2"].value)
print(ws["G6"].value, ws["G6"].number_format, ws["F10"].value, ws["G10"].value, ws["F10"].font.b)
print(ws["A12"].value, ws["G13"].value)
print(ws.column_dimensions["H"].width, repr(ws["H6"].value))
)PY";
  const test::ToolResult py = test::RunPython(PathOf("check.py"), script, test::Quoted(path));
  ASSERT_EQ(py.status, 0) << py.output;
  EXPECT_EQ(py.output,
            "['Work log']\n"
            "Project True R&D <demo>\n"
            "40.0 0.00 GBP\n"
            "=F6*$B$2 0.00 =SUM(F6:F9) =SUM(G6:G9) True\n"
            "ann =F13*$B$2\n"
            "40.0 'line one\\nline two'\n");

  const test::ToolResult lo = test::SheetsAsCsv(path, PathOf("csv"), PathOf("profile"));
  ASSERT_EQ(lo.status, 0) << lo.output;
  const std::string csv = test::ReadBytes(PathOf("csv/log-Work log.csv"));
  EXPECT_NE(csv.find("Project,R&D <demo>"), std::string::npos) << csv;
  // The empty fields keep the columns in place: the duration is in E, hours in F, amount in G, and
  // the last comma leaves the comment column empty.
  EXPECT_NE(csv.find("Total,,,,6:00:00,6,240,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Hourly rate,40,GBP"), std::string::npos) << csv;
  EXPECT_NE(csv.find("bob,,,,,3,120,"), std::string::npos) << csv;  // computed from the rate by the formula
  EXPECT_NE(csv.find("bad \xEF\xBF\xBD byte \xEF\xBF\xBD"), std::string::npos) << csv;
}

}  // namespace
}  // namespace chronalt
