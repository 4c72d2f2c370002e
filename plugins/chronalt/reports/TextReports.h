#pragma once
// The work report as plain text: the CSV file, the tab-separated table for pasting into a spreadsheet and the
// fixed-width report for pasting into an e-mail.
#include <string>

#include "ReportData.h"

namespace chronalt {

// With the byte order mark and CR LF line ends; ";" as separator with the decimal comma, else ",".
std::string BuildCsvTable(const ExportRequest& request);
// Quoted when the text holds the separator, a double quote, a line feed or a carriage return; a text a spreadsheet
// would run as a formula is written as text (CsvTextCell).
std::string CsvQuote(char separator, const std::string& text);
std::string BuildTabTable(const ExportRequest& request);
std::string BuildTextReport(const ExportRequest& request);
// Padded with spaces to width characters (a UTF-8 character counts once); longer texts are never cut.
std::string PadText(const std::string& text, size_t width, bool alignRight);
std::string ReportLabel(const char* label);

}  // namespace chronalt
