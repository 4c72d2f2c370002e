/*
 * Turns an overlay record into the words, numbers and row positions its pages show, and into a
 * picture that can be compared with another. The hint functions choose one line and its tone from
 * the record's flags. PictureOf builds its rows with the same cell formatters, so a time that
 * moves on without changing its text leaves the picture equal.
 */
#include "OverlayText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "LocalTime.h"
#include "PageText.h"
#include "Translations.h"
#include "shared/ui/CNumbers.h"

namespace chronalt {

using kelvara::ui::FormatC;

namespace {
HintLine StatusHint(const char* statusText) { return {Tr(statusText), Tone::Amber, 14.f, 1.5f}; }
}  // namespace

HintLine MakeTeamAnswer(const OverlayState& s) { return s.statusText ? StatusHint(s.statusText) : HintLine{}; }

Tone TeamSyncTone(const OverlayState& s) { return s.teamSyncFailed ? Tone::Amber : Tone::Grey; }

HintLine MakeSettingsHint(const OverlayState& s)
{
  // The first match wins: a status message hides both warnings, and manual mode hides the
  // missing-rate one.
  if (s.statusText) return StatusHint(s.statusText);
  if (s.manualMode)
    return {Tr("Transport and audio both off: the timer counts continuously while running."), Tone::Amber};
  if (s.moneyBudgetNeedsRate)
    return {Tr("A money budget needs an hourly rate: set the hourly rate above 0."), Tone::Amber};
  return {Tr("Click a value to type it. Countdown on: the big clock runs backwards from the budget."), Tone::Dim};
}

std::string LogDateText(double start, int dateFormat)
{
  std::tm t{};
  // A non-finite start, or one ToLocalTime turns down, shows as a dash. In UTC, 1.8e9 gives
  // 15.01.2027, which is also the fallback for unknown format numbers.
  if (!std::isfinite(start) || !ToLocalTime(std::round(start), t)) return "-";
  const int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday;
  if (dateFormat == 1) return FormatC("%04d-%02d-%02d", year, month, day);
  if (dateFormat == 2) return FormatC("%02d/%02d/%04d", month, day, year);
  return FormatC("%02d.%02d.%04d", day, month, year);
}

std::string LogPersonText(const LogEntry& e) { return e.person.empty() ? "-" : e.person; }

std::string LogDurationText(const LogEntry& e) { return FormatClock(e.end - e.start); }

// Seven visible rows on a track of 182: 182 * 7 / n, so 10 entries give 127.4. From 71 entries on,
// the floor of 18 holds.
float LogThumbHeight(int n) { return std::max(1274.f / float(n), 18.f); }

float LogThumbTop(int n, int scroll)
{
  // n must not be 7, or this divides by zero. With 10 entries, scroll 3 gives 200.6 and the thumb
  // ends at 328, the track's end.
  return 146.f + (182.f - LogThumbHeight(n)) * float(scroll) / float(n - 7);
}

// The clamp to 0 comes last because songs - 6 is negative for short lists.
int AlbumFirstRow(int albumScroll, int songs) { return std::max(std::min(albumScroll, songs - 6), 0); }

std::string AlbumRangeText(int first, int songs)
{
  return FormatC("%d-%d / %d", first + 1, std::min(first + 6, songs), songs);
}

std::string AddToAlbumLabel(const std::string& lastAlbumName)
{
  return std::string(Tr("ADD TO")) + " \u201E" + lastAlbumName + "\u201C";
}

std::string PersonText(const std::string& name) { return name.empty() ? Tr("(no name)") : name; }

OverlayPicture PictureOf(OverlayState s)
{
  OverlayPicture p;
  std::vector<std::string>& shown = p.shown;
  if (s.page == 1) {
    const int n = int(s.entries.size());
    shown.push_back(std::to_string(n));
    for (int e = std::max(s.scroll, 0); e < std::min(s.scroll + 7, n); ++e) {
      const LogEntry& entry = s.entries[size_t(e)];
      shown.insert(shown.end(), {entry.deleted ? "1" : "0", LogDateText(entry.start, s.dateFormat), LogPersonText(entry),
                                 FormatClockTime(entry.start), FormatClockTime(entry.end), LogDurationText(entry), entry.comment});
    }
    shown.push_back(FormatClock(s.totalSeconds));
  } else if (s.page == 2) {
    for (const auto& [name, seconds] : s.personTotals) shown.insert(shown.end(), {name, FormatClock(seconds)});
  } else if (s.page == 3) {
    for (const AlbumSong& song : s.albumSongs)
      shown.insert(shown.end(), {song.name, song.thisSong ? "1" : "0", FormatHoursMinutes(song.seconds)});
    shown.push_back(FormatHoursMinutes(s.albumTotalSeconds));
  }
  // Moves the record out, so it must follow the loops that read it. The raw times are then
  // cleared, or changes below the shown precision would make pictures differ.
  p.fixed = std::move(s);
  p.fixed.entries.clear();
  p.fixed.totalSeconds = 0.0;
  p.fixed.personTotals.clear();
  p.fixed.albumSongs.clear();
  p.fixed.albumTotalSeconds = 0.0;
  return p;
}

}  // namespace chronalt
