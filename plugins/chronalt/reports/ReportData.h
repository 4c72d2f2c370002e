#pragma once
// The work report of one project, prepared once from the work log and the settings and handed to each writer
// (workbook, PDF, CSV, clipboard texts), and the date, clock, duration and money texts of every report.
#include <map>
#include <string>
#include <vector>

#include "LogoImage.h"
#include "WorkLog.h"

namespace chronalt {

struct ReportRow {
  std::string date, person, start, end, duration;
  std::string comment;
  double hours = 0.0;
  double amount = 0.0;
};

struct PersonTotal {
  std::string name;
  double hours = 0.0;
};

struct ExportRequest {
  std::string projectName;
  std::string currencyCode;
  std::string currencySymbol;
  double hourlyRate = 0.0;
  std::vector<ReportRow> rows;
  std::vector<PersonTotal> personTotals;  // empty unless at least two persons are named
  double totalHours = 0.0;
  double totalAmount = 0.0;
  double budgetHours = 0.0;
  std::string totalDurationText;
  std::string createdText;
  std::string createdByText;
  bool decimalComma = true;
  LogoImage logo;
};

struct Currency {
  const char* code;
  const char* symbol;
  bool decimalComma;
};
// 0 EUR, 1 USD, 2 GBP, 3 CHF; indexes outside are clamped.
const Currency& CurrencyOf(int index);

// The footer line of the PDF report: product, version, maker and web domain.
extern const char* const kCreatedByText;

ExportRequest BuildExportRequest(const std::vector<LogEntry>& entries, double secondsBeforeLog, const std::string& projectName,
                                 double hourlyRate, const std::string& currencyCode, const std::string& currencySymbol,
                                 double now, const std::string& createdByText, bool decimalComma, double budgetHours,
                                 int dateFormat);

// Local date of the time rounded to the second: 1 YYYY-MM-DD, 2 MM/DD/YYYY, else DD.MM.YYYY; "-" outside the years
// 1 to 9999.
std::string FormatDate(double seconds, int dateFormat);
std::string FormatDateOrEmpty(double seconds, int dateFormat);
// Local "HH:MM" of the time rounded to the nearest second.
std::string FormatReportClock(double seconds);
// "H:MM:SS", hours unlimited; negative, non-finite or absurd spans print as 0:00:00.
std::string FormatDuration(double seconds);
// "%.2f", the point turned into a comma on request.
std::string FormatMoney(double value, bool decimalComma);
// A CSV text cell as spreadsheet programs read it: one that begins with =, +, -, @, tab or carriage return would run
// as a formula, so it is written in double quotes after an apostrophe, which makes it text (inner quotes doubled).
// Other cells are returned as they are, for the writer's own quoting rule.
bool CsvCellRunsAsFormula(const std::string& text);
std::string CsvTextCell(const std::string& text);
// Each of " * / : < > ? \ | replaced by a hyphen.
std::string SanitizeFileName(const std::string& name);
// Natural order: letters without regard to case, digit runs by value.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace chronalt
