/*
 * Keeps an album's rows and carries them to and from the sidecar text. Parsing and merging both go
 * through AlbumTable::Upsert, so keys stay unique and the newer change wins whichever way a row
 * arrives. Escaping keeps tabs and line feeds out of the fields, which lets the text be split on
 * them before anything is unescaped. The summaries at the end work out a song's time, days and
 * date range from the log text its row carries.
 */
#include "AlbumRows.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "CText.h"
#include "Files.h"
#include "FixedNumber.h"
#include "ReportData.h"
#include "WorkLog.h"

namespace chronalt {

namespace {

const char kSidecarMagic[] = "CHRONALT-ALBUM ";
constexpr size_t kSidecarMagicLength = 15;

bool SameNumber(double a, double b) { return a == b; }  // NaN is never equal

size_t FileNameStart(const std::string& path)
{
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

bool AlbumRow::SameContent(const AlbumRow& a, const AlbumRow& b)
{
  return a.song == b.song && a.logText == b.logText && SameNumber(a.secondsBeforeLog, b.secondsBeforeLog) &&
         SameNumber(a.budgetSeconds, b.budgetSeconds);
}

bool AlbumTable::Upsert(AlbumTable& table, const AlbumRow& row)
{
  if (row.key.empty()) return false;
  for (AlbumRow& existing : table.rows) {
    if (existing.key != row.key) continue;
    // Equal times keep the existing row, so merging the same rows again reports no change. Written
    // negated so that a NaN time also refuses the replacement, which a plain <= would let through.
    if (!(row.changedAt > existing.changedAt)) return false;
    existing = row;
    return true;
  }
  table.rows.push_back(row);
  return true;
}

std::vector<AlbumRow> AlbumTable::SortedRows(const AlbumTable& table)
{
  std::vector<AlbumRow> sorted = table.rows;
  std::stable_sort(sorted.begin(), sorted.end(), [](const AlbumRow& a, const AlbumRow& b) { return NaturalLess(a.song, b.song); });
  return sorted;
}

bool MergeAlbumRows(AlbumTable& target, const AlbumTable& source)
{
  bool changed = false;
  // Upsert stands before the ||, so it runs for every row even once changed is true.
  for (const AlbumRow& row : source.rows) changed = AlbumTable::Upsert(target, row) || changed;
  return changed;
}

std::string EscapeField(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  for (size_t i = 0; i < text.size();) {
    // Runs without anything to escape are copied whole.
    const size_t special = text.find_first_of("\\\t\n\r", i);
    const size_t end = special == std::string::npos ? text.size() : special;
    out.append(text, i, end - i);
    if (end == text.size()) break;
    const char c = text[end];
    i = end + 1;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeField(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      // An unknown escape gives the character after the backslash, which also covers the doubled
      // backslash; a lone backslash at the very end is kept by the branch below.
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReadEscapedLine(const std::string& text, size_t& pos)
{
  if (pos >= text.size()) {
    // Reading past the end gives empty fields and leaves pos at the size, so a caller can read
    // several fields in a row from a short text and still use pos in substr.
    pos = text.size();
    return {};
  }
  size_t lf = text.find('\n', pos);
  if (lf == std::string::npos) lf = text.size();
  std::string line = UnescapeField(text.substr(pos, lf - pos));
  pos = lf < text.size() ? lf + 1 : text.size();
  return line;
}

std::string AlbumSidecarPath(const std::string& tablePath)
{
  const size_t start = FileNameStart(tablePath);
  // "/songs/Album.xlsx" gives "/songs/.Album.chronalt-album".
  return tablePath.substr(0, start) + "." + FileStem(tablePath) + ".chronalt-album";
}

std::string FileStem(const std::string& path)
{
  const std::string name = path.substr(FileNameStart(path));
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension: ".bash_login" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string FormatAlbumSidecar(const AlbumTable& table)
{
  std::string out = "CHRONALT-ALBUM 1\n";
  for (const AlbumRow& row : table.rows) {
    // ParseAlbumSidecar reads the fields by position, so their order and number must match there:
    // S, key, song, three numbers, log text.
    out += "S\t" + EscapeField(row.key) + "\t" + EscapeField(row.song);
    for (double number : {row.changedAt, row.secondsBeforeLog, row.budgetSeconds}) {
      out += '\t';
      AppendFixed(out, number, 3);
    }
    out += '\t';
    out += EscapeField(row.logText) + "\n";
  }
  return out;
}

AlbumTable ParseAlbumSidecar(const std::string& text)
{
  AlbumTable table;
  const std::string_view all(text);
  size_t pos = 0;
  bool first = true;
  while (pos < all.size() || first) {
    size_t lf = all.find('\n', pos);
    if (lf == std::string_view::npos) lf = all.size();
    std::string_view line = all.substr(pos, lf - pos);
    pos = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // Only the 15 characters of the prefix are compared; the number after them is not looked at.
      if (line.size() < kSidecarMagicLength || line.substr(0, kSidecarMagicLength) != kSidecarMagic) return table;
      continue;
    }
    std::string_view fields[7];
    int n = 0;
    while (n < 7) {
      const size_t tab = line.find('\t');
      // The seventh field also ends at a tab, so further columns on a line are ignored.
      fields[n++] = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (n < 7 || fields[0] != "S") continue;
    AlbumRow row;
    row.key = UnescapeField(std::string(fields[1]));
    row.song = UnescapeField(std::string(fields[2]));
    row.changedAt = ParseDoubleC(std::string(fields[3]));
    row.secondsBeforeLog = ParseDoubleC(std::string(fields[4]));
    row.budgetSeconds = ParseDoubleC(std::string(fields[5]));
    // Keeps NaN and infinities out of the table, where they would upset the comparisons in Upsert
    // and SameContent.
    if (!std::isfinite(row.changedAt) || !std::isfinite(row.secondsBeforeLog) || !std::isfinite(row.budgetSeconds)) continue;
    if (row.key.empty()) continue;
    row.logText = UnescapeField(std::string(fields[6]));
    AlbumTable::Upsert(table, row);
  }
  return table;
}

namespace {

bool TakeSidecarText(const std::string& text, AlbumTable& out)
{
  // At most 14 characters is shorter than the prefix. A header without rows still succeeds, so an
  // empty album differs from a foreign file.
  if (text.size() <= 14 || text.compare(0, kSidecarMagicLength, kSidecarMagic) != 0) return false;
  out = ParseAlbumSidecar(text);
  return true;
}

}  // namespace

bool ReadAlbumSidecar(const std::string& tablePath, AlbumTable& out)
{
  std::string text;
  return ReadFileToString(AlbumSidecarPath(tablePath), text) && TakeSidecarText(text, out);
}

bool ReadAlbumSidecarAt(const kv::platform::OpenedFolder& folder, const std::string& name, AlbumTable& out)
{
  std::string text;
  return folder.ReadRegularFile(name, text, kMaxReadBytes) == ReadOutcome::Read && TakeSidecarText(text, out);
}

SongSummary SummariseSongLog(const AlbumRow& row)
{
  WorkLog log;
  log.Parse(row.logText);
  return SummariseSongLog(row, log);
}

SongSummary SummariseSongLog(const AlbumRow& row, const WorkLog& log)
{
  SongSummary s;
  std::set<std::string> days;
  for (const LogEntry& e : log.entries) {
    if (e.deleted) continue;
    const double d = CountedSpan(e);
    // Spans under a second add neither time nor a day, and leave the first and last dates alone.
    if (d < 1.0) continue;
    s.total += d;
    // The set holds date texts, so two entries starting on one date count once, and an entry
    // running past midnight counts only for the day it starts.
    days.insert(FormatDate(e.start, 1));
    // 0.0 stands for no start seen yet. Minimum and maximum are taken because the entries need not
    // be in time order.
    if (s.firstStart == 0.0 || s.firstStart > e.start) s.firstStart = e.start;
    if (e.end > s.lastEnd) s.lastEnd = e.end;
  }
  s.days = int(days.size());
  // Time before the log has no dates, so a song can have a total with 0 days.
  if (IsPlausibleSpan(row.secondsBeforeLog)) s.total += row.secondsBeforeLog;
  return s;
}

}  // namespace chronalt
