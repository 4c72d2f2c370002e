// The overlay's hit map: every element's code at its edges, the modal lists and what depends on the page's data.
#include <gtest/gtest.h>

#include "OverlayState.h"

namespace chronalt {
namespace {

// Sends points to OverlayHitTest and compares the kind, index and column it returns, where kind 0
// is a miss and -1 marks an index or column that does not apply. Many probes sit just inside and
// just outside an edge, so a moved rectangle shows up as a wrong code. The result depends on the
// OverlayState given and on the shared TabGeometry, which the tab test resets before and after
// changing it.
struct Probe {
  float x, y;
  int kind, index, column;
};

void ExpectHits(const OverlayState& s, std::initializer_list<Probe> probes, const char* what)
{
  // EXPECT lets the remaining probes run after a mismatch, and the message names the table and the
  // point.
  for (const Probe& p : probes) {
    const OverlayHit hit = OverlayHitTest(s, p.x, p.y);
    EXPECT_EQ(hit.kind, p.kind) << what << " at " << p.x << ", " << p.y;
    EXPECT_EQ(hit.index, p.index) << what << " at " << p.x << ", " << p.y;
    EXPECT_EQ(hit.column, p.column) << what << " at " << p.x << ", " << p.y;
  }
}

// Page 1 is the work log. The entries stay default-made, since the probes depend only on how many
// there are.
OverlayState WithEntries(int n)
{
  OverlayState s;
  s.page = 1;
  s.entries.resize(size_t(n));
  return s;
}

TEST(ChronaltOverlayHit, FrameAndTabs)
{
  TabGeometry() = OverlayTabGeometry{};
  OverlayState s;
  ExpectHits(s,
             {{690, 86, 2, -1, -1}, {785.9f, 111.9f, 2, -1, -1}, {786, 100, 0, -1, -1},
              {58, 85, 1, 0, -1},   {57.9f, 90, 0, -1, -1},     {165.9f, 112, 1, 0, -1},
              {172, 100, 1, 1, -1}, {376, 100, 1, 3, -1},       {449.9f, 100, 1, 3, -1},
              {100, 113, 0, -1, -1}},
             "frame");
  // The tabs follow the geometry the last draw measured.
  TabGeometry().x[1] = 200;
  // The tab's area begins 8 to the left of its x: with x at 200, 192 hits it and 180 now lies in
  // the gap.
  ExpectHits(s, {{180, 100, 0, -1, -1}, {192, 100, 1, 1, -1}}, "moved tab");
  TabGeometry() = OverlayTabGeometry{};
}

TEST(ChronaltOverlayHit, SettingsPage)
{
  OverlayState s;
  ExpectHits(s, {{212, 309, 17, -1, -1}, {391.9f, 334.9f, 17, -1, -1}, {392, 320, 0, -1, -1}, {760, 220, 14, -1, -1}},
             "no logo");
  s.logoFileName = "logo.png";
  // The logo's own hit area takes the right end of the one before it: x = 760 gave 14 without a
  // logo, and with one 14 still holds at 748 while 748.5 gives 15.
  ExpectHits(s, {{748, 220, 14, -1, -1}, {748.5f, 220, 15, -1, -1}, {773.9f, 238.9f, 15, -1, -1}}, "logo");
}

TEST(ChronaltOverlayHit, WorkLogRowsCellsAndButtons)
{
  OverlayState s = WithEntries(10);
  // The index is the entry, not the visible row: scroll + (y - 146) / 26, cut to a whole number.
  // At y = 327 that is 2 + 6 = 8.
  s.scroll = 2;
  ExpectHits(s,
             {{60, 146, 3, 2, 0},    {163.9f, 150, 3, 2, 0}, {164, 150, 3, 2, 1}, {270, 150, 3, 2, 2},
              {334, 150, 3, 2, 3},   {396, 150, 3, 2, 4},    {476, 150, 3, 2, 5}, {749.9f, 150, 3, 2, 5},
              {750, 150, 4, 2, -1},  {785, 327, 4, 8, -1},   {786, 200, 0, -1, -1},
              {60, 340, 5, -1, -1},  {196, 367, 6, -1, -1},  {654, 340, 7, -1, -1}, {190, 350, 0, -1, -1}},
             "ten entries");
  // Rows past the list hit nothing.
  ExpectHits(WithEntries(2), {{100, 146 + 26 * 2, 0, -1, -1}, {100, 146 + 26, 3, 1, 0}}, "two entries");
}

TEST(ChronaltOverlayHit, ModalListsTakeEveryClick)
{
  OverlayState s = WithEntries(10);
  // The open menu hides the rows and tabs beneath it, so points that would hit them give 0. The
  // export button at 700, 350 keeps its code 7.
  s.exportMenuOpen = true;
  ExpectHits(s,
             {{470, 168, 8, 0, -1}, {728, 200, 8, 0, -1}, {728.5f, 200, 9, 0, -1}, {600, 329.9f, 8, 3, -1}, {600, 331, 0, -1, -1},
              {700, 350, 7, -1, -1}, {100, 150, 0, -1, -1}, {700, 100, 0, -1, -1}},
             "export menu");
  OverlayState settings;
  // Rows are 26 high from 143, with a little slack above: 139 still counts as the first, and 169 =
  // 143 + 26 starts the second. The language box at 300, 320 gives 0 while its list is open.
  settings.languageListOpen = true;
  ExpectHits(settings,
             {{212, 139, 18, 0, -1}, {300, 169, 18, 1, -1}, {391, 298.9f, 18, 5, -1}, {300, 300, 0, -1, -1},
              {700, 100, 0, -1, -1}, {300, 320, 0, -1, -1}},
             "language list");
}

TEST(ChronaltOverlayHit, TeamAndAlbumFollowTheirLinks)
{
  OverlayState team;
  team.page = 2;
  ExpectHits(team,
             {{200, 150, 10, -1, -1}, {399.9f, 179.9f, 10, -1, -1}, {66, 268, 11, -1, -1}, {182, 295, 12, -1, -1},
              {300, 280, 0, -1, -1}},
             "team unlinked");
  // A non-empty file text is what makes the page count as linked; the point that missed above now
  // hits.
  team.teamFileText = "song.chronalt  (Shared)";
  ExpectHits(team, {{300, 280, 13, -1, -1}}, "team linked");

  OverlayState album;
  album.page = 3;
  ExpectHits(album, {{66, 268, 20, -1, -1}, {289.9f, 295.9f, 21, -1, -1}, {100, 310, 0, -1, -1}}, "album none");
  album.lastAlbumName = "Songs";
  ExpectHits(album, {{66, 304, 22, -1, -1}, {399.9f, 331.9f, 22, -1, -1}}, "album used before");
  // The linked album wins over the remembered one: lastAlbumName is still set, yet 66, 320, inside
  // area 22 a moment ago, now misses.
  album.albumName = "Songs";
  ExpectHits(album,
             {{71, 232, 26, -1, -1}, {400.9f, 261.9f, 26, -1, -1}, {66, 280, 23, -1, -1}, {182, 280, 24, -1, -1},
              {298, 307, 25, -1, -1}, {66, 320, 0, -1, -1}},
             "album linked");
}

}  // namespace
}  // namespace chronalt
