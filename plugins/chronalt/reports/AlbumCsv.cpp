/*
 * Turns album rows into CSV text: a translated heading, one line per song in natural name order
 * and a total. SummariseSongLog works out each song's figures from its log text, and texts pass
 * through QuoteCsvField with the separator in use.
 */
#include "AlbumCsv.h"

#include <cmath>

#include "CText.h"
#include "ReportData.h"
#include "Translations.h"

namespace chronalt {

namespace {

// Whole minutes, negatives as 0, as "H:MM" with hours unlimited.
std::string HoursMinutes(double seconds)
{
  if (!IsPlausibleSpan(seconds)) seconds = 0.0;
  const long long m = std::llrint(seconds / 60.0);
  return FormatC("%lld:%02lld", m / 60, m % 60);
}

}  // namespace

std::string QuoteCsvField(const std::string& text, char separator)
{
  // Song names come from other people's rows of the album.
  if (CsvCellRunsAsFormula(text)) return CsvTextCell(text);
  if (text.find_first_of(std::string{separator, '"', '\n'}) == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string BuildAlbumCsv(const AlbumTable& rows, int dateFormat, bool decimalComma)
{
  // The numbers are not quoted, so a decimal comma needs the semicolon as separator; otherwise
  // 1,50 would fall into two cells.
  const char s = decimalComma ? ';' : ',';
  const auto q = [s](const std::string& text) { return QuoteCsvField(text, s); };
  std::string out;
  out += q(Tr("Song")) + s + q(Tr("Working time")) + s + q(Tr("Hours")) + s + q(Tr("Days")) + s + q(Tr("First day")) + s + q(Tr("Last day")) + "\r\n";
  double total = 0.0;
  for (const AlbumRow& row : AlbumTable::SortedRows(rows)) {
    const SongSummary sum = SummariseSongLog(row);
    // Sums unrounded seconds, so two songs of 80 s show 0:01 each while the total of 160 s shows
    // 0:03.
    total += sum.total;
    out += q(row.song) + s + HoursMinutes(sum.total) + s + FormatMoney(sum.total / 3600.0, decimalComma) + s + std::to_string(sum.days) + s +
           FormatDateOrEmpty(sum.firstStart, dateFormat) + s + FormatDateOrEmpty(sum.lastEnd, dateFormat) + "\r\n";
  }
  // The three trailing separators keep this line at six columns.
  out += q(Tr("Total")) + s + HoursMinutes(total) + s + FormatMoney(total / 3600.0, decimalComma) + s + s + s + "\r\n";
  return out;
}

}  // namespace chronalt
