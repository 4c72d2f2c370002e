#pragma once
// The project's work log: spans of wall-clock time worked by one person each, with ids so that the logs of several
// people merge entry by entry (a newer change wins) and deletions travel as tombstones. The counting engine feeds
// it signed deltas that extend or shorten the open entry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chronalt {

struct LogEntry {
  std::string id;
  std::string person;
  double start = 0.0;  // wall-clock seconds since 1970
  double end = 0.0;    // not before start
  std::string comment;
  bool deleted = false;
  double changed = 0.0;  // wall-clock seconds of the last change, used by merging
  bool operator==(const LogEntry&) const = default;
};

// The one rule for implausible times, wherever times are counted: wall times from 1970 to the end of the year 9999,
// spans no longer than that. An entry with a time outside (a damaged or crafted team file) counts nothing on the
// clock, in the totals, the reports and the album alike.
constexpr double kLatestWallTime = 253402300800.0;  // 10000-01-01 00:00 UTC
bool IsPlausibleSpan(double seconds);
// max(0, end - start) when both times are plausible wall times, else 0.
double CountedSpan(const LogEntry& entry);

class WorkLog {
public:
  std::vector<LogEntry> entries;  // ascending start (stable) after every sort
  std::string openEntryId;        // the entry counted time goes into; empty for none
  std::string idPrefix = "local";
  uint32_t idCounter = 0;

  // wallEnd is the wall time the counted time reaches, earlier than wallNow when it was counted late; wallNow is
  // the change time.
  void AddWorkTime(double delta, double wallNow, const std::string& person, double wallEnd);
  void AddWorkTime(double delta, double wallNow, const std::string& person) { AddWorkTime(delta, wallNow, person, wallNow); }
  std::string InsertEntry(const std::string& person, double a, double b, const std::string& comment, double changed);
  std::string NewEntryId(double wallTime);
  LogEntry* Find(const std::string& id);
  const LogEntry* Find(const std::string& id) const;
  void SetDeleted(const std::string& id, bool deleted, double changed);
  void SortEntries();
  std::string Serialize() const;
  // Replaces the entries with those read from a work-log text and closes the open entry. Never fails: lines it
  // cannot use are dropped.
  void Parse(const std::string& text);
  bool MergeFrom(const WorkLog& other);
  // Whether MergeFrom(other) would change this log, found without copying or changing anything.
  bool MergeWouldChange(const WorkLog& other) const;
  // Seconds of the person's entries that started on the local day "YYYY-MM-DD".
  double DaySeconds(const std::string& day, const std::string& person) const;
  // Seconds of the entries not deleted.
  double TotalSeconds() const;
  std::map<std::string, double> TotalsByPerson() const;
};

// The local date of a wall time as "%04d-%02d-%02d"; "-" outside the years 1 to 9999 or for a time that is not
// finite.
std::string FormatDay(double wallTime);
// The local "%02d:%02d" of a wall time; "-" where FormatDay gives it.
std::string FormatClockTime(double wallTime);
// 16 lower-case hexadecimal digits of a fresh random draw.
std::string MakeRandomId();

}  // namespace chronalt
