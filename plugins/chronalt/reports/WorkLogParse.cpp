// The work-log reader: turns a work-log text back into entries. It never fails; a line it cannot use is dropped
// whole and never stops the lines after it.
#include <cmath>
#include <string_view>

#include "CText.h"
#include "WorkLog.h"

namespace chronalt {

namespace {

std::string Unescape(std::string_view field)
{
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\0') continue;  // never written; a text would end there in the state chunk
    if (c == '\\' && i + 1 < field.size()) {
      const char next = field[++i];
      if (next != '\0') out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      out += c;
    }
  }
  return out;
}

void ParseLine(std::string_view line, std::vector<LogEntry>& out)
{
  if (line.size() < 2 || line[0] != 'E' || line[1] != '\t') return;
  std::string_view fields[7];
  std::string_view rest = line.substr(2);
  int n = 0;
  while (n < 7) {
    const size_t tab = rest.find('\t');
    fields[n++] = rest.substr(0, tab);
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  if (n < 7) return;
  LogEntry e;
  e.id = Unescape(fields[0]);
  if (e.id.empty()) return;
  e.start = ParseDoubleC(std::string(fields[2]));
  e.end = ParseDoubleC(std::string(fields[3]));
  if (!std::isfinite(e.start) || !std::isfinite(e.end)) return;
  e.person = Unescape(fields[1]);
  e.deleted = fields[4] == "1";
  e.changed = ParseDoubleC(std::string(fields[5]));
  e.comment = Unescape(fields[6]);
  out.push_back(std::move(e));
}

}  // namespace

void WorkLog::Parse(const std::string& text)
{
  entries.clear();
  openEntryId.clear();
  std::string_view all(text);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t lf = all.find('\n', pos);
    if (lf == std::string_view::npos) lf = all.size();
    std::string_view line = all.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParseLine(line, entries);
    pos = lf + 1;
  }
  SortEntries();
}

}  // namespace chronalt
