/*
 * Turns one export request into the bytes of an .xlsx package. Five parts are constant XML and go
 * into the archive whole; the worksheet is written cell by cell straight into the archive's
 * buffer, between BeginEntry and EndEntry. The parts hold together by matching text: relationship
 * ids, part names, style indexes and the cell references inside the formulas, so a change in one
 * place needs its partner changed too. On the sheet, rows 1 to 3 are the heading, row 5 the column
 * titles and row 6 the first entry; the total and the sums per person follow.
 */
#include "WorkLogWorkbook.h"

#include "SheetXml.h"
#include "Translations.h"
#include "ZipWriter.h"

namespace chronalt {

namespace xlsx {

// The header's extern declaration gives this constant external linkage. The parts below spell the
// same declaration out in their own literals, so a change here does not reach them.
const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

}  // namespace xlsx

namespace {

// A part without an Override falls back to the Default of its extension, here plain
// application/xml; a new part of another type needs its own Override.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// The sheet's r:id is looked up in kWorkbookRels, not in kPackageRels, which uses the same id for
// another target.
const char* const kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Work log\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

const char* const kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// The order of the cellXfs is the contract with the sheet: the last argument of the cell calls is
// an index into it. 0 is plain, 1 bold, 2 the built-in two-decimal format, 3 the same in bold.
// Append new formats at the end and raise the count.
const char* const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"4\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

// Widths for the eight columns A to H. The element sheetData is left open for the rows and closed
// by kSheetTail.
const char* const kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<cols><col min=\"1\" max=\"1\" width=\"14\" customWidth=\"1\"/><col min=\"2\" max=\"2\" width=\"16\" customWidth=\"1\"/>"
    "<col min=\"3\" max=\"4\" width=\"9\" customWidth=\"1\"/><col min=\"5\" max=\"6\" width=\"11\" customWidth=\"1\"/>"
    "<col min=\"7\" max=\"7\" width=\"15\" customWidth=\"1\"/><col min=\"8\" max=\"8\" width=\"40\" customWidth=\"1\"/></cols>"
    "<sheetData>";

const char* const kSheetTail = "</sheetData></worksheet>";

// "F<row>*$B$2" and "SUM(<column>6:<column><last>)", built in a small buffer of the caller's.
std::string_view RateFormula(std::string& buffer, int row)
{
  // Assigning drops the formula of the call before. The returned view points into the buffer, so
  // it holds only until the buffer is changed again.
  buffer = "F";
  xlsx::AppendInt(buffer, row);
  buffer += "*$B$2";
  return buffer;
}

// The range starts at the first entry row, and last is included: column F with last 8 gives
// SUM(F6:F8).
std::string_view SumFormula(std::string& buffer, char column, int last)
{
  buffer = "SUM(";
  buffer += column;
  buffer += "6:";
  buffer += column;
  xlsx::AppendInt(buffer, last);
  buffer += ')';
  return buffer;
}

}  // namespace

std::string BuildWorkLogWorkbook(const ExportRequest& r)
{
  using namespace xlsx;
  ZipWriter zip;
  // The sheet is written once, straight into the archive: room for all of it is made first.
  size_t estimate = 8192 + r.projectName.size() + r.personTotals.size() * 300;
  // A comment counts with a fifth on top, as escaping can lengthen it: 100 bytes count as 120. A
  // guess too low costs a reallocation, not a wrong file.
  for (const ReportRow& row : r.rows) estimate += 560 + row.person.size() + row.comment.size() * 6 / 5;
  zip.Reserve(estimate);
  zip.AddEntry("[Content_Types].xml", kContentTypes);
  zip.AddEntry("_rels/.rels", kPackageRels);
  zip.AddEntry("xl/workbook.xml", kWorkbook);
  zip.AddEntry("xl/_rels/workbook.xml.rels", kWorkbookRels);

  // This is the archive's own buffer, so no other member may be added before EndEntry.
  std::string& sheet = zip.BeginEntry("xl/worksheets/sheet1.xml");
  std::string formula;
  sheet += kSheetHead;
  AppendRowStart(sheet, 1);
  AppendTextCell(sheet, 0, 1, Tr("Project"), 1);
  AppendTextCell(sheet, 1, 1, r.projectName, 1);
  sheet += "</row>";
  AppendRowStart(sheet, 2);
  AppendTextCell(sheet, 0, 2, Tr("Hourly rate"), 0);
  // The rate has to stay in B2, the cell RateFormula names.
  AppendNumberCell(sheet, 1, 2, r.hourlyRate, 2);
  AppendTextCell(sheet, 2, 2, r.currencyCode, 0);
  sheet += "</row>";
  AppendRowStart(sheet, 3);
  AppendTextCell(sheet, 0, 3, Tr("Created"), 0);
  AppendTextCell(sheet, 1, 3, r.createdText, 0);
  sheet += "</row>";
  {
    // Kept in a named string because headers holds a bare pointer to its text.
    const std::string amount = std::string(Tr("Amount")) + " (" + r.currencyCode + ")";
    const char* headers[] = {Tr("Date"), Tr("Person"), Tr("Start"), Tr("End"), Tr("Duration"), Tr("Hours"), amount.c_str(), Tr("Comment")};
    AppendRowStart(sheet, 5);
    for (int c = 0; c < 8; ++c) AppendTextCell(sheet, c, 5, headers[c], 1);
    sheet += "</row>";
  }
  // Must agree with the row 6 written into SumFormula.
  int n = 6;
  for (const ReportRow& row : r.rows) {
    AppendRowStart(sheet, n);
    AppendTextCell(sheet, 0, n, row.date, 0);
    AppendTextCell(sheet, 1, n, row.person, 0);
    AppendTextCell(sheet, 2, n, row.start, 0);
    AppendTextCell(sheet, 3, n, row.end, 0);
    AppendTextCell(sheet, 4, n, row.duration, 0);
    AppendNumberCell(sheet, 5, n, row.hours, 2);
    AppendFormulaCell(sheet, 6, n, RateFormula(formula, n), row.amount, 2);
    AppendTextCell(sheet, 7, n, row.comment, 0);
    sheet += "</row>";
    ++n;
  }
  // With three entries n ends at 9: the total is in row 9, sums rows 6 to 8, and the persons start
  // in row 11.
  const int t = n;
  AppendRowStart(sheet, t);
  AppendTextCell(sheet, 0, t, Tr("Total"), 1);
  AppendTextCell(sheet, 4, t, r.totalDurationText, 1);
  // Without entries the total itself is in row 6 and the sum would read F6:F5, a range that
  // includes its own cell; plain zeros avoid that circular reference.
  if (r.rows.empty()) {
    AppendNumberCell(sheet, 5, t, 0.0, 3);
    AppendNumberCell(sheet, 6, t, 0.0, 3);
  } else {
    AppendFormulaCell(sheet, 5, t, SumFormula(formula, 'F', t - 1), r.totalHours, 3);
    AppendFormulaCell(sheet, 6, t, SumFormula(formula, 'G', t - 1), r.totalAmount, 3);
  }
  sheet += "</row>";
  // One row stays blank. The person rows lie below the summed range, so their hours are not
  // counted twice, and they keep hours in column F because RateFormula reads it there.
  int p = t + 2;
  for (const PersonTotal& person : r.personTotals) {
    AppendRowStart(sheet, p);
    AppendTextCell(sheet, 0, p, person.name, 0);
    AppendNumberCell(sheet, 5, p, person.hours, 2);
    AppendFormulaCell(sheet, 6, p, RateFormula(formula, p), person.hours * r.hourlyRate, 2);
    sheet += "</row>";
    ++p;
  }
  sheet += kSheetTail;
  zip.EndEntry();

  zip.AddEntry("xl/styles.xml", kStyles);
  return zip.Finish();
}

}  // namespace chronalt
