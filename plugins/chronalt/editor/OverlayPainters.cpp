// The overlay: its frame and tab bar, the settings, work log, team and album pages, the export menu and the
// language list.
#include <algorithm>
#include <cmath>

#include "EditorColours.h"
#include "EditorPainters.h"
#include "OverlayText.h"
#include "PageText.h"
#include "PaintHelpers.h"
#include "Translations.h"
#include "WorkLog.h"

namespace chronalt {

using namespace colours;
using namespace paint;

// One shared instance: DrawOverlay writes it and OverlayHitTest reads it, which keeps the
// clickable tabs in line with the painted labels.
OverlayTabGeometry& TabGeometry()
{
  static OverlayTabGeometry geometry;
  return geometry;
}

namespace {

// The first rectangle is the area painted, the second (bx to bh) the box that casts the shadow.
// The first must be larger, or the soft edge would be cut off: the language list paints 220 x 204
// around a box of 180 x 164.
void ShadowBox(NVGcontext* vg, float x, float y, float w, float h, float bx, float by, float bw, float bh, float r,
               float feather)
{
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, nvgBoxGradient(vg, bx, by, bw, bh, r, feather, Rgba(0, 0, 0, 170), Rgba(0, 0, 0, 0)));
  nvgFill(vg);
}

void VerticalRule(NVGcontext* vg, float x, float y0, float y1) { Line(vg, x, y0, x, y1, Rgba(42, 44, 48), 1); }

// Takes the untranslated text and looks it up here, so callers must not pass it through Tr
// themselves.
void ColumnTitle(NVGcontext* vg, float x, float y, const char* text, float limit = 0.f)
{
  DrawSpacedTextFitted(vg, x, y, Tr(text), 15, Cyan(), 4, limit, 0, "Saira");
}

// Plain Saira text shortened with "..." to a width.
void FittedSaira(NVGcontext* vg, float x, float y, const std::string& text, float size, NVGcolor colour, float width,
                 int align = 0)
{
  // Font, size and blur must be set before FitTextWithEllipsis, which gets no font of its own and
  // measures with what the context holds.
  nvgFontFace(vg, "Saira");
  nvgFontSize(vg, size);
  nvgFontBlur(vg, 0.f);
  const std::string shown = FitTextWithEllipsis(vg, text, width);
  nvgFillColor(vg, colour);
  // align is 0 left, 1 centre, 2 right. The text is centred vertically, so y is the middle of the
  // line and not its top.
  nvgTextAlign(vg, (align == 2 ? NVG_ALIGN_RIGHT : align == 1 ? NVG_ALIGN_CENTER : NVG_ALIGN_LEFT) | NVG_ALIGN_MIDDLE);
  nvgText(vg, x, y, shown.c_str(), nullptr);
}

bool Hovered(const OverlayState& s, int kind) { return s.hoverKind == kind; }

}  // namespace

// Paints from back to front: panel, tabs, page, then the menu or list on top, the reverse of the
// order in which OverlayHitTest looks. The tab layout is worked out anew on each call, since the
// labels change with the language.
void DrawOverlay(NVGcontext* vg, const OverlayState& s)
{
  kelvara::ui::DrawPanel(vg, 44, 78, 754, 305);
  const char* labels[4] = {Tr("SETTINGS"), Tr("WORK LOG"), Tr("TEAM"), Tr("ALBUM")};
  float size = 15.5f, spacing = 3.f;
  float w[4];
  // Fills w as a side effect while adding up the widths; the positions below are built from it.
  auto measure = [&] {
    float sum = 0.f;
    for (int i = 0; i < 4; ++i) sum += (w[i] = SpacedWidth(vg, labels[i], "Saira", size, spacing));
    return sum;
  };
  float sum = measure();
  // The 84 are the three gaps of 28 between four tabs, which together with the labels may take
  // 600. Labels of 650 in total give a factor of 516 / 650, about 0.79, so the size falls from
  // 15.5 to about 12.3 and the spacing from 3 to about 2.4. A second pass runs only if the new
  // measurement is still too wide.
  for (int pass = 0; pass < 2 && sum + 84.f > 600.f; ++pass) {
    const float factor = (600.f - 84.f) / sum;
    size *= factor;
    spacing *= factor;
    if (pass == 0) sum = measure();
  }
  OverlayTabGeometry& g = TabGeometry();
  float x = 66.f;
  for (int i = 0; i < 4; ++i) {
    g.x[i] = x;
    // A label 100 wide gets w = 114 and the next tab starts 128 further on. As the hit test begins
    // 8 pixels before a label, 6 pixels between two tabs belong to neither.
    g.w[i] = w[i] + 14.f;
    x += w[i] + 28.f;
  }
  g.fontSize = size;
  g.spacing = spacing;
  // End of the last label itself, without the 14 pixels of extra click width.
  g.labelsEnd = g.x[3] + w[3];
  for (int i = 0; i < 4; ++i) {
    const bool current = s.page == i;
    // The current tab stays cyan under the mouse too; hovering only brightens the others.
    const NVGcolor colour = current ? Cyan() : (s.hoverKind == kHitTab && s.hoverIndex == i) ? Light() : Grey();
    Spaced(vg, g.x[i], 99, labels[i], "Saira", size, spacing, colour, 0);
    if (current) FillRect(vg, g.x[i], 111, w[i], 2, Cyan());
  }
  Line(vg, 56, 113.5f, 786, 113.5f, Rgba(40, 42, 46), 1);
  DrawPillButton(vg, 690, 86, 96, 26, Tr("CLOSE"), false, Hovered(s, kHitClose), true);

  switch (s.page) {
    case 0: DrawSettingsPage(vg, s); break;
    case 1: DrawWorkLogPage(vg, s); break;
    case 2: DrawTeamPage(vg, s); break;
    default: DrawAlbumPage(vg, s); break;
  }
  // Painted after the page, or the page would cover them.
  if (s.exportMenuOpen) DrawExportMenu(vg, s);
  if (s.languageListOpen && s.page == 0) DrawLanguageList(vg, s);
}

// Paints the labels, the language box and the logo field, along with the frame around the
// countdown settings and a hint line at the bottom. No toggles or steppers are painted here.
void DrawSettingsPage(NVGcontext* vg, const OverlayState& s)
{
  ColumnTitle(vg, 71, 136, "TRACKING");
  ColumnTitle(vg, 438, 136, "BILLING");
  Line(vg, 414.5f, 128, 414.5f, 350, Rgba(42, 44, 48), 1);

  // width is the room a label has before its control: "Language" starts at 71 and may take 129, so
  // it ends at 200, 12 pixels before the selector at 212.
  struct Label {
    const char* text;
    float x, y, width;
  };
  auto label = [&](const Label& l, NVGcolor colour) {
    DrawSpacedTextFitted(vg, l.x, l.y, Tr(l.text), 18, colour, 0.5f, l.width, 0, "Saira");
  };
  const Label before[] = {
      {"Count while transport runs", 71, 162, 263},
      {"Count while audio is present", 71, 194, 263},
      {"Auto-pause after (min)", 71, 226, 205},
      {"Project name from DAW", 71, 258, 263},
      {"Date format", 71, 290, 129},
      {"Language", 71, 322, 129},
  };
  for (const Label& l : before) label(l, Light());
  DrawLanguageSelector(vg, s);
  const Label billing[] = {
      {"Hourly rate", 438, 162, 190},
      {"Currency", 438, 194, 156},
      {"Logo for PDF", 438, 226, 190},
      {"Project time", 438, 258, 190},
  };
  for (const Label& l : billing) label(l, Light());

  // The frame has to come before its two labels, because its fill would otherwise lie over them.
  nvgBeginPath(vg);
  nvgRoundedRect(vg, 426, 278, 360, 76, 8);
  nvgFillColor(vg, Rgba(255, 255, 255, 9));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgba(92, 96, 102));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  label({"Countdown mode", 438, 300, 278}, Light());
  // Dimmed while the countdown is off, to show that the budget doesn't apply then.
  label({"Budget", 438, 334, 66}, s.countdown ? Light() : Dim());

  if (!s.logoFileName.empty()) {
    RoundedBox(vg, 640, 213, 134, 26, 6, Rgba(32, 34, 38), Hovered(s, kHitLogo) ? Cyan(230) : Rgba(70, 73, 78), 1.4f);
    // The name may reach from 650 to 744 and so stays clear of the "x", whose click zone starts
    // after 748 in OverlayHitTest.
    FittedSaira(vg, 650, 226.5f, s.logoFileName, 14, Light(), 94);
    // Only the size is set, as FittedSaira has just left the Saira face selected.
    nvgFontSize(vg, 16);
    nvgFillColor(vg, Hovered(s, kHitLogoRemove) ? Rgba(255, 120, 100) : Grey());
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, 761, 226, "x", nullptr);
  } else {
    // Same rectangle as the field with a file name, so kHitLogo fits both cases.
    DrawPillButton(vg, 640, 213, 134, 26, Tr("CHOOSE ..."), false, Hovered(s, kHitLogo), true);
  }

  // The hint brings its own size, spacing and tone, and its text is painted as it comes, without
  // Tr.
  const HintLine hint = MakeSettingsHint(s);
  DrawSpacedTextFitted(vg, 71, 368, hint.text.c_str(), hint.size, ToneColour(hint.tone), hint.spacing, 712, 0,
                       "Saira");
}

void DrawLanguageSelector(NVGcontext* vg, const OverlayState& s)
{
  const bool hover = Hovered(s, kHitLanguageBox), open = s.languageListOpen;
  RoundedBox(vg, 212, 309, 180, 26, 6, hover || open ? Rgba(40, 42, 46) : Rgba(26, 28, 31),
             open ? Cyan(200) : hover ? Cyan(150) : Rgba(64, 67, 72), 1);
  FittedSaira(vg, 224, 322.5f, LanguageName(s.language), 16, Cyan(), 140);
  // Flips the arrow: closed, its tip is at 324.5 below ends at 320 and points down; open, the tip
  // is at 319.5 above ends at 324 and points up.
  const float v = open ? -1.f : 1.f;
  nvgLineCap(vg, NVG_ROUND);
  nvgLineJoin(vg, NVG_ROUND);
  nvgBeginPath(vg);
  nvgMoveTo(vg, 371.5f, 322 - 2 * v);
  nvgLineTo(vg, 376, 322 + 2.5f * v);
  nvgLineTo(vg, 380.5f, 322 - 2 * v);
  nvgStrokeColor(vg, hover || open ? Cyan() : Mid());
  nvgStrokeWidth(vg, 1.6f);
  nvgStroke(vg);
  // Back to plain ends and corners, since the context is restored only after the whole overlay is
  // painted and later lines would keep the round ones.
  nvgLineCap(vg, NVG_BUTT);
  nvgLineJoin(vg, NVG_MITER);
}

// The row number is the language choice itself: OnMouseDown passes it to SetLanguage, and here it
// is compared with s.language. Six rows of 26 with 4 pixels of padding above and below make the
// height of 164.
void DrawLanguageList(NVGcontext* vg, const OverlayState& s)
{
  ShadowBox(vg, 192, 119, 220, 204, 212, 143, 180, 164, 8, 18);
  RoundedBox(vg, 212, 139, 180, 164, 8, Rgba(30, 32, 36), Cyan(150), 1.4f);
  for (int i = 0; i < 6; ++i) {
    // Must match the row formula in OverlayHitTest: row 2 starts at 195.
    const float y = 143.f + 26.f * float(i);
    const bool hover = s.hoverKind == kHitLanguageRow && s.hoverIndex == i;
    const bool current = s.language == i;
    if (hover) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, 216, y + 1, 172, 24, 5);
      nvgFillColor(vg, Rgba(44, 46, 50));
      nvgFill(vg);
    }
    // The tick marks the language in use, whether or not the mouse is on the row.
    if (current) {
      nvgBeginPath(vg);
      nvgMoveTo(vg, 224, y + 13);
      nvgLineTo(vg, 228, y + 17);
      nvgLineTo(vg, 235, y + 8.5f);
      nvgStrokeColor(vg, Cyan());
      nvgStrokeWidth(vg, 1.8f);
      nvgStroke(vg);
    }
    FittedSaira(vg, 244, y + 13.5f, LanguageName(i), 16, current ? Cyan() : hover ? Bright() : Light(), 136);
    // Sets the first choice apart from the five below it.
    if (i == 0) Line(vg, 222, 169.5f, 382, 169.5f, Rgba(46, 48, 52), 1);
  }
}

// The ends are half circles of radius h / 2, and the knob sits at the centre of one of them. With
// w = 44 and h = 22 it lies at x + 33 when on and x + 11 when off, with a radius of 7. Hovering
// shows only in the border of a toggle that is on.
void DrawToggle(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hover)
{
  if (on) RoundedBox(vg, x, y, w, h, h / 2, Rgba(14, 60, 66), Cyan(hover ? 255 : 210), 1.5f);
  else RoundedBox(vg, x, y, w, h, h / 2, Rgba(36, 38, 42), Rgba(70, 73, 78), 1.5f);
  kelvara::ui::DrawGlowDot(vg, on ? x + w - h / 2 : x + h / 2, y + h / 2, h / 2 - 4, on ? Cyan() : Rgba(130, 133, 138),
                           on);
}

// The minus and plus fields are squares as wide as the box is high: with w = 120 and h = 26 the
// dividers are at x + 26 and x + 94, and the signs are centred at x + 13 and x + 107. The text is
// not shortened, so it has to fit between them.
void DrawStepper(NVGcontext* vg, float x, float y, float w, float h, const std::string& text, bool minusHover,
                 bool plusHover)
{
  RoundedBox(vg, x, y, w, h, 6, Rgba(26, 28, 31), Rgba(64, 67, 72), 1);
  Line(vg, x + h, y + 5, x + h, y + h - 5, Rgba(52, 54, 59), 1);
  Line(vg, x + w - h, y + 5, x + w - h, y + h - 5, Rgba(52, 54, 59), 1);
  FillRect(vg, x + h / 2 - 5, y + h / 2 - 0.75f, 10, 1.5f, minusHover ? Cyan() : Mid());
  const NVGcolor plus = plusHover ? Cyan() : Mid();
  FillRect(vg, x + w - h / 2 - 5, y + h / 2 - 0.75f, 10, 1.5f, plus);
  FillRect(vg, x + w - h / 2 - 0.75f, y + h / 2 - 5, 1.5f, 10, plus);
  nvgFontFace(vg, "Rajdhani");
  nvgFontSize(vg, 24);
  nvgFillColor(vg, Amber());
  nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
  nvgText(vg, x + w / 2, y + h / 2 + 1, text.c_str(), nullptr);
}

// The labels are given untranslated and looked up here. A selected segment keeps its look under
// the mouse; pass an index outside the list for no selection or no hover.
void DrawSegmented(NVGcontext* vg, float x, float y, float w, float h, const std::vector<std::string>& labels,
                   int selected, int hovered)
{
  RoundedBox(vg, x, y, w, h, 6, Rgba(26, 28, 31), Rgba(64, 67, 72), 1);
  const int n = int(labels.size());
  // An empty list leaves just the frame and avoids the division by zero below.
  if (n < 1) return;
  // Equal shares: w = 180 with three labels gives 60 each, with fills 56 wide starting at x + 2, x
  // + 62 and x + 122.
  const float segment = w / float(n);
  for (int i = 0; i < n; ++i) {
    const float sx = x + 2 + float(i) * segment;
    if (i == selected) RoundedBox(vg, sx, y + 2, segment - 4, h - 4, 4, Rgba(14, 60, 66), Cyan(200), 1);
    else if (i == hovered) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, sx, y + 2, segment - 4, h - 4, 4);
      nvgFillColor(vg, Rgba(40, 42, 46));
      nvgFill(vg);
    }
    const char* label = Tr(labels[size_t(i)].c_str());
    nvgFontFace(vg, "Saira");
    nvgFontSize(vg, 19);
    const float width = nvgTextBounds(vg, 0, 0, label, nullptr, nullptr);
    // Shrinks a long label instead of cutting it: in a segment of 60 it may take 48, so one
    // measured at 64 goes from size 19 to 14.25.
    if (width > segment - 12) nvgFontSize(vg, (segment - 12) * 19 / width);
    nvgFillColor(vg, i == selected ? Cyan() : Mid());
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, sx + (segment - 4) / 2, y + h / 2 + 0.5f, label, nullptr);
  }
}

// The caller holds the confirming state and passes it in; this only changes text and colours.
// While confirming, hover has no effect. A longer translation is fitted to w - 16, leaving 8
// pixels on each side.
void DrawResetButton(NVGcontext* vg, float x, float y, float w, float h, bool confirming, bool hover)
{
  if (confirming) RoundedBox(vg, x, y, w, h, 6, Rgba(70, 30, 26), Rgba(255, 110, 90), 1.5f);
  else RoundedBox(vg, x, y, w, h, 6, hover ? Rgba(44, 46, 50) : Rgba(34, 36, 40), Rgba(70, 73, 78), 1.5f);
  DrawSpacedTextFitted(vg, x + w / 2, y + h / 2 + 0.5f, Tr(confirming ? "CONFIRM?" : "RESET"), 16,
                       confirming ? Rgba(255, 140, 120) : Light(), 2.6f, w - 16, 1, "Saira");
}

// Shows up to seven entries from s.scroll on. Rows, columns and buttons lie where OverlayHitTest
// looks for them, so a change of layout must be made in both.
void DrawWorkLogPage(NVGcontext* vg, const OverlayState& s)
{
  struct Head {
    const char* text;
    float x;
    int align;
    float width;
  };
  // The widths also limit the cells below. DURATION is right-aligned, so its 462 is the right edge
  // and the text grows to the left.
  const Head heads[] = {{"DATE", 62, 0, 100},     {"PERSON", 168, 0, 98}, {"START", 274, 0, 58},
                        {"END", 338, 0, 58},      {"DURATION", 462, 2, 100}, {"COMMENT", 480, 0, 254}};
  for (const Head& h : heads) Spaced(vg, h.x, 132, Tr(h.text), "Saira", 13.5f, 2, Grey(), h.align);

  const int n = int(s.entries.size());
  for (int i = 0; i < 7; ++i) {
    const float y = 146.f + 26.f * float(i), t = y + 13.5f;
    // The stripes come before the check for an entry, so a short log still shows the full table.
    if (i % 2 == 0) FillRect(vg, 56, y, 730, 26, Rgba(255, 255, 255, 6));
    // With scroll 3, visible row 2 shows entry 5. That entry index is what the hover fields hold,
    // so the comparisons below use e and not i.
    const int e = s.scroll + i;
    if (e < 0 || e >= n) continue;
    const LogEntry& entry = s.entries[size_t(e)];
    const bool rowHover = (s.hoverKind == kHitLogCell || s.hoverKind == kHitLogIcon) && s.hoverIndex == e;
    if (rowHover) FillRect(vg, 56, y, 730, 26, Cyan(14));
    const NVGcolor row = entry.deleted ? Dim() : Light();
    // Lights up a single cell. Date and duration are painted with the plain row colour instead, as
    // a click on them opens nothing.
    auto cell = [&](int column) {
      return s.hoverKind == kHitLogCell && s.hoverIndex == e && s.hoverColumn == column ? Cyan() : row;
    };
    FittedSaira(vg, 62, t, LogDateText(entry.start, s.dateFormat), 17, row, heads[0].width);
    FittedSaira(vg, 168, t, LogPersonText(entry), 17, cell(1), heads[1].width);
    FittedSaira(vg, 274, t, FormatClockTime(entry.start), 17, cell(2), heads[2].width);
    FittedSaira(vg, 338, t, FormatClockTime(entry.end), 17, cell(3), heads[3].width);
    FittedSaira(vg, 462, t, LogDurationText(entry), 17, row, heads[4].width, 2);
    // The prompt appears only on a hovered row without a comment, so the table isn't filled with
    // prompts.
    if (rowHover && entry.comment.empty()) SairaText(vg, 480, t, Tr("add comment ..."), 16.5f, Dim());
    else FittedSaira(vg, 480, t, entry.comment, 17, cell(5), heads[5].width);
    // Strikes through date to duration and leaves the comment readable.
    if (entry.deleted) Line(vg, 62, t, 462, t, Dim(), 1);

    const bool lit = s.hoverKind == kHitLogIcon && s.hoverIndex == e;
    nvgBeginPath(vg);
    // Both icons are built as one path and share the nvgStroke after the branch. A deleted entry
    // gets a curved arrow to bring it back, any other a bin; a click on either ends in
    // ToggleDeleted.
    if (entry.deleted) {
      nvgArc(vg, 764, t + 1, 6, -2.6f, 2.0f, NVG_CW);
      nvgMoveTo(vg, 755.5f, t - 5);
      nvgLineTo(vg, 759, t - 2);
      nvgLineTo(vg, 762, t - 6);
      nvgStrokeColor(vg, lit ? Cyan() : Grey());
      nvgStrokeWidth(vg, 1.6f);
    } else {
      nvgMoveTo(vg, 758, t - 4);
      nvgLineTo(vg, 770, t - 4);
      nvgMoveTo(vg, 762, t - 6.5f);
      nvgLineTo(vg, 766, t - 6.5f);
      nvgMoveTo(vg, 759.5f, t - 3);
      nvgLineTo(vg, 760.5f, t + 6);
      nvgLineTo(vg, 767.5f, t + 6);
      nvgLineTo(vg, 768.5f, t - 3);
      nvgStrokeColor(vg, lit ? Rgba(255, 120, 100) : Grey());
      nvgStrokeWidth(vg, 1.5f);
    }
    nvgStroke(vg);
  }
  if (n == 0)
    DrawSpacedTextFitted(vg, 421, 224, Tr("No entries yet. Work in your DAW or add an entry manually."), 15, Dim(),
                         0.5f, 700, 1, "Saira");
  // The thumb is needed only when not all entries fit into the seven rows.
  if (n > 7) {
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 788, LogThumbTop(n, s.scroll), 4, LogThumbHeight(n), 2);
    nvgFillColor(vg, Rgba(120, 123, 128, 160));
    nvgFill(vg);
  }

  DrawPillButton(vg, 60, 340, 128, 28, Tr("+ ADD ENTRY"), false, Hovered(s, kHitAddEntry), true);
  // The caption names what a click will do, while the active look shows the present state.
  DrawPillButton(vg, 196, 340, 150, 28, Tr(s.showDeleted ? "HIDE DELETED" : "SHOW DELETED"), s.showDeleted,
                 Hovered(s, kHitShowDeleted), true);
  DrawPillButton(vg, 654, 340, 128, 28, Tr("EXPORT ..."), s.exportMenuOpen,
                 Hovered(s, kHitExport) || s.exportMenuOpen, true);
  // Centred at 500, the middle of the gap between the buttons ending at 346 and starting at 654.
  Spaced(vg, 500, 354, std::string(Tr("TOTAL")) + "  " + FormatClock(s.totalSeconds), "Saira", 15, 2, Amber(), 1);
  // A null statusText means there is nothing to report. Otherwise it is an untranslated text,
  // shown in the narrow strip between table and buttons.
  if (s.statusText) DrawSpacedTextFitted(vg, 500, 333, Tr(s.statusText), 13.5f, Cyan(), 1.5f, 560, 1, "Saira");
}

void DrawTeamPage(NVGcontext* vg, const OverlayState& s)
{
  ColumnTitle(vg, 71, 136, "YOU");
  Spaced(vg, 71, 165, Tr("Your name"), "Saira", 18, 0.5f, Light(), 0);
  // The same box as in OverlayHitTest; the text entry opened by OnMouseDown lies just inside it,
  // from 204 to 396.
  RoundedBox(vg, 200, 150, 200, 30, 6, Rgba(24, 26, 29), Hovered(s, kHitOwnName) ? Cyan(220) : Rgba(70, 73, 78), 1.4f);
  if (s.userName.empty()) SairaText(vg, 210, 165.5f, Tr("click to enter"), 16, Dim());
  else FittedSaira(vg, 210, 165.5f, s.userName, 16, Light(), 180);
  ColumnTitle(vg, 71, 210, "TEAM FILE");
  // The file text alone decides whether a team is linked, here as in OverlayHitTest.
  const bool linked = !s.teamFileText.empty();
  // Any tone but amber counts as good. Dot and status line use the same tone, so they can't
  // contradict each other.
  const bool syncOk = TeamSyncTone(s) != Tone::Amber;
  if (linked) {
    FittedSaira(vg, 71, 238, s.teamFileText, 16, Light(), 330);
    kelvara::ui::DrawGlowDot(vg, 392, 238, 4.5f, syncOk ? Cyan() : Amber(), syncOk);
  } else {
    SairaText(vg, 71, 238, Tr("Not linked - working alone"), 16, Dim());
  }
  DrawPillButton(vg, 66, 268, 108, 28, Tr("CREATE ..."), false, Hovered(s, kHitTeamCreate), true);
  DrawPillButton(vg, 182, 268, 108, 28, Tr("JOIN ..."), false, Hovered(s, kHitTeamJoin), true);
  // Passes linked where the other buttons pass true, matching the hit test, which reports this
  // button only with a linked file.
  DrawPillButton(vg, 298, 268, 102, 28, Tr("UNLINK"), false, Hovered(s, kHitTeamUnlink), linked);
  // Starts at 71 and may take 355, so it ends at 426, before the divider at 434.5. The text must
  // already be translated.
  auto help = [&](float y, const std::string& text, NVGcolor colour) {
    DrawSpacedTextFitted(vg, 71, y, text.c_str(), 13, colour, 0.4f, 355, 0, "Saira");
  };
  if (linked) {
    help(318, s.teamStatus, ToneColour(TeamSyncTone(s)));
    help(336, Tr("Times are merged automatically every few seconds."), Dim());
  } else {
    help(318, Tr("Save the team file in a shared folder (Dropbox, iCloud Drive,"), Dim());
    help(336, Tr("network drive). Everybody links the same file with JOIN."), Dim());
  }
  const HintLine answer = MakeTeamAnswer(s);
  // An empty text means there is no answer to show, and the line stays blank.
  if (!answer.text.empty())
    DrawSpacedTextFitted(vg, 71, 368, answer.text.c_str(), answer.size, ToneColour(answer.tone), answer.spacing, 712, 0,
                         "Saira");

  VerticalRule(vg, 434.5f, 128, 360);
  ColumnTitle(vg, 458, 136, "TIME PER PERSON", 320);
  if (s.personTotals.empty()) Spaced(vg, 458, 168, Tr("No work logged yet."), "Saira", 15, 0.5f, Dim(), 0);
  float y = 168;
  for (const auto& [name, seconds] : s.personTotals) {
    // The rows run from 168 in steps of 28, so the seventh is at 336 and the next, at 364, would
    // leave the panel's usable area. Later names in the list are not shown.
    if (y > 350) break;
    // The raw name is compared with the user's own, and PersonText is applied just for display.
    FittedSaira(vg, 458, y, PersonText(name), 16, name == s.userName ? Cyan() : Light(), 190);
    Spaced(vg, 770, y, FormatClock(seconds), "Saira", 16, 1, Amber(), 2);
    y += 28;
  }
}

// The left half has two layouts, chosen by whether albumName is empty. OverlayHitTest makes the
// same choice, and their buttons partly overlap, so both must keep using the same condition.
void DrawAlbumPage(NVGcontext* vg, const OverlayState& s)
{
  ColumnTitle(vg, 71, 136, "ALBUM");
  const bool linked = !s.albumName.empty();
  if (linked) {
    FittedSaira(vg, 71, 166, s.albumName, 19, Bright(), 310);
    // A refused album turns the dot amber and takes away its glow; the status text below changes
    // colour with it.
    kelvara::ui::DrawGlowDot(vg, 392, 166, 4.5f, s.albumRefused ? Amber() : Cyan(), !s.albumRefused);
    FittedSaira(vg, 71, 188, s.albumLocation, 13, Grey(), 330);
    Spaced(vg, 71, 216, Tr("SONG TITLE IN THE ALBUM"), "Saira", 12, 2.4f, Grey(), 0);
    RoundedBox(vg, 71, 232, 330, 30, 6, Rgba(24, 26, 29), Hovered(s, kHitSongTitle) ? Cyan(220) : Rgba(70, 73, 78),
               1.4f);
    FittedSaira(vg, 81, 247.5f, s.songTitle, 16, Light(), 310);
    DrawPillButton(vg, 66, 280, 108, 28, Tr("OPEN"), false, Hovered(s, kHitAlbumOpen), true);
    DrawPillButton(vg, 182, 280, 108, 28, Tr("CSV ..."), false, Hovered(s, kHitAlbumCsv), true);
    DrawPillButton(vg, 298, 280, 102, 28, Tr("UNLINK"), false, Hovered(s, kHitAlbumUnlink), true);
    DrawSpacedTextFitted(vg, 71, 330, s.albumStatus.c_str(), 13, s.albumRefused ? Amber() : Grey(), 0.4f, 330, 0,
                         "Saira");
    // Left out for a refused album, where a promise of automatic writing would mislead.
    if (!s.albumRefused)
      DrawSpacedTextFitted(vg, 71, 348, Tr("The table is written again after every change."), 13, Dim(), 0.4f, 330, 0,
                           "Saira");
  } else {
    SairaText(vg, 71, 166, Tr("This song is not in an album yet."), 16, Dim());
    // Kept untranslated here and looked up line by line when painted, at 196, 214 and 232.
    const char* lines[3] = {"The working time of all songs goes into one Excel table,",
                            "e.g. \"Artist - Album.xlsx\" in iCloud Drive or Dropbox.",
                            "Add the other songs of the album to the same table."};
    for (int i = 0; i < 3; ++i)
      DrawSpacedTextFitted(vg, 71, 196.f + 18.f * float(i), Tr(lines[i]), 13, Grey(), 0.4f, 330, 0, "Saira");
    DrawPillButton(vg, 66, 268, 108, 28, Tr("NEW ..."), false, Hovered(s, kHitAlbumNew), true);
    DrawPillButton(vg, 182, 268, 108, 28, Tr("CHOOSE ..."), false, Hovered(s, kHitAlbumChoose), true);
    if (!s.lastAlbumName.empty()) {
      // The font is set first because the shortening measures with it. The 314 leave 10 pixels on
      // each side of the 334 wide button.
      nvgFontFace(vg, "Saira");
      nvgFontSize(vg, 15);
      const std::string label = FitTextWithEllipsis(vg, AddToAlbumLabel(s.lastAlbumName), 314);
      DrawPillButton(vg, 66, 304, 334, 28, label.c_str(), true, Hovered(s, kHitAlbumAddTo), true);
    }
  }

  VerticalRule(vg, 434.5f, 128, 360);
  ColumnTitle(vg, 458, 136, "SONGS IN THE ALBUM", 320);
  const int n = int(s.albumSongs.size());
  // Without songs there is no list and no total. The dash stands for "no album", the sentence for
  // a linked album that is still empty.
  if (n == 0) {
    Spaced(vg, 458, 168, linked ? Tr("No songs yet.") : "-", "Saira", 15, 0.5f, Dim(), 0);
    return;
  }
  // The stored scroll may no longer suit the number of songs, so the first row is worked out from
  // both.
  const int first = AlbumFirstRow(s.albumScroll, n);
  // Stops after six rows or at the end of the list: with 9 songs and first = 3 it paints songs 3
  // to 8.
  for (int j = 0; j < 6 && first + j < n; ++j) {
    const AlbumSong& song = s.albumSongs[size_t(first + j)];
    const float y = 168.f + 26.f * float(j);
    FittedSaira(vg, 458, y, song.name, 16, song.thisSong ? Cyan() : Light(), 220);
    Spaced(vg, 770, y, FormatHoursMinutes(song.seconds), "Saira", 16, 1, Amber(), 2);
  }
  // Tells which part of a longer list is in view; with six songs or fewer all are visible.
  if (n > 6) Spaced(vg, 770, 316, AlbumRangeText(first, n), "Saira", 11, 1, Dim(), 2);
  Line(vg, 458, 334.5f, 770, 334.5f, Rgba(60, 63, 68), 1);
  Spaced(vg, 458, 350, Tr("TOTAL"), "Saira", 14, 3, Mid(), 0);
  // Uses the total from the state and not a sum of the rows above, which may be just a part of the
  // album.
  Spaced(vg, 770, 350, FormatHoursMinutes(s.albumTotalSeconds) + " h", "Saira", 18, 1, Amber(), 2);
}

// The order of the rows is a contract: the row index from the hit test goes straight to RunExport
// as the export kind.
void DrawExportMenu(NVGcontext* vg, const OverlayState& s)
{
  // The shadow's box sits 4 pixels lower than the menu itself, so the menu seems to float above
  // the page.
  ShadowBox(vg, 450, 148, 352, 204, 470, 172, 312, 164, 10, 18);
  RoundedBox(vg, 470, 168, 312, 164, 10, Rgba(30, 32, 36), Cyan(150), 1.4f);
  const char* labels[4] = {Tr("PDF report"), "CSV", "Excel (.xlsx)", "Numbers (.xlsx)"};
  const char* subs[4] = {Tr("for the client"), Tr("Excel, Numbers, Sheets"), Tr("with formulas"),
                         Tr("opens in Numbers")};
  for (int r = 0; r < 4; ++r) {
    // Top and middle of a row: row 2 runs from 250 to 290 with its middle at 270, the same steps
    // of 40 from 170 as in OverlayHitTest.
    const float g = 170.f + 40.f * float(r), m = g + 20.f;
    const bool rowHover = s.hoverKind == kHitExportRow && s.hoverIndex == r;
    const bool copyHover = s.hoverKind == kHitExportCopy && s.hoverIndex == r;
    // Both targets light the row's background, but only the hovered one, label or copy icon, turns
    // cyan, so it is clear which action a click starts.
    if (rowHover || copyHover) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, 474, g + 2, 304, 36, 6);
      nvgFillColor(vg, Rgba(44, 46, 50));
      nvgFill(vg);
    }
    Spaced(vg, 488, m - 1, labels[r], "Saira", 17, 1, rowHover ? Cyan() : Light(), 0);
    nvgFontSize(vg, 17);
    // Measured so that the subtitle can follow the label. The label was painted with a spacing of
    // 1, which is added per character: "CSV" adds 3, plus a gap of 8 from its start at 488.
    const float advance = nvgTextBounds(vg, 0, 0, labels[r], nullptr, nullptr);
    Spaced(vg, 496 + advance + float(std::char_traits<char>::length(labels[r])), m + 0.5f, subs[r], "Saira", 13.5f,
           0.4f, Dim(), 0);
    if (copyHover) {
      nvgBeginPath(vg);
      // Lies inside the zone right of 728 that OverlayHitTest reports as copy.
      nvgRoundedRect(vg, 734, g + 6, 38, 28, 5);
      nvgFillColor(vg, Rgba(14, 60, 66));
      nvgFill(vg);
    }
    const NVGcolor icon = copyHover ? Cyan() : Mid();
    nvgStrokeWidth(vg, 1.6f);
    nvgStrokeColor(vg, icon);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, 746, g + 13, 10, 11, 2);
    nvgStroke(vg);
    nvgBeginPath(vg);
    // The front sheet of the copy icon. It is filled with the menu's colour to hide the lines of
    // the sheet behind it, then the same path is stroked with the style set above.
    nvgRoundedRect(vg, 750, g + 17, 10, 11, 2);
    nvgFillColor(vg, Rgba(30, 32, 36));
    nvgFill(vg);
    nvgStroke(vg);
    // No line after the last row, where the menu's own border follows.
    if (r < 3) Line(vg, 482, g + 40.5f, 770, g + 40.5f, Rgba(46, 48, 52), 1);
  }
}

}  // namespace chronalt
