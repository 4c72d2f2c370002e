/*
 * Writes an ExportRequest as CSV, as a tab-separated table or as a fixed-width report. The dates,
 * durations and totals arrive computed; the builders add translated headings, format the numbers
 * through FormatMoney and lay out the rows between a heading and a total line. They differ in how
 * free text is fitted in: the CSV quotes it with CsvQuote, the tab table flattens it with OneLine,
 * and the fixed-width report pads it with PadText.
 */
#include "TextReports.h"

#include <cstdint>

#include "Translations.h"

namespace chronalt {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so "Zoë" counts 3
// although it takes 4 bytes.
size_t CharCount(const std::string& text)
{
  size_t n = 0;
  for (char c : text)
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Keeps a text within one cell of the tab table, where a tab would start a new column and a line
// break a new row. A CR LF becomes two spaces.
std::string OneLine(std::string text)
{
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Join(const std::initializer_list<std::string>& fields, const std::string& separator)
{
  std::string out;
  // A flag rather than a test for empty output, because an empty first field must still be
  // followed by a separator.
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += separator;
    out += f;
    first = false;
  }
  return out;
}

}  // namespace

std::string CsvQuote(char separator, const std::string& text)
{
  // Names and comments come from other people's entries too.
  if (CsvCellRunsAsFormula(text)) return CsvTextCell(text);
  // Depends on the separator in use: a;b is quoted in a semicolon table and left bare in a comma
  // table. Formula-like texts were handled above, since they need quotes even without any of these
  // characters.
  if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string BuildCsvTable(const ExportRequest& r)
{
  // A comma cannot separate the fields when it is also the decimal sign: 1,50 would fall into two
  // cells.
  const char s = r.decimalComma ? ';' : ',';
  const std::string sep(1, s);
  const auto money = [&](double v) { return FormatMoney(v, r.decimalComma); };
  const std::string project = CsvQuote(s, r.projectName);
  // The mark lets spreadsheet programs recognise the text as UTF-8.
  std::string out = "\xEF\xBB\xBF";
  out += Join({Tr("Date"), Tr("Project"), Tr("Person"), Tr("Start"), Tr("End"), Tr("Duration"), Tr("Hours"),
               std::string(Tr("Rate")) + " (" + r.currencyCode + "/h)", std::string(Tr("Amount")) + " (" + r.currencyCode + ")",
               Tr("Comment")},
              sep) +
         "\r\n";
  // Dates, clock times and durations as BuildExportRequest makes them contain no separator, quote
  // or line break, so of the row texts just the person and the comment are quoted here.
  for (const ReportRow& row : r.rows)
    out += Join({row.date, project, CsvQuote(s, row.person), row.start, row.end, row.duration, money(row.hours),
                 money(r.hourlyRate), money(row.amount), CsvQuote(s, row.comment)},
                sep) +
           "\r\n";
  // The empty fields keep the total line at the ten columns of the heading, with the sums under
  // their own columns.
  out += Join({Tr("Total"), project, "", "", "", r.totalDurationText, money(r.totalHours), money(r.hourlyRate), money(r.totalAmount), ""}, sep) +
         "\r\n";
  return out;
}

std::string BuildTabTable(const ExportRequest& r)
{
  const auto money = [&](double v) { return FormatMoney(v, r.decimalComma); };
  std::string out = Join({Tr("Date"), Tr("Person"), Tr("Start"), Tr("End"), Tr("Duration"), Tr("Hours"),
                          std::string(Tr("Amount")) + " (" + r.currencyCode + ")", Tr("Comment")},
                         "\t") +
                    "\n";
  for (const ReportRow& row : r.rows)
    out += Join({row.date, OneLine(row.person), row.start, row.end, row.duration, money(row.hours), money(row.amount), OneLine(row.comment)}, "\t") + "\n";
  // Four tabs pass over person, start and end to reach the duration, and the last tab leaves an
  // empty comment cell.
  out += std::string(Tr("Total")) + "\t\t\t\t" + r.totalDurationText + "\t" + money(r.totalHours) + "\t" + money(r.totalAmount) + "\t\n";
  return out;
}

std::string PadText(const std::string& text, size_t width, bool alignRight)
{
  const size_t n = CharCount(text);
  // Must come before the subtraction, which is unsigned and would wrap for a text longer than
  // width.
  if (n >= width) return text;
  const std::string pad(width - n, ' ');
  return alignRight ? pad + text : text + pad;
}

// The space after the padding separates label and value even when a translated label fills all 13
// characters. "Project:" is followed by six spaces, so its value starts after 14 characters.
std::string ReportLabel(const char* label) { return PadText(std::string(Tr(label)) + ":", 13, false) + " "; }

std::string BuildTextReport(const ExportRequest& r)
{
  const auto money = [&](double v) { return FormatMoney(v, r.decimalComma); };
  // 70 is the sum of the column widths below: 12 + 14 + 7 + 7 + 10 + 8 + 12. The heading, the rows
  // and the rule have to change together.
  const std::string rule(70, '-');
  std::string out = std::string(Tr("WORK REPORT")) + "\n";
  out += ReportLabel("Project") + r.projectName + "\n";
  out += ReportLabel("Hourly rate") + money(r.hourlyRate) + " " + r.currencySymbol + " / h\n";
  out += ReportLabel("Created") + r.createdText + "\n\n";
  out += PadText(Tr("Date"), 12, false) + PadText(Tr("Person"), 14, false) + PadText(Tr("Start"), 7, false) +
         PadText(Tr("End"), 7, false) + PadText(Tr("Duration"), 10, true) + PadText(Tr("Hours"), 8, true) +
         PadText(Tr("Amount"), 12, true) + "\n";
  out += rule + "\n";
  for (const ReportRow& row : r.rows) {
    out += PadText(row.date, 12, false) + PadText(row.person, 14, false) + PadText(row.start, 7, false) + PadText(row.end, 7, false) +
           PadText(row.duration, 10, true) + PadText(money(row.hours), 8, true) + PadText(money(row.amount), 12, true) + "\n";
    // The comment gets a line of its own, indented by the width of the date column.
    if (!row.comment.empty()) out += std::string(12, ' ') + row.comment + "\n";
  }
  out += rule + "\n";
  // 40 spans date, person, start and end (12 + 14 + 7 + 7), so the sums stand under their columns.
  out += PadText(Tr("Total"), 40, false) + PadText(r.totalDurationText, 10, true) + PadText(money(r.totalHours), 8, true) +
         PadText(money(r.totalAmount) + " " + r.currencySymbol, 12, true) + "\n";
  // 2 + 38 + 18 = 58 characters, the same right edge as the hours column (40 + 10 + 8).
  for (const PersonTotal& p : r.personTotals) out += "  " + PadText(p.name, 38, false) + PadText(money(p.hours) + " h", 18, true) + "\n";
  return out;
}

}  // namespace chronalt
