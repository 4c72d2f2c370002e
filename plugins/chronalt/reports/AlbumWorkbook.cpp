/*
 * Turns the album rows into the bytes of a complete .xlsx file, a zip archive of XML parts.
 * BuildAlbumWorkbook sorts the rows, parses each song's work log once, and writes the songs sheet
 * and the log sheet from those same two vectors, matched by index. The parts that never vary are
 * string constants; the small helpers produce the XML that depends on rows, widths or names. The
 * parts refer to each other by path, relationship id, style position and row number, so a change
 * in one place usually needs its counterpart changed too. Both sheets share one layout: title in
 * row 1, time stamp in row 2, headings in row 4, data from row 5.
 */
#include "AlbumWorkbook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "ReportData.h"
#include "SheetXml.h"
#include "Translations.h"
#include "WorkLogWorkbook.h"
#include "ZipWriter.h"

namespace chronalt {

namespace {

using namespace xlsx;

// Declares the type of each part in the archive. The Override paths must match the entry names
// given to the zip writer below, so a further sheet needs its own line here, in kWorkbookRels and
// in the workbook part.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// The workbook part picks its sheets by rId1 and rId2, so these ids must stay in step with the
// r:id attributes written there. Targets are relative to the xl folder.
const char* const kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The argument must be a string literal, since it is joined to its neighbours at compile time.
#define KV_SOLID(rgb) "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" rgb "\"/><bgColor indexed=\"64\"/></patternFill></fill>"
// The four numbers are a number format id and zero-based positions in the fonts, fills and borders
// lists. The macro leaves the xf tag open, so extra has to close it, either with "/>" or with a
// nested alignment and "</xf>".
#define KV_XF(num, font, fill, border, extra) \
  "<xf numFmtId=\"" #num "\" fontId=\"" #font "\" fillId=\"" #fill "\" borderId=\"" #border "\" xfId=\"0\"" extra
// Begins with the ">" that ends the xf start tag, so it can only follow the last attribute.
#define KV_VCENTER "><alignment vertical=\"center\"/></xf>"

// Cells name a style by its zero-based position in cellXfs, so new entries belong at the end and
// the count attributes must follow. Styles 4/5, 6/7, 8/9, 10/11, 15/16 and 17/18 are pairs for the
// two row shades, which is why callers add 0 or 1 to the first. 3, 19 and 20 are headings aligned
// left, right and centre; 12 to 14 belong to the total row. The [h]:mm format lets hours run past
// 24, so 1.5 days shows as 36:00. The first two fills are reserved by the file format.
const char* const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/></numFmts>"
    "<fonts count=\"5\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"16\"/><name val=\"Calibri\"/></font>"
    "<font><sz val=\"10\"/><color rgb=\"FF7A7F87\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><color rgb=\"FFFFFFFF\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "</fonts>"
    "<fills count=\"6\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    KV_SOLID("FF1E2229") KV_SOLID("FFFFF6E3") KV_SOLID("FFEAF7F8") KV_SOLID("FFFFE2B0") "</fills>"
    "<borders count=\"3\">"
    "<border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"thin\"><color rgb=\"FFD5D8DD\"/></bottom><diagonal/></border>"
    "<border><left/><right/><top style=\"medium\"><color rgb=\"FF1E2229\"/></top><bottom/><diagonal/></border>"
    "</borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"21\">"
    KV_XF(0, 0, 0, 0, "/>")
    KV_XF(0, 1, 0, 0, " applyFont=\"1\"/>")
    KV_XF(0, 2, 0, 0, " applyFont=\"1\"/>")
    KV_XF(0, 3, 2, 0, " applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"" KV_VCENTER)
    KV_XF(0, 0, 3, 1, " applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"" KV_VCENTER)
    KV_XF(0, 0, 4, 1, " applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"" KV_VCENTER)
    KV_XF(0, 4, 3, 1, " applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"" KV_VCENTER)
    KV_XF(0, 4, 4, 1, " applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"" KV_VCENTER)
    KV_XF(164, 0, 3, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(164, 0, 4, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(2, 0, 3, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(2, 0, 4, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(0, 4, 5, 2, " applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(164, 4, 5, 2, " applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(2, 4, 5, 2, " applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(1, 0, 3, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(1, 0, 4, 1, " applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\"/>")
    KV_XF(0, 0, 3, 1, " applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>")
    KV_XF(0, 0, 4, 1, " applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>")
    KV_XF(0, 3, 2, 0, " applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"><alignment horizontal=\"right\" vertical=\"center\"/></xf>")
    KV_XF(0, 3, 2, 0, " applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\"><alignment horizontal=\"center\" vertical=\"center\"/></xf>")
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

#undef KV_SOLID
#undef KV_XF
#undef KV_VCENTER

// Closes the sheetData and worksheet elements that SheetHead opens. A fitToHeight of 0 leaves the
// number of pages free while the width is fitted to one page, which takes effect through fitToPage
// in SheetHead.
const char* const kSheetTail =
    "</sheetData><pageMargins left=\"0.5\" right=\"0.5\" top=\"0.6\" bottom=\"0.6\" header=\"0.3\" footer=\"0.3\"/>"
    "<pageSetup paperSize=\"9\" orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/></worksheet>";

// Expects a whole cols element, because the format wants it between sheetFormatPr and sheetData.
// The pane freezes rows 1 to 4, so moving the heading row means changing ySplit and topLeftCell as
// well.
std::string SheetHead(const char* cols)
{
  return std::string(kXmlDeclaration) +
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
         "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"4\" topLeftCell=\"A5\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"15\"/>" +
         cols + "<sheetData>";
}

// Columns count from 1 here, while the cell helpers count from 0: Col(5, 7, 13) sets E to G, which
// are cells 4 to 6.
std::string Col(int min, int max, int width)
{
  return "<col min=\"" + std::to_string(min) + "\" max=\"" + std::to_string(max) + "\" width=\"" + std::to_string(width) + "\" customWidth=\"1\"/>";
}

// Without customHeight a spreadsheet program may replace the height with its own automatic one.
std::string HighRow(int row, int height, const std::string& cells)
{
  return "<row r=\"" + std::to_string(row) + "\" ht=\"" + std::to_string(height) + "\" customHeight=\"1\">" + cells + "</row>";
}

// A time of zero or less counts as not set and gives an empty cell instead of a date.
std::string StampText(double seconds, int dateFormat)
{
  return seconds > 0.0 ? FormatDate(seconds, dateFormat) + " " + FormatReportClock(seconds) : std::string();
}

// The range starts at the first data row, so last must be at least 5: column 'B' with last 7 gives
// SUM(B5:B7).
std::string Sum(char column, int last) { return std::string("SUM(") + column + "5:" + column + std::to_string(last) + ")"; }

// Inside a quoted sheet name an apostrophe is written twice, so Bob's becomes 'Bob''s'!$4:$4.
// Doubling comes first and XML escaping last, as the reference itself must be correct once the XML
// is read. Row 4 then repeats on each printed page.
std::string PrintTitles(const std::string& sheetName)
{
  std::string quoted;
  for (char c : sheetName) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return XmlEscape("'" + quoted + "'!$4:$4");
}

}  // namespace

// Length is counted in UTF-8 characters, not bytes: 40 two-byte letters are cut to 31 letters, or
// 62 bytes. Dropped characters do not use up the limit.
std::string SheetName(const std::string& text)
{
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Comparing single bytes is enough, as no byte of a multi-byte UTF-8 character equals an ASCII
    // one.
    if (std::string_view(":\\/?*[]").find(c) != std::string_view::npos) continue;
    const bool starts = (uint8_t(c) & 0xC0) != 0x80;
    // Stops only where a 32nd character begins, so the continuation bytes of the 31st are still
    // copied and no character is split.
    if (starts && chars == 31) break;
    if (starts) ++chars;
    out += c;
  }
  return out.empty() ? std::string("Sheet") : out;
}

std::string BuildAlbumWorkbook(const std::string& title, const AlbumTable& table, double now, int dateFormat)
{
  // Both sheets walk this one order, so a song has the same place and the same shade in each.
  const std::vector<AlbumRow> sorted = AlbumTable::SortedRows(table);
  const std::string asOf = std::string(Tr("As of")) + ": " + FormatDate(now, dateFormat) + " " + FormatReportClock(now) + " \u00B7 " +
                           Tr("created by KV Chronalt");
  const std::string albumSheet = SheetName(Tr("Album"));
  const std::string logSheet = SheetName(Tr("Work log"));
  // Every song's log is read once, for its summary and its lines; the sheets are then written once, straight into
  // the archive, with room for all of it made first.
  std::vector<WorkLog> logs(sorted.size());
  // Title and song name count twice because each can appear on both sheets. Log entries are all
  // counted, even those skipped later, and a 100-byte comment is taken as 120.
  size_t estimate = 16384 + title.size() * 2;
  for (size_t i = 0; i < sorted.size(); ++i) {
    logs[i].Parse(sorted[i].logText);
    estimate += 1200 + sorted[i].song.size() * 2;
    for (const LogEntry& e : logs[i].entries) estimate += 640 + sorted[i].song.size() + e.person.size() + e.comment.size() * 6 / 5;
  }

  ZipWriter zip;
  zip.Reserve(estimate);
  zip.AddEntry("[Content_Types].xml", kContentTypes);
  zip.AddEntry("_rels/.rels", kPackageRels);
  // Three numberings meet here: sheetId starts at 1, r:id follows kWorkbookRels, and localSheetId
  // is the sheet's position from 0. The print titles must use the very names given to the sheets,
  // or the references would point nowhere.
  zip.AddEntry("xl/workbook.xml", std::string(kXmlDeclaration) +
                                      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                      "<sheet name=\"" + XmlEscape(albumSheet) + "\" sheetId=\"1\" r:id=\"rId1\"/>"
                                      "<sheet name=\"" + XmlEscape(logSheet) + "\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
                                      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">" + PrintTitles(albumSheet) + "</definedName>"
                                      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">" + PrintTitles(logSheet) + "</definedName>"
                                      "</definedNames></workbook>");
  zip.AddEntry("xl/_rels/workbook.xml.rels", kWorkbookRels);

  // Songs.
  std::string& songs = zip.BeginEntry("xl/worksheets/sheet1.xml");
  songs += SheetHead(("<cols>" + Col(1, 1, 30) + Col(2, 3, 13) + Col(4, 4, 9) + Col(5, 7, 13) + Col(8, 8, 17) + "</cols>").c_str());
  songs += HighRow(1, 24, StyledTextCell(0, 1, title, 1));
  songs += Row(2, StyledTextCell(0, 2, asOf, 2));
  // Row 3 stays empty. The headings must stay in row 4, which the frozen pane and the print titles
  // both refer to.
  songs += HighRow(4, 20,
                   StyledTextCell(0, 4, Tr("Song"), 3) + StyledTextCell(1, 4, Tr("Working time"), 19) + StyledTextCell(2, 4, Tr("Hours"), 19) +
                       StyledTextCell(3, 4, Tr("Days"), 19) + StyledTextCell(4, 4, Tr("First day"), 20) +
                       StyledTextCell(5, 4, Tr("Last day"), 20) + StyledTextCell(6, 4, Tr("Budget"), 19) +
                       StyledTextCell(7, 4, Tr("Changed"), 20));
  double totalSeconds = 0.0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const AlbumRow& row = sorted[i];
    // s switches between the two shades of a style pair; the first song lands in row 5.
    const int s = int(i % 2), r = 5 + int(i);
    const SongSummary sum = SummariseSongLog(row, logs[i]);
    totalSeconds += sum.total;
    songs += "<row r=\"";
    AppendInt(songs, r);
    songs += "\" ht=\"18\" customHeight=\"1\">";
    AppendStyledTextCell(songs, 0, r, row.song, 6 + s);
    // Spreadsheets hold durations as fractions of a day: 5400 seconds become 0.0625, shown as
    // 1:30, while the next column gets 1.5 as plain hours.
    AppendNumberCell8(songs, 1, r, sum.total / 86400.0, 8 + s);
    AppendNumberCell8(songs, 2, r, sum.total / 3600.0, 10 + s);
    AppendNumberCell8(songs, 3, r, sum.days, 15 + s);
    AppendStyledTextCell(songs, 4, r, FormatDateOrEmpty(sum.firstStart, dateFormat), 17 + s);
    AppendStyledTextCell(songs, 5, r, FormatDateOrEmpty(sum.lastEnd, dateFormat), 17 + s);
    // A song without a budget still gets an empty styled cell, so shade and border run through the
    // row.
    if (row.budgetSeconds > 0.0) AppendNumberCell8(songs, 6, r, row.budgetSeconds / 86400.0, 8 + s);
    else AppendStyledTextCell(songs, 6, r, "", 4 + s);
    AppendStyledTextCell(songs, 7, r, StampText(row.changedAt, dateFormat), 17 + s);
    songs += "</row>";
  }
  // The total follows the last song directly: three songs fill rows 5 to 7 and the total is row 8.
  const int t = 5 + int(sorted.size());
  {
    std::string cells = StyledTextCell(0, t, Tr("Total"), 12);
    // With no songs the total sits in row 5 itself, and a sum over B5:B4 would include its own
    // cell, so plain zeros are written.
    if (sorted.empty()) {
      cells += NumberCell8(1, t, 0.0, 13) + NumberCell8(2, t, 0.0, 14);
    } else {
      // Each formula comes with the result already added up above, in the unit of its column: days
      // for B, hours for C.
      cells += FormulaCell8(1, t, Sum('B', t - 1), totalSeconds / 86400.0, 13) + FormulaCell8(2, t, Sum('C', t - 1), totalSeconds / 3600.0, 14);
    }
    for (int c = 3; c < 8; ++c) cells += StyledTextCell(c, t, "", 12);
    songs += HighRow(t, 20, cells);
  }
  songs += kSheetTail;
  zip.EndEntry();

  // Work-log lines.
  std::string& lines = zip.BeginEntry("xl/worksheets/sheet2.xml");
  lines += SheetHead(("<cols>" + Col(1, 1, 30) + Col(2, 2, 12) + Col(3, 3, 16) + Col(4, 6, 10) + Col(7, 7, 44) + "</cols>").c_str());
  lines += HighRow(1, 24, StyledTextCell(0, 1, title + " \u00B7 " + Tr("Work log"), 1));
  lines += Row(2, StyledTextCell(0, 2, asOf, 2));
  lines += HighRow(4, 20,
                   StyledTextCell(0, 4, Tr("Song"), 3) + StyledTextCell(1, 4, Tr("Date"), 3) + StyledTextCell(2, 4, Tr("Person"), 3) +
                       StyledTextCell(3, 4, Tr("Start"), 3) + StyledTextCell(4, 4, Tr("End"), 3) +
                       StyledTextCell(5, 4, Tr("Duration"), 19) + StyledTextCell(6, 4, Tr("Comment"), 3));
  // Counted along instead of derived from i, since a song can give any number of lines, or none.
  int r = 5;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const AlbumRow& row = sorted[i];
    const int s = int(i % 2);
    // Time from before the log gets a line of its own, with a dash for the date and no person,
    // start or end. Less than a second is left out.
    if (IsPlausibleSpan(row.secondsBeforeLog) && row.secondsBeforeLog >= 1.0) {
      AppendRowStart(lines, r);
      AppendStyledTextCell(lines, 0, r, row.song, 6 + s);
      AppendStyledTextCell(lines, 1, r, "-", 4 + s);
      for (int c = 2; c < 5; ++c) AppendStyledTextCell(lines, c, r, "", 4 + s);
      AppendNumberCell8(lines, 5, r, row.secondsBeforeLog / 86400.0, 8 + s);
      AppendStyledTextCell(lines, 6, r, Tr("Time recorded before the work log"), 4 + s);
      lines += "</row>";
      ++r;
    }
    for (const LogEntry& e : logs[i].entries) {
      // The duration cell shows this counted span rather than the difference of the two clock
      // cells. Deleted entries and those under a second take no row, so the numbering has no gaps.
      const double d = CountedSpan(e);
      if (e.deleted || d < 1.0) continue;
      AppendRowStart(lines, r);
      AppendStyledTextCell(lines, 0, r, row.song, 6 + s);
      AppendStyledTextCell(lines, 1, r, FormatDateOrEmpty(e.start, dateFormat), 4 + s);
      AppendStyledTextCell(lines, 2, r, e.person, 4 + s);
      AppendStyledTextCell(lines, 3, r, FormatReportClock(e.start), 4 + s);
      AppendStyledTextCell(lines, 4, r, FormatReportClock(e.end), 4 + s);
      AppendNumberCell8(lines, 5, r, d / 86400.0, 8 + s);
      AppendStyledTextCell(lines, 6, r, e.comment, 4 + s);
      lines += "</row>";
      ++r;
    }
  }
  lines += kSheetTail;
  zip.EndEntry();

  // Parts are found by name, so the styles can come after the sheets that use them.
  zip.AddEntry("xl/styles.xml", kStyles);
  return zip.Finish();
}

}  // namespace chronalt
