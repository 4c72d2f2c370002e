/*
 * Turns work log entries into the rows, per-person sums and totals of an ExportRequest, and
 * supplies the text formatting those rows use. BuildExportRequest makes one pass over the entries,
 * formatting the counted ones as it goes, and derives the totals from summed seconds rather than
 * from printed, rounded values. The date and clock texts both go through LocalFields, which rounds
 * to a whole second before the calendar conversion, so a date and a clock time made from one value
 * agree.
 */
#include "ReportData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <string_view>

#include "CText.h"
#include "FixedNumber.h"
#include "LocalTime.h"
#include "Translations.h"

namespace chronalt {

namespace {

// The position is the index CurrencyOf takes, and its clamp bound 3 is the last position here, so
// a new entry needs that bound raised too.
constexpr Currency kCurrencies[] = {
    {"EUR", "\u20AC", true},
    {"USD", "$", false},
    {"GBP", "\u00A3", false},
    {"CHF", "CHF", true},
};

bool LocalFields(double seconds, std::tm& t)
{
  if (!std::isfinite(seconds)) return false;
  return ToLocalTime(std::nearbyint(seconds), t);
}

}  // namespace

const char* const kCreatedByText = "Chronalt v1.3.0 by Kelvara Audio - kelvara-audio.com";

const Currency& CurrencyOf(int index) { return kCurrencies[std::clamp(index, 0, 3)]; }

// Zero-padded decimal digits, as "%02d" and "%04d" print the calendar fields (never negative, never wider).
static void AppendDigits(std::string& out, int value, int width)
{
  char digits[4];
  // Filled from the right, so 7 in width 2 gives "07". The buffer limits width to 4.
  for (int k = width - 1; k >= 0; --k, value /= 10) digits[k] = char('0' + value % 10);
  out.append(digits, size_t(width));
}

std::string FormatDate(double seconds, int dateFormat)
{
  std::tm t{};
  if (!LocalFields(seconds, t)) return "-";
  const int y = t.tm_year + 1900, m = t.tm_mon + 1, d = t.tm_mday;
  // For 5 March 2024, format 1 gives 2024-03-05, format 2 gives 03/05/2024 and any other value
  // gives 05.03.2024.
  const int first = dateFormat == 1 ? y : dateFormat == 2 ? m : d, second = dateFormat == 1 ? m : dateFormat == 2 ? d : m;
  const int third = dateFormat == 1 ? d : y;
  const char separator = dateFormat == 1 ? '-' : dateFormat == 2 ? '/' : '.';
  std::string out;
  AppendDigits(out, first, dateFormat == 1 ? 4 : 2);
  out += separator;
  AppendDigits(out, second, 2);
  out += separator;
  AppendDigits(out, third, dateFormat == 1 ? 2 : 4);
  return out;
}

// Zero, negative times and NaN all fail the comparison and give an empty text, where FormatDate
// would print a date or "-".
std::string FormatDateOrEmpty(double seconds, int dateFormat) { return seconds > 0.0 ? FormatDate(seconds, dateFormat) : std::string(); }

std::string FormatReportClock(double seconds)
{
  std::tm t{};
  if (!LocalFields(seconds, t)) return "-";
  std::string out;
  AppendDigits(out, t.tm_hour, 2);
  out += ':';
  AppendDigits(out, t.tm_min, 2);
  return out;
}

std::string FormatDuration(double seconds)
{
  if (!IsPlausibleSpan(seconds)) seconds = 0.0;
  // Rounded before it is split, so 59.6 seconds print as 0:01:00 and not as 0:00:60; 3725.4 gives
  // 1:02:05. The check above must come first, as llrint has no defined result for NaN or for
  // values beyond long long.
  const long long s = std::llrint(seconds);
  return FormatC("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

std::string FormatMoney(double value, bool decimalComma)
{
  std::string text = Fixed(value, 2);
  if (decimalComma) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

bool CsvCellRunsAsFormula(const std::string& text)
{
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

std::string CsvTextCell(const std::string& text)
{
  // The apostrophe goes inside the quotes: =A1 is written as "'=A1".
  std::string out = "\"'";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string SanitizeFileName(const std::string& name)
{
  std::string out = name;
  for (char& c : out)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '-';
  return out;
}

// Walks both names in step, comparing digit runs as numbers and other bytes singly. Names that
// differ just in ASCII letter case or in leading zeros, such as "Take 07" and "take 7", are
// equivalent: neither is less.
bool NaturalLess(const std::string& a, const std::string& b)
{
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      size_t is = i, js = j;
      while (is < ie && a[is] == '0') ++is;
      while (js < je && b[js] == '0') ++js;
      // Without leading zeros the longer run is the larger number, so "take 2" sorts before "take
      // 10". Runs of equal length compare as text, which avoids a conversion that long runs could
      // overflow.
      const size_t la = ie - is, lb = je - js;
      if (la != lb) return la < lb;
      const int c = a.compare(is, la, b, js, lb);
      if (c != 0) return c < 0;
      i = ie;
      j = je;
      continue;
    }
    // Unsigned, so the bytes of non-ASCII characters sort after ASCII instead of turning negative.
    const unsigned char ca = uint8_t(lower(a[i])), cb = uint8_t(lower(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

ExportRequest BuildExportRequest(const std::vector<LogEntry>& entries, double secondsBeforeLog, const std::string& projectName,
                                 double hourlyRate, const std::string& currencyCode, const std::string& currencySymbol,
                                 double now, const std::string& createdByText, bool decimalComma, double budgetHours,
                                 int dateFormat)
{
  ExportRequest r;
  r.projectName = projectName;
  r.currencyCode = currencyCode;
  r.currencySymbol = currencySymbol;
  r.hourlyRate = hourlyRate;
  r.createdByText = createdByText;
  r.decimalComma = decimalComma;
  r.budgetHours = budgetHours;
  r.createdText = FormatDate(now, dateFormat) + " " + FormatReportClock(now);

  double total = 0.0;
  // Time from before the log becomes a first row without person, start or end. It enters the total
  // but not perPerson, so the person totals can add up to less than the total.
  if (IsPlausibleSpan(secondsBeforeLog) && secondsBeforeLog >= 1.0) {
    ReportRow row;
    row.date = "-";
    row.duration = FormatDuration(secondsBeforeLog);
    row.comment = Tr("Time recorded before the work log");
    row.hours = secondsBeforeLog / 3600.0;
    row.amount = row.hours * hourlyRate;
    r.rows.push_back(std::move(row));
    total = secondsBeforeLog;
  }
  std::map<std::string, double> perPerson;
  for (const LogEntry& e : entries) {
    if (e.deleted) continue;
    const double d = CountedSpan(e);
    // Added before the one-second test, so a person with nothing but very short entries still gets
    // a person total. An empty name is a key of its own.
    perPerson[e.person] += d;
    if (d < 1.0) continue;
    ReportRow row;
    row.date = FormatDate(e.start, dateFormat);
    row.person = e.person;
    row.start = FormatReportClock(e.start);
    row.end = FormatReportClock(e.end);
    row.duration = FormatDuration(d);
    row.comment = e.comment;
    row.hours = d / 3600.0;
    row.amount = row.hours * hourlyRate;
    r.rows.push_back(std::move(row));
    total += d;
  }
  if (perPerson.size() > 1)
    for (const auto& [person, seconds] : perPerson) r.personTotals.push_back({person.empty() ? std::string(Tr("(no name)")) : person, seconds / 3600.0});
  r.totalDurationText = FormatDuration(total);
  // Taken from the unrounded seconds: three rows of 1200 seconds print 0.33 hours each, while the
  // total prints 1.00 and not 0.99.
  r.totalHours = total / 3600.0;
  r.totalAmount = r.totalHours * hourlyRate;
  return r;
}

}  // namespace chronalt
