#include "WorkLogWorkbook.h"

#include "SheetXml.h"
#include "Translations.h"
#include "ZipWriter.h"

namespace chronalt {

namespace xlsx {

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const char* const kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

}  // namespace xlsx

namespace {

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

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

const char* const kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<cols><col min=\"1\" max=\"1\" width=\"14\" customWidth=\"1\"/><col min=\"2\" max=\"2\" width=\"16\" customWidth=\"1\"/>"
    "<col min=\"3\" max=\"4\" width=\"9\" customWidth=\"1\"/><col min=\"5\" max=\"6\" width=\"11\" customWidth=\"1\"/>"
    "<col min=\"7\" max=\"7\" width=\"15\" customWidth=\"1\"/><col min=\"8\" max=\"8\" width=\"40\" customWidth=\"1\"/></cols>"
    "<sheetData>";

const char* const kSheetTail = "</sheetData></worksheet>";

std::string RateFormula(int row) { return "F" + std::to_string(row) + "*$B$2"; }

std::string SumFormula(char column, int last) { return std::string("SUM(") + column + "6:" + column + std::to_string(last) + ")"; }

}  // namespace

std::string BuildWorkLogWorkbook(const ExportRequest& r)
{
  using namespace xlsx;
  std::string sheet = kSheetHead;
  sheet.reserve(512 + r.rows.size() * 700);
  sheet += Row(1, TextCell(0, 1, Tr("Project"), 1) + TextCell(1, 1, r.projectName, 1));
  sheet += Row(2, TextCell(0, 2, Tr("Hourly rate"), 0) + NumberCell(1, 2, r.hourlyRate, 2) + TextCell(2, 2, r.currencyCode, 0));
  sheet += Row(3, TextCell(0, 3, Tr("Created"), 0) + TextCell(1, 3, r.createdText, 0));
  {
    const std::string amount = std::string(Tr("Amount")) + " (" + r.currencyCode + ")";
    const char* headers[] = {Tr("Date"), Tr("Person"), Tr("Start"), Tr("End"), Tr("Duration"), Tr("Hours"), amount.c_str(), Tr("Comment")};
    std::string cells;
    for (int c = 0; c < 8; ++c) cells += TextCell(c, 5, headers[c], 1);
    sheet += Row(5, cells);
  }
  int n = 6;
  for (const ReportRow& row : r.rows) {
    // Appended piece by piece (the same text as Row of the cells): the sheet of a long log is built fast.
    sheet += "<row r=\"" + std::to_string(n) + "\">";
    sheet += TextCell(0, n, row.date, 0);
    sheet += TextCell(1, n, row.person, 0);
    sheet += TextCell(2, n, row.start, 0);
    sheet += TextCell(3, n, row.end, 0);
    sheet += TextCell(4, n, row.duration, 0);
    sheet += NumberCell(5, n, row.hours, 2);
    sheet += FormulaCell(6, n, RateFormula(n), row.amount, 2);
    sheet += TextCell(7, n, row.comment, 0);
    sheet += "</row>";
    ++n;
  }
  const int t = n;
  {
    std::string cells = TextCell(0, t, Tr("Total"), 1) + TextCell(4, t, r.totalDurationText, 1);
    if (r.rows.empty()) {
      cells += NumberCell(5, t, 0.0, 3) + NumberCell(6, t, 0.0, 3);
    } else {
      cells += FormulaCell(5, t, SumFormula('F', t - 1), r.totalHours, 3) + FormulaCell(6, t, SumFormula('G', t - 1), r.totalAmount, 3);
    }
    sheet += Row(t, cells);
  }
  int p = t + 2;
  for (const PersonTotal& person : r.personTotals) {
    sheet += Row(p, TextCell(0, p, person.name, 0) + NumberCell(5, p, person.hours, 2) +
                        FormulaCell(6, p, RateFormula(p), person.hours * r.hourlyRate, 2));
    ++p;
  }
  sheet += kSheetTail;

  ZipWriter zip;
  zip.AddEntry("[Content_Types].xml", kContentTypes);
  zip.AddEntry("_rels/.rels", kPackageRels);
  zip.AddEntry("xl/workbook.xml", kWorkbook);
  zip.AddEntry("xl/_rels/workbook.xml.rels", kWorkbookRels);
  zip.AddEntry("xl/worksheets/sheet1.xml", sheet);
  zip.AddEntry("xl/styles.xml", kStyles);
  return zip.Finish();
}

}  // namespace chronalt
