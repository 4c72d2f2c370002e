// The plug-in browser, the settings page and the about overlay.
#include <algorithm>
#include <string>

#include "Drawing.h"
#include "PageTexts.h"
#include "shared/ui/DrawingHelpers.h"

namespace pc {

namespace {

void DrawCross(NVGcontext* vg, bool hovered)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, 911, 118);
  nvgLineTo(vg, 929, 136);
  nvgMoveTo(vg, 929, 118);
  nvgLineTo(vg, 911, 136);
  nvgStrokeColor(vg, hovered ? PrimaryText() : MutedText());
  nvgStrokeWidth(vg, 2.4f);
  nvgStroke(vg);
}

void DrawSearchField(NVGcontext* vg, const BrowserState& browser)
{
  const Rect field{64, 158, 540, 52};
  FillRounded(vg, field, 7, Rgba(84, 88, 95));
  StrokeRounded(vg, field, 7, Accent(browser.searchText.empty() ? 110 : 200), 1.5f);
  nvgBeginPath(vg);
  nvgCircle(vg, 88, 182, 8.5f);
  // The handle starts 6.5 units right of and below the lens centre, about 9.2 away, so it meets
  // the ring of radius 8.5 from outside. One stroke call draws both.
  nvgMoveTo(vg, 94.5f, 188.5f);
  nvgLineTo(vg, 100.5f, 194.5f);
  nvgStrokeColor(vg, PrimaryText());
  nvgStrokeWidth(vg, 2.2f);
  nvgStroke(vg);
  // With no search text the caret stands at the start, in front of the placeholder, whose width
  // plays no part. Otherwise it follows the typed text by 1 unit: a text 80 wide puts it at 114 +
  // 80 + 1 = 195.
  float caret = 114;
  if (browser.searchText.empty())
    Text(vg, 114, 184.5f, kSearchPlaceholder, kFontLabel, 24, SecondaryText(), 0.2f, 0);
  else
    caret = 114 + Text(vg, 114, 184.5f, browser.searchText, kFontLabel, 28, BrightText()) + 1;
  kelvara::ui::FillRect(vg, caret, 169, 2, 30, Accent());
}

void DrawGroups(NVGcontext* vg, const ViewState& view)
{
  const BrowserState& b = view.browser;
  const int groups = int(b.groups.size());
  for (int i = 0; i < kBrowserVisibleRows; ++i) {
    // k is the entry and i its place on screen: with groupScroll 3, group 5 is drawn at i = 2, y =
    // 277 + 76 = 353. Scrolling close to the end can leave lower places empty, and a negative
    // position draws no group, as the loop ends at once.
    const int k = b.groupScroll + i;
    if (k < 0 || k >= groups) break;
    const BrowserState::Group& group = b.groups[size_t(k)];
    const float y = 277 + 38 * float(i);
    const bool selected = k == b.selectedGroup;
    if (selected)
      FillRounded(vg, {64, y, 228, 36}, 4, Rgba(14, 60, 66));
    else if (k == view.hoverCategory)
      FillRounded(vg, {64, y, 228, 36}, 4, Rgba(34, 36, 40));
    // The name may reach x 244 at most, which leaves room for the count right-aligned at 284.
    // Selection decides the colour first; after that a group with a count of 0 is dimmed.
    DrawTruncatedText(vg, 74, 295.5f + 38 * float(i), 170, group.name, 22,
                      selected ? Accent() : group.count > 0 ? PrimaryText() : DimText());
    Text(vg, 284, 296 + 38 * float(i), std::to_string(group.count), kFontNumber, 24,
         selected ? Accent() : MutedText(), 0, 2);
  }
  DrawScrollBar(vg, {64, 276, 236, 384}, b.groupScroll, kBrowserVisibleRows, groups);
}

void DrawRows(NVGcontext* vg, const ViewState& view)
{
  const BrowserState& b = view.browser;
  const int rows = int(b.rows.size());
  for (int i = 0; i < kBrowserVisibleRows; ++i) {
    const int k = b.listScroll + i;
    if (k < 0 || k >= rows) break;
    const BrowserState::Row& row = b.rows[size_t(k)];
    const float band = 260 + 40 * float(i), y = 280.5f + 40 * float(i);
    const bool selected = k == b.selectedRow;
    // A row gets one background at most: selection before hover before stripe. The stripe goes by
    // screen place i, not by entry k, so the pattern stands still while the list scrolls.
    if (selected)
      kelvara::ui::FillRect(vg, 317, band, 618, 40, Rgba(14, 60, 66));
    else if (k == view.hoverRow)
      kelvara::ui::FillRect(vg, 317, band, 618, 40, Rgba(34, 36, 40));
    else if (i % 2 == 1)
      kelvara::ui::FillRect(vg, 317, band, 618, 40, Rgba(24, 26, 30));
    // These x positions match the column headings in DrawPluginBrowser and have to move with them.
    // The width limits keep the columns apart: a name ends at 606 at most, before the vendor at
    // 616.
    DrawTruncatedText(vg, 330, y, 276, row.name, 24, selected ? Accent() : PrimaryText());
    DrawTruncatedText(vg, 616, y, 154, row.vendor, 21, SecondaryText());
    DrawTruncatedText(vg, 782, y, 74, row.category, 21, MutedText());
    Text(vg, 922, y, row.format, kFontLabel, 18, selected ? Accent() : Warning(), 1.5f, 2);
  }
  if (rows == 0) Text(vg, 626, 442, BrowserEmptyText(b.formatCount), kFontLabel, 22, MutedText(), 1.5f, 1);
  DrawScrollBar(vg, {316, 260, 620, 400}, b.listScroll, kBrowserVisibleRows, rows);
}

}  // namespace

void DrawPluginBrowser(NVGcontext* vg, const ViewState& view)
{
  const BrowserState& b = view.browser;
  Text(vg, 66, 128, BrowserTitle(b.targetChain, b.targetSlot), kFontTitle, 20, SecondaryText(), 2.5f, 0);
  Text(vg, 884, 128, BrowserCount(int32_t(b.rows.size()), b.formatCount), kFontLabel, 20, MutedText(), 1.2f, 2);
  DrawCross(vg, view.hoverCode == kCodeBrowserClose);
  DrawSearchField(vg, b);

  static const char* const kFormats[] = {"ALL", "VST3", "AU", "CLAP"};
  // This relies on the filter codes being consecutive from kCodeFormatFilter in the order of
  // kFormats, so kCodeFormatFilter + 2 highlights AU. Any difference outside 0 to 3 belongs to
  // another control and becomes -1, no hover.
  const int hoveredFormat = view.hoverCode - kCodeFormatFilter;
  DrawSegmentedControl(vg, {620, 158, 316, 52}, kFormats, 4, b.formatFilter,
                       hoveredFormat >= 0 && hoveredFormat <= 3 ? hoveredFormat : -1, 20, 1.5f);
  static const char* const kGroupings[] = {"TYPE", "VENDOR"};
  const int hoveredGrouping = view.hoverCode == kCodeGroupByType     ? 0
                              : view.hoverCode == kCodeGroupByVendor ? 1
                                                                     : -1;
  DrawSegmentedControl(vg, {64, 224, 236, 42}, kGroupings, 2, b.groupByVendor ? 1 : 0, hoveredGrouping, 18, 1.5f);
  DrawGroups(vg, view);

  // The list's backdrop has to be painted before the headings and DrawRows, as it covers the area
  // they draw in.
  FillRounded(vg, {316, 224, 620, 436}, 6, Rgba(20, 22, 26));
  StrokeRounded(vg, {316, 224, 620, 436}, 6, Rgba(44, 47, 52));
  Text(vg, 330, 243, "NAME", kFontLabel, 18, MutedText(), 1.5f, 0);
  Text(vg, 616, 243, "VENDOR", kFontLabel, 18, MutedText(), 1.5f, 0);
  Text(vg, 782, 243, "TYPE", kFontLabel, 18, MutedText(), 1.5f, 0);
  Text(vg, 922, 243, "FORMAT", kFontLabel, 18, MutedText(), 1.5f, 2);
  DrawRows(vg, view);
}

void DrawSettingsPage(NVGcontext* vg, const ViewState& view)
{
  Text(vg, 80, 136, "SETTINGS", kFontTitle, 19, SecondaryText(), 3, 0);
  Text(vg, 584, 137, "SAME METER AS THE TARNELL", kFontLabel, 15, MutedText(), 1, 2);
  nvgBeginPath(vg);
  nvgMoveTo(vg, 612.5f, 166);
  nvgLineTo(vg, 612.5f, 650);
  nvgStrokeColor(vg, Rgba(44, 47, 52));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);

  Text(vg, 82, 182, "MEASURE", kFontLabel, 20, MutedText(), 2.5f, 0);
  // The index in this array, the value of view.measure and the offset from kCodeMeasure are the
  // same number, so a change of order has to be made in all three.
  const char* const measures[] = {MeasureLabel(0), MeasureLabel(1), MeasureLabel(2)};
  const int hoveredMeasure = view.hoverCode - kCodeMeasure;
  DrawSegmentedControl(vg, {80, 202, 504, 48}, measures, 3, view.measure,
                       hoveredMeasure >= 0 && hoveredMeasure <= 2 ? hoveredMeasure : -1, 18, 1.2f);
  Text(vg, 82, 276, MeasureDescription(view.measure), kFontLabel, 21, SecondaryText(), 0.6f, 0);
  Text(vg, 82, 304, "THE LUFS READOUTS USE THE SAME WINDOW", kFontLabel, 19, MutedText(), 0.6f, 0);

  Text(vg, 82, 354, "RESPONSE", kFontLabel, 20, MutedText(), 2.5f, 0);
  DrawStepper(vg, {80, 374, 232, 52}, FormatResponse(view.responseSeconds), view.hoverCode == kCodeResponseMinus,
              view.hoverCode == kCodeResponsePlus, 34);
  Text(vg, 82, 448, "HOW FAST THE GAIN FOLLOWS", kFontLabel, 18, MutedText(), 0.5f, 0);
  Text(vg, 354, 354, "RANGE", kFontLabel, 20, MutedText(), 2.5f, 0);
  DrawStepper(vg, {352, 374, 232, 52}, FormatRange(view.rangeDb), view.hoverCode == kCodeRangeMinus,
              view.hoverCode == kCodeRangePlus, 34);
  Text(vg, 354, 448, "MAXIMUM CORRECTION", kFontLabel, 18, MutedText(), 0.5f, 0);

  DrawButton(vg, {80, 480, 250, 44}, false, view.hoverCode == kCodeResetIntegrated, 8);
  // The label is bright with measure 2 and muted otherwise, while the button behind it shows its
  // hover look with any measure.
  Text(vg, 205, 502.5f, "RESET INTEGRATED", kFontLabel, 16, view.measure == 2 ? PrimaryText() : MutedText(), 1.5f, 1);
  Text(vg, 346, 502.5f, "ALSO AT EVERY PLAY START", kFontLabel, 17, DimText(), 0.5f, 0);

  // The second paragraph is placed by the height DrawParagraph returns, since the mode's text may
  // wrap to a different number of lines. A height of 45 puts it at 554 + 45 + 8 = 607.
  const float modeHeight = DrawParagraph(vg, 80, 554, 504, ModeParagraph(view.mode), 18, MutedText(), 1.25f);
  DrawParagraph(vg, 80, 554 + modeHeight + 8, 504, kMatchParagraph, 18, MutedText(), 1.25f);
  Text(vg, 640, 634, ProductLine(view.versionText), kFontLabel, 16, MutedText(), 1.6f, 0);
}

// Paints the card's shadow, body, accent line and product name, all relative to the card's
// rectangle. The shadow lies 6 units lower than the card, and its fill reaches 30 beyond each side
// so that the soft edge is not cut off.
void DrawCardHeader(NVGcontext* vg, const Rect& card)
{
  const float x = card.x, y = card.y, w = card.w, h = card.h;
  nvgBeginPath(vg);
  nvgRect(vg, x - 30, y - 30, w + 60, h + 60);
  nvgFillPaint(vg, nvgBoxGradient(vg, x, y + 6, w, h, 10, 26, Rgba(0, 0, 0, 170), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, 10);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, y, 0, y + h, Rgba(40, 42, 46), Rgba(28, 30, 33)));
  nvgFill(vg);
  StrokeRounded(vg, card, 10, Rgba(62, 65, 70));
  // The scissor is part of the saved state, so the restore ends the clipping; without the pair,
  // later drawing would be cut to the card.
  nvgSave(vg);
  nvgScissor(vg, x, y, w, h);
  nvgBeginPath(vg);
  nvgRect(vg, x + 24, y, w - 48, 2);
  nvgFillPaint(vg, nvgLinearGradient(vg, x + 24, 0, x + w - 24, 0, Accent(0), Accent(230)));
  nvgFill(vg);
  nvgRestore(vg);
  kelvara::ui::DrawLogoBars(vg, x + 36, y + 44, 28, BrightText(), Warning());
  const float kvWidth = Text(vg, x + 86.5625f, y + 44, "KV", kFontTitle, 22, BrightText(), 3, 0);
  Text(vg, x + 86.5625f + kvWidth + 14, y + 44, "VERSAMO", kFontTitle, 22, SecondaryText(), 3, 0);
  Text(vg, x + 86.5625f, y + 72, "PLUGIN CHAIN COMPARE", kFontLabel, 12, MutedText(), 3, 0);
}

// The translucent fill covers the whole editor, so this has to be drawn after the page it dims.
// Texts in the card keep 36 units from its sides, from 190 + 36 = 226 to 810 - 36 = 774, which
// gives the width of 548 used below.
void DrawAboutPage(NVGcontext* vg, const ViewState& view)
{
  kelvara::ui::FillRect(vg, 0, 0, kEditorWidth, kEditorHeight, Rgba(8, 9, 11, 200));
  DrawCardHeader(vg, {190, 157, 620, 470});
  if (const std::string version = AboutVersionLine(view.versionText); !version.empty())
    Text(vg, 226, 279, version, kFontLabel, 18, PrimaryText(), 0.6f, 0);
  if (const std::string build = AboutBuildLine(view.buildText); !build.empty())
    Text(vg, 774, 279, build, kFontLabel, 14, MutedText(), 0.5f, 2);
  DrawLink(vg, 226, 317, kWebSiteHost, view.hoverCode == kCodeWebLink, 17);
  kelvara::ui::FillRect(vg, 226, 347, 548, 1, Rgba(62, 65, 70));
  kelvara::ui::FillRect(vg, 226, 453, 548, 1, Rgba(62, 65, 70));
  Text(vg, 226, 483, kRightsNotice, kFontLabel, 16, PrimaryText(), 0.4f, 0);
  const std::vector<std::string> credits = FormatCredits(view.formatName);
  for (size_t i = 0; i < credits.size(); ++i) {
    const bool first = i == 0;
    // Credits stand 28 units apart. The fourth lies at y 605; a fifth would lie at 633, below the
    // card's lower edge at 157 + 470 = 627.
    DrawFittedText(vg, 226, 521 + 28 * float(i), credits[i], first ? 15.f : 13.f, 548,
                   first ? SecondaryText() : MutedText(), 0.3f, 0, kFontLabel);
  }
  Text(vg, 810, 649, "CLICK ANYWHERE TO CLOSE", kFontLabel, 12, MutedText(), 2.4f, 2);
}

}  // namespace pc
