/*
 * Checks the text forms of a finished report: CSV, tab-separated table and plain text, plus the
 * cell quoting shared in rule with the album's CSV. A helper fills an ExportRequest by hand, so
 * these tests do not depend on how entries are totalled. Each test may alter that request, passes
 * it to a writer and compares the whole output or a telling fragment. One test has Python's csv
 * module read the file back, as a check independent of the expected strings.
 */
#include <gtest/gtest.h>

#include "AlbumCsv.h"
#include "AlbumRows.h"
#include "ReportTools.h"
#include "TextReports.h"

namespace chronalt {
namespace {

using test::ReportTest;

// The project name holds a comma and the comment holds quotes, a tab and a line break, so every
// writer meets characters that could split its cells or lines. Many expected strings repeat these
// values, so a change here must be made there too. personTotals stays empty.
ExportRequest Request(int currency)
{
  const Currency& c = CurrencyOf(currency);
  ExportRequest r;
  r.projectName = "Night, Drive";
  r.currencyCode = c.code;
  r.currencySymbol = c.symbol;
  r.decimalComma = c.decimalComma;
  r.hourlyRate = 50.0;
  r.createdText = "01.03.2024 09:00";
  ReportRow row;
  row.date = "01.03.2024";
  row.person = "J\u00FCrgen";
  row.start = "09:00";
  row.end = "10:30";
  row.duration = "1:30:00";
  row.hours = 1.5;
  row.amount = 75.0;
  row.comment = "say \"hi\"\tthen\nmix";
  r.rows = {row};
  r.totalDurationText = "1:30:00";
  r.totalHours = 1.5;
  r.totalAmount = 75.0;
  return r;
}

using TextReports = ReportTest;

TEST_F(TextReports, CsvSeparatorsQuotingAndTotalLine)
{
  // USD uses a decimal point, so commas separate the cells. Records end in CRLF, while the line
  // break inside the quoted comment stays a bare LF. The total line keeps its empty cells, so it
  // has ten fields like the others.
  const std::string usd = BuildCsvTable(Request(1));
  EXPECT_EQ(usd,
            "\xEF\xBB\xBF"
            "Date,Project,Person,Start,End,Duration,Hours,Rate (USD/h),Amount (USD),Comment\r\n"
            "01.03.2024,\"Night, Drive\",J\u00FCrgen,09:00,10:30,1:30:00,1.50,50.00,75.00,\"say \"\"hi\"\"\tthen\nmix\"\r\n"
            "Total,\"Night, Drive\",,,,1:30:00,1.50,50.00,75.00,\r\n");
  const std::string eur = BuildCsvTable(Request(0));
  // With a decimal comma the separator is a semicolon; otherwise "1,50" would split into two
  // cells. The comma in the project name then needs no quotes.
  EXPECT_NE(eur.find(";Night, Drive;J\u00FCrgen;09:00;10:30;1:30:00;1,50;50,00;75,00;"), std::string::npos) << eur;
  EXPECT_EQ(CsvQuote(',', "a\rb"), "\"a\rb\"");
  EXPECT_EQ(CsvQuote(';', "a,b"), "a,b");
}

// Names, comments and song titles come from other people's entries and rows: a cell a spreadsheet would run as a
// formula is written as text, an apostrophe first inside the quotes, in both CSV files; others keep their rule.
TEST_F(TextReports, CsvCellsThatASpreadsheetWouldRunAreWrittenAsText)
{
  // The first character decides: =, +, -, @, tab or carriage return. "a=b" is therefore left
  // alone, and so is text that already starts with an apostrophe.
  const struct {
    std::string text, written;
  } cases[] = {
      {"=HYPERLINK(\"http://x.example\",\"pay\")", "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"pay\"\")\""},
      {"=WEBSERVICE(A1)", "\"'=WEBSERVICE(A1)\""},
      {"+1+1", "\"'+1+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"=a;b,c", "\"'=a;b,c\""},
      {"a=b", "a=b"},
      {"'=quoted", "'=quoted"},
      {"", ""},
  };
  // One expected text serves both separators and both functions. A new case such as "a,b" would
  // not fit this loop, since it is quoted for ',' but not for ';'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvQuote(',', c.text), c.written);
    EXPECT_EQ(CsvQuote(';', c.text), c.written);
    EXPECT_EQ(QuoteCsvField(c.text, ','), c.written);
    EXPECT_EQ(QuoteCsvField(c.text, ';'), c.written);
  }

  ExportRequest r = Request(1);
  r.rows[0].person = "=HYPERLINK(\"http://x.example\")";
  r.rows[0].comment = "@cmd";
  // The project name appears in each row and again in the total line, so both places must carry
  // the apostrophe.
  r.projectName = "-Demo";
  const std::string log = BuildCsvTable(r);
  EXPECT_NE(log.find("\r\n01.03.2024,\"'-Demo\",\"'=HYPERLINK(\"\"http://x.example\"\")\",09:00,10:30,1:30:00,1.50,50.00,75.00,"
                     "\"'@cmd\"\r\nTotal,\"'-Demo\","),
            std::string::npos)
      << log;
  AlbumTable album;
  AlbumRow song;
  song.key = "a";
  song.song = "=WEBSERVICE(\"http://x.example\")";
  album.rows.push_back(song);
  EXPECT_NE(BuildAlbumCsv(album, 1, false).find("\r\n\"'=WEBSERVICE(\"\"http://x.example\"\")\",0:00,0.00,0,,\r\n"),
            std::string::npos);
}

TEST_F(TextReports, PythonsCsvReadsTheFile)
{
  // Currency 0 writes semicolons, which the script must name as delimiter. utf-8-sig drops the
  // byte order mark, and newline='' leaves line breaks inside quoted cells untouched.
  test::WriteBytes(PathOf("log.csv"), BuildCsvTable(Request(0)));
  const char* script = R"PY(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    rows = list(csv.reader(f, delimiter=';'))
print(len(rows), [len(r) for r in rows])
print(repr(rows[1][9]), rows[1][1], rows[2][0], repr(rows[2][9]))
)PY";
  const test::ToolResult py = test::RunPython(PathOf("read.py"), script, test::Quoted(PathOf("log.csv")));
  ASSERT_EQ(py.status, 0) << py.output;
  // Three records of ten fields show that the line break in the comment did not start a new
  // record.
  EXPECT_EQ(py.output, "3 [10, 10, 10]\n'say \"hi\"\\tthen\\nmix' Night, Drive Total ''\n");
}

TEST_F(TextReports, TabTableIsOneCellPerField)
{
  // This format has no quoting, so the tab and line break in the comment become spaces; left in,
  // they would open a new cell and a new row.
  EXPECT_EQ(BuildTabTable(Request(1)),
            "Date\tPerson\tStart\tEnd\tDuration\tHours\tAmount (USD)\tComment\n"
            "01.03.2024\tJ\u00FCrgen\t09:00\t10:30\t1:30:00\t1.50\t75.00\tsay \"hi\" then mix\n"
            "Total\t\t\t\t1:30:00\t1.50\t75.00\t\n");
}

TEST_F(TextReports, TextReportColumnsAndPersons)
{
  ExportRequest r = Request(0);
  // Without a comment the row takes a single line, which lets the whole layout be compared.
  r.rows[0].comment = "";
  const std::string one = BuildTextReport(r);
  EXPECT_EQ(one,
            "WORK REPORT\n"
            "Project:      Night, Drive\n"
            "Hourly rate:  50,00 \u20AC / h\n"
            "Created:      01.03.2024 09:00\n"
            "\n"
            "Date        Person        Start  End      Duration   Hours      Amount\n" +
                std::string(70, '-') +
                "\n"
                "01.03.2024  J\u00FCrgen        09:00  10:30     1:30:00    1,50       75,00\n" +
                std::string(70, '-') +
                "\n"
                "Total                                      1:30:00    1,50     75,00 \u20AC\n");
  // Twenty characters overflow the 14-wide person column. The name is not cut; the rest of the
  // line moves right, with no gap before the start time.
  r.rows[0].person = "abcdefghijklmnopqrst";
  r.rows[0].comment = "two\nlines";
  // Set after the first report was built, so that one shows the layout without person lines and
  // this one adds them.
  r.personTotals = {{"ann", 1}, {"bob", 0.5}};
  const std::string wide = BuildTextReport(r);
  EXPECT_NE(wide.find("01.03.2024  abcdefghijklmnopqrst09:00  10:30     1:30:00"), std::string::npos) << wide;
  EXPECT_NE(wide.find("\n            two\nlines\n"), std::string::npos) << wide;
  EXPECT_NE(wide.find("\n  ann                                               1,00 h\n"), std::string::npos) << wide;
  // Width counts characters, not bytes: "äb" is three bytes in UTF-8 but still gets two spaces to
  // reach 4.
  EXPECT_EQ(PadText("\u00E4b", 4, true), "  \u00E4b");
  EXPECT_EQ(PadText("toolong", 3, false), "toolong");
}

}  // namespace
}  // namespace chronalt
