#include "WorkLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory_resource>
#include <random>
#include <string_view>
#include <unordered_map>

#include "CText.h"
#include "FixedNumber.h"
#include "Clock.h"
#include "LocalTime.h"

namespace chronalt {

namespace {

// A merged entry replaces one of the same id only when its change is newer by more than a microsecond.
bool IsNewerChange(const LogEntry& incoming, const LogEntry& held) { return incoming.changed > held.changed + 0.000001; }

// Zero bytes are left out: the state chunk ends a text at its first zero byte, which would cut off the rest of the
// log.
void AppendEscaped(std::string& out, const std::string& text)
{
  for (const char c : text) {
    if (c == '\0') continue;
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
}

bool IsPlausibleWallTime(double seconds) { return seconds >= 0.0 && seconds <= kLatestWallTime; }

}  // namespace

bool IsPlausibleSpan(double seconds) { return seconds >= 0.0 && seconds <= kLatestWallTime; }

double CountedSpan(const LogEntry& entry)
{
  if (!IsPlausibleWallTime(entry.start) || !IsPlausibleWallTime(entry.end)) return 0.0;
  return std::max(0.0, entry.end - entry.start);
}

std::string WorkLog::NewEntryId(double wallTime)
{
  ++idCounter;
  const long long seconds = std::isfinite(wallTime) && std::fabs(wallTime) < 9.2e18 ? (long long)wallTime : 0;
  return idPrefix + FormatC("-%lld-%u", seconds, idCounter);
}

LogEntry* WorkLog::Find(const std::string& id)
{
  if (id.empty()) return nullptr;
  for (LogEntry& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

const LogEntry* WorkLog::Find(const std::string& id) const { return const_cast<WorkLog*>(this)->Find(id); }

void WorkLog::AddWorkTime(double delta, double wallNow, const std::string& person, double wallEnd)
{
  if (delta == 0.0 || !std::isfinite(delta)) return;
  LogEntry* open = Find(openEntryId);
  if (delta > 0.0) {
    if (open && !open->deleted && open->person == person && delta + 3.0 >= wallEnd - open->end) {
      open->end += delta;
      open->changed = wallNow;
      return;
    }
    LogEntry e;
    e.id = NewEntryId(wallNow);
    e.person = person;
    e.start = wallEnd - delta;
    e.end = wallEnd;
    e.changed = wallNow;
    openEntryId = e.id;
    entries.push_back(std::move(e));
    return;
  }
  if (!open) return;
  open->end = std::max(open->start, open->end + delta);
  open->changed = wallNow;
  if (CountedSpan(*open) < 1.0) {
    const std::string id = openEntryId;
    std::erase_if(entries, [&](const LogEntry& e) { return e.id == id; });
    openEntryId.clear();
  }
}

std::string WorkLog::InsertEntry(const std::string& person, double a, double b, const std::string& comment,
                                 double changed)
{
  LogEntry e;
  e.id = NewEntryId(changed);
  e.person = person;
  e.start = std::min(a, b);
  e.end = std::max(a, b);
  e.comment = comment;
  e.changed = changed;
  std::string id = e.id;
  entries.push_back(std::move(e));
  SortEntries();
  return id;
}

void WorkLog::SetDeleted(const std::string& id, bool deleted, double changed)
{
  LogEntry* e = Find(id);
  if (!e) return;
  e->deleted = deleted;
  e->changed = changed;
  if (deleted && id == openEntryId) openEntryId.clear();
}

void WorkLog::SortEntries()
{
  const auto byStart = [](const LogEntry& a, const LogEntry& b) { return a.start < b.start; };
  // Logs are nearly always in order already (every text is written sorted); a check is far cheaper than a sort.
  if (!std::is_sorted(entries.begin(), entries.end(), byStart))
    std::stable_sort(entries.begin(), entries.end(), byStart);
}

std::string WorkLog::Serialize() const
{
  std::string out = "CHRONALT-LOG\t1\n";
  out.reserve(out.size() + entries.size() * 96);
  for (const LogEntry& e : entries) {
    out += "E\t";
    AppendEscaped(out, e.id);
    out += '\t';
    AppendEscaped(out, e.person);
    // Without printf: the album hands a long log over every second.
    out += '\t';
    AppendFixed(out, e.start, 3);
    out += '\t';
    AppendFixed(out, e.end, 3);
    out += e.deleted ? "\t1\t" : "\t0\t";
    AppendFixed(out, e.changed, 3);
    out += '\t';
    AppendEscaped(out, e.comment);
    // Readers drop one carriage return at a line's end: a comment ending in one keeps it through a second.
    if (out.back() == '\r') out += '\r';
    out += '\n';
  }
  return out;
}

bool WorkLog::MergeWouldChange(const WorkLog& other) const
{
  // MergeFrom changes nothing before its first change, so the first entry that would change something decides.
  std::pmr::monotonic_buffer_resource nodes;  // one pool for all nodes, freed at once
  std::pmr::unordered_map<std::string_view, const LogEntry*> index(&nodes);
  index.reserve(entries.size());
  for (const LogEntry& e : entries) index.emplace(e.id, &e);  // the first of equal ids
  for (const LogEntry& p : other.entries) {
    const auto it = p.id.empty() ? index.end() : index.find(p.id);
    if (it == index.end() || IsNewerChange(p, *it->second)) return true;
  }
  return false;
}

bool WorkLog::MergeFrom(const WorkLog& other)
{
  // The index views the ids in place: no entry moves (room is made first) and no id is ever reassigned here.
  entries.reserve(entries.size() + other.entries.size());
  std::pmr::monotonic_buffer_resource nodes;  // one pool for all nodes, freed at once
  std::pmr::unordered_map<std::string_view, size_t> index(&nodes);
  index.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].id, i);  // the first of equal ids
  bool changed = false;
  for (const LogEntry& p : other.entries) {
    const auto it = p.id.empty() ? index.end() : index.find(p.id);
    if (it != index.end()) {
      LogEntry& q = entries[it->second];
      if (IsNewerChange(p, q)) {
        // Same id: every other field is taken over.
        q.person = p.person;
        q.start = p.start;
        q.end = p.end;
        q.comment = p.comment;
        q.deleted = p.deleted;
        q.changed = p.changed;
        changed = true;
      }
    } else {
      entries.push_back(p);
      if (!p.id.empty()) index.emplace(entries.back().id, entries.size() - 1);
      changed = true;
    }
  }
  if (changed) SortEntries();
  return changed;
}

double WorkLog::DaySeconds(const std::string& day, const std::string& person) const
{
  int y = 0, m = 0, d = 0;
  if (std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return 0.0;
  std::tm fields{};
  fields.tm_year = y - 1900;
  fields.tm_mon = m - 1;
  fields.tm_mday = d;
  const double dayStart = FromLocalTime(fields);
  fields.tm_mday = d + 1;
  const double nextDay = FromLocalTime(fields);
  double sum = 0.0;
  for (const LogEntry& e : entries) {
    if (e.deleted || e.person != person || !std::isfinite(e.start)) continue;
    const double start = std::round(e.start);
    if (start >= dayStart && start < nextDay) sum += CountedSpan(e);
  }
  return sum;
}

double WorkLog::TotalSeconds() const
{
  double sum = 0.0;
  for (const LogEntry& e : entries)
    if (!e.deleted) sum += CountedSpan(e);
  return sum;
}

std::map<std::string, double> WorkLog::TotalsByPerson() const
{
  std::map<std::string, double> totals;
  for (const LogEntry& e : entries)
    if (!e.deleted) totals[e.person] += CountedSpan(e);
  return totals;
}

std::string FormatDay(double wallTime)
{
  std::tm t{};
  if (!ToLocalTime(std::round(wallTime), t)) return "-";
  return FormatC("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string FormatClockTime(double wallTime)
{
  std::tm t{};
  if (!ToLocalTime(wallTime, t)) return "-";
  return FormatC("%02d:%02d", t.tm_hour, t.tm_min);
}

std::string MakeRandomId()
{
  std::random_device device;
  const uint64_t seed = ((uint64_t(device()) << 32) | uint64_t(device())) ^ uint64_t(int64_t(WallSeconds() * 1000.0));
  std::mt19937_64 twister(seed);
  return FormatC("%016llx", (unsigned long long)twister());
}

}  // namespace chronalt
