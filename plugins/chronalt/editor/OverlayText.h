#pragma once
// The overlay pages' texts and row arithmetic, apart from drawing so they can be checked alone.
#include <string>
#include <vector>

#include "MainPageText.h"
#include "OverlayState.h"

namespace chronalt {

struct HintLine {
  std::string text;
  Tone tone = Tone::Dim;
  float size = 13.5f;
  float spacing = 0.4f;
};
// The settings page's bottom line: a status message, the manual-mode or missing-rate warning, or the help text.
HintLine MakeSettingsHint(const OverlayState& s);
// The team page's answer to CREATE, JOIN and UNLINK: the status message, drawn where the settings page draws it and
// in its style, while it shows; an empty text otherwise.
HintLine MakeTeamAnswer(const OverlayState& s);
// The linked team file's dot and sync line: cyan (the dot with its halo) and grey while the last sync reached the
// file, amber (no halo) while it failed.
Tone TeamSyncTone(const OverlayState& s);

// A work-log row's cells: the local start date by date format (0 D.M.Y, 1 Y-M-D, 2 M/D/Y), person ("-" when
// empty), start and end clock times and the duration.
std::string LogDateText(double start, int dateFormat);
std::string LogPersonText(const LogEntry& e);
std::string LogDurationText(const LogEntry& e);

// Work-log scroll bar for n entries (more than seven) scrolled by scroll rows.
float LogThumbHeight(int n);
float LogThumbTop(int n, int scroll);

// First album row shown for a scroll position, and the "4-9 / 9" range text.
int AlbumFirstRow(int albumScroll, int songs);
std::string AlbumRangeText(int first, int songs);
std::string AddToAlbumLabel(const std::string& lastAlbumName);

// The person name as listed on the team page.
std::string PersonText(const std::string& name);

// What the overlay draws of a record: equal pictures draw the same frame. The times of the log, the persons and the
// album songs count only as the page in view shows them (its rows, in whole seconds or minutes).
struct OverlayPicture {
  OverlayState fixed;  // the record without its entries, totals and songs
  std::vector<std::string> shown;
  bool operator==(const OverlayPicture&) const = default;
};
OverlayPicture PictureOf(OverlayState s);

}  // namespace chronalt
