// The work log's operations that the editor calls: add, edit, delete and restore entries, reset, rename the user.
#include <cstdio>

#include "CText.h"
#include "Chronalt.h"
#include "Clock.h"
#include "LocalTime.h"

namespace {

// "H:MM" with hours 0 to 23 and minutes 0 to 59.
bool ReadClockTime(const std::string& text, int& hours, int& minutes)
{
  const std::string t = chronalt::Trim(text);
  int consumed = 0;
  if (std::sscanf(t.c_str(), "%d:%d%n", &hours, &minutes, &consumed) != 2) return false;
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

// The wall time of hours:minutes on the local day of `sameDay`; false when that day cannot be told.
bool OnSameDay(double sameDay, int hours, int minutes, double& out)
{
  // Only the clock fields are replaced, so the date stays that of sameDay. Seconds become zero:
  // 14:30 typed over 14:30:45 gives 14:30:00.
  std::tm fields{};
  if (!chronalt::ToLocalTime(sameDay, fields)) return false;
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  fields.tm_sec = 0;
  out = chronalt::FromLocalTime(fields);
  return true;
}

}  // namespace

void Chronalt::AddEntry()
{
  const double now = chronalt::WallSeconds();
  {
    std::lock_guard lock(stateLock);
    // The new entry covers the hour up to now, with an empty comment, as a starting point for
    // editing.
    workLog.InsertEntry(userName, now - 3600.0, now, "", now);
    ++logRevision;
  }
  ShowStatus("ENTRY ADDED - CLICK START, END OR COMMENT TO EDIT");
  teamSyncDue.store(true);
}

void Chronalt::ToggleDeleted(const std::string& id)
{
  {
    std::lock_guard lock(stateLock);
    // The entry is only marked, so a second call restores it. Reading the flag and setting its
    // opposite happen under one lock.
    if (const chronalt::LogEntry* e = workLog.Find(id)) workLog.SetDeleted(id, !e->deleted, chronalt::WallSeconds());
    ++logRevision;
  }
  teamSyncDue.store(true);
}

// Fields are 1 person, 2 start, 3 end and 5 comment. A refused time leaves the entry as it was,
// and the message is shown once the lock is released.
void Chronalt::EditEntry(const std::string& id, int field, const std::string& text)
{
  const char* message = nullptr;
  {
    std::lock_guard lock(stateLock);
    chronalt::LogEntry* e = workLog.Find(id);
    if (!e) return;
    ++logRevision;
    const double now = chronalt::WallSeconds();
    const bool isOpen = id == workLog.openEntryId;
    if (field == 1) {
      e->person = chronalt::Trim(text);
      e->changed = now;
      // A new person, start or end stops this from being the open entry; a changed comment leaves
      // it open.
      if (isOpen) workLog.openEntryId.clear();
    } else if (field == 2 || field == 3) {
      int hours = 0, minutes = 0;
      double time = 0.0;
      // Each time keeps its own day: in an entry from 23:30 to 00:20, an end typed as 00:40 stays
      // on the second day. Equal start and end are accepted.
      if (!ReadClockTime(text, hours, minutes) || !OnSameDay(field == 2 ? e->start : e->end, hours, minutes, time)) {
        message = "PLEASE ENTER A TIME LIKE 14:30";
      } else if (field == 2 ? time > e->end : time < e->start) {
        message = "START MUST BE BEFORE END";
      } else {
        (field == 2 ? e->start : e->end) = time;
        e->changed = now;
        if (isOpen) workLog.openEntryId.clear();
        // Sorting comes last because it may move entries, after which e could point at another
        // one.
        if (field == 2) workLog.SortEntries();
      }
    } else if (field == 5) {
      e->comment = text;
      e->changed = now;
    }
  }
  if (message) ShowStatus(message);
  teamSyncDue.store(true);
}

void Chronalt::ResetProjectTime()
{
  const double now = chronalt::WallSeconds();
  std::lock_guard lock(stateLock);
  ++logRevision;
  // With a team file the entries stay, marked deleted and stamped, so the sync has a deletion to
  // pass on; those deleted earlier keep their stamp. Otherwise they are simply dropped.
  if (!teamFilePath.empty()) {
    for (chronalt::LogEntry& e : workLog.entries) {
      if (e.deleted) continue;
      e.deleted = true;
      e.changed = now;
    }
    teamSyncDue.store(true);
  } else {
    workLog.entries.clear();
  }
  workLog.openEntryId.clear();
  // Carried time is added to the displayed total, so it must go too. lastReportedSeconds stays, so
  // the next tick adds only time not yet reported.
  carriedSeconds = 0.0;
  sessionSeconds = 0.0;
}

void Chronalt::SetUserName(const std::string& text)
{
  std::lock_guard lock(stateLock);
  userName = chronalt::Trim(text);
  // Entries already logged keep their person; with no open entry left, the old name's entry is not
  // carried on as the open one.
  workLog.openEntryId.clear();
}

void Chronalt::SetCustomProjectName(const std::string& name)
{
  // Trimmed before the test below, so a name of blanks counts as emptied.
  const std::string trimmed = chronalt::Trim(name);
  {
    std::lock_guard lock(stateLock);
    projectName = trimmed;
  }
  // An emptied field hands the name back to the host window at the next poll.
  customName.store(!trimmed.empty());
  lastNamePoll = -1.0;
  teamSyncDue.store(true);
}
