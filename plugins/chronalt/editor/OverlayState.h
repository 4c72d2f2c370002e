#pragma once
// The overlay's record: UI fields the overlay control keeps between draws, data fields the plug-in fills on every
// draw under its state lock. Also the hit codes the hit test and the painters share, and the tab geometry the last
// draw measured.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "WorkLog.h"

namespace chronalt {

// Hover and hit codes.
enum OverlayHitKind : int32_t {
  kHitNothing = 0,
  kHitTab = 1,
  kHitClose = 2,
  kHitLogCell = 3,
  kHitLogIcon = 4,
  kHitAddEntry = 5,
  kHitShowDeleted = 6,
  kHitExport = 7,
  kHitExportRow = 8,
  kHitExportCopy = 9,
  kHitOwnName = 10,
  kHitTeamCreate = 11,
  kHitTeamJoin = 12,
  kHitTeamUnlink = 13,
  kHitLogo = 14,
  kHitLogoRemove = 15,
  kHitLanguageBox = 17,
  kHitLanguageRow = 18,
  kHitAlbumNew = 20,
  kHitAlbumChoose = 21,
  kHitAlbumAddTo = 22,
  kHitAlbumOpen = 23,
  kHitAlbumCsv = 24,
  kHitAlbumUnlink = 25,
  kHitSongTitle = 26,
};

struct AlbumSong {
  std::string name;
  double seconds = 0.0;
  bool thisSong = false;
  bool operator==(const AlbumSong&) const = default;
};

struct OverlayState {
  bool countdown = false;
  bool moneyBudgetNeedsRate = false;
  int32_t page = 0;  // 0 settings, 1 work log, 2 team, 3 album
  std::vector<LogEntry> entries;  // newest first
  int32_t scroll = 0;
  bool showDeleted = false;
  double totalSeconds = 0.0;
  std::string userName;
  std::string teamFileText;
  std::string teamStatus;
  bool teamSyncFailed = false;
  std::vector<std::pair<std::string, double>> personTotals;
  std::string albumName;
  std::string albumLocation;
  std::string albumStatus;
  bool albumRefused = false;  // the table was not found or is not ours: nothing is written
  std::string songTitle;
  std::string lastAlbumName;
  std::vector<AlbumSong> albumSongs;
  int32_t albumScroll = 0;
  double albumTotalSeconds = 0.0;
  std::string logoFileName;
  bool manualMode = false;
  int32_t dateFormat = 0;
  bool exportMenuOpen = false;
  int32_t hoverKind = kHitNothing;
  int32_t hoverIndex = -1;
  int32_t hoverColumn = -1;
  const char* statusText = nullptr;
  bool languageListOpen = false;
  // The language setting shown by the settings page (0 follows the system); filled with the data.
  int32_t language = 0;
  bool operator==(const OverlayState&) const = default;
};

struct OverlayHit {
  int32_t kind = kHitNothing;
  int32_t index = -1;
  int32_t column = -1;
};

// Written by every overlay draw, read by the hit test: where the tabs of the current language lie.
struct OverlayTabGeometry {
  float x[4] = {66.f, 180.f, 298.f, 376.f};
  float w[4] = {100.f, 104.f, 64.f, 74.f};
  float fontSize = 15.5f;
  float spacing = 3.f;
  float labelsEnd = 450.f;
};
OverlayTabGeometry& TabGeometry();

OverlayHit OverlayHitTest(const OverlayState& s, float x, float y);

}  // namespace chronalt
