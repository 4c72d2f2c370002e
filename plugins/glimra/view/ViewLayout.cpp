/*
 * Turns a ViewState into a ViewLayout: one rectangle or coordinate for each part of the view,
 * without drawing anything. BuildLayout fixes the module area, lets the layout tree split it into
 * module frames, and then runs the Place functions, which write into the same ViewLayout. Later
 * steps read what earlier ones stored, such as frames, title buttons, the spectrum plot and the
 * settings grid, so the call order matters. Parts that don't apply are left at their default
 * rectangle, which Present() is used to test for.
 */
#include "ViewLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ColourSettings.h"
#include "FactoryPresets.h"
#include "SettingsRows.h"

namespace {
// Indexed by tab number, so PlaceSettingsPanel gives tab 7 a width of 162 and tab 6 a width of
// 100.
const float kTabWidths[8] = {122, 122, 56, 82, 86, 196, 100, 162};

// Takes d off each side, so a width of 100 with d = 8 becomes 84. Nothing is clamped: a side
// shorter than 2 * d comes out negative.
ViewRect Shrink(const ViewRect& r, float d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

// Needs the title buttons of module 0 to be placed already. Header items exist only in the
// non-vintage look; both looks shorten the plot when the piano strip is on.
void PlaceSpectrum(const ViewState& s, ViewLayout& l)
{
  const ViewRect S = l.moduleFrame[0];
  const bool vintage = s.IsVintage(0);
  const bool piano = s.ParamInt(9) != 0;
  l.spectrumHeaderY = S.y + 23;
  if (!vintage) {
    float x = S.x + 19;
    // Estimates the width from the character count and moves x on for the next item: "LEFT" gets
    // 10.6 * 4 + 40 = 82.4, and the next item starts 96.4 further right.
    auto add = [&](int i, const char* text) {
      const float w = 10.6f * float(std::strlen(text)) + 40;
      l.spectrumHeaderItems[i] = {x, l.spectrumHeaderY - 12, w, 24};
      x += w + 14;
    };
    static const char* const kFirst[6] = {"LEFT", "RIGHT", "MID", "SIDE", "LEFT", "MID"};
    // The clamp keeps an out-of-range parameter from indexing past kFirst.
    const int channel = std::clamp(s.ParamInt(2), 0, 5);
    add(0, kFirst[channel]);
    // Channels 4 and 5 show a pair, so they fill slot 1 as well. For the others slot 1 stays
    // unset, and PEAK HOLD keeps slot 2 either way.
    if (channel == 4) add(1, "RIGHT");
    if (channel == 5) add(1, "SIDE");
    add(2, "PEAK HOLD");
    // The piano strip costs 42 units of height. A frame 300 high gives a plot of 222 without it
    // and 180 with it; the floor of 40 keeps tiny frames from going negative.
    l.spectrumPlot = {S.x + 16, S.y + 44, std::max(S.w - 66, 0.0f), std::max(S.h - 78 - (piano ? 42.0f : 0.0f), 40.0f)};
    l.pianoKeys = {l.spectrumPlot.x, S.y + S.h - 48, l.spectrumPlot.w, piano ? 36.0f : 0.0f};
    l.pianoToggle = {l.spectrumPlot.x + l.spectrumPlot.w + 12, S.y + S.h - 41, 32, 22};
    // Ends 10 units left of the close button. Frames narrower than 420 get no toggle.
    if (S.w >= 420) l.averageToggle = {l.moduleCloseButton[0].x - 60, l.moduleSettingsButton[0].y + 1, 50, 22};
  } else {
    const float band = std::max(S.w - 80, 62.0f);
    // Half of one of 31 equal slots. Insetting the plot by it on both sides puts the plot edges on
    // the centres of the first and last slot: a frame 390 wide gives band 310, side 5 and a plot
    // 300 wide.
    const float side = band / 31 * 0.5f;
    l.spectrumPlot = {S.x + 22 + side, S.y + 46, band - 2 * side, std::max(S.h - 88 - (piano ? 48.0f : 0.0f), 40.0f)};
    l.pianoKeys = {l.spectrumPlot.x, S.y + S.h - 50, l.spectrumPlot.w, piano ? 36.0f : 0.0f};
    l.pianoToggle = {S.x + S.w - 45, S.y + S.h - 35, 24, 24};
  }
}

// Picks one of three arrangements: graph beside the readout, graph stacked below it, or no graph.
// The variable c is the top of the button row, and the readout ends 10 units above it.
void PlaceLoudness(const ViewState& s, ViewLayout& l)
{
  const ViewRect L = l.moduleFrame[1];
  const bool vintage = s.IsVintage(1);
  const bool curve = s.ParamInt(46) != 0;
  // A landscape frame with the curve on may put the graph beside the readout from a width of 500;
  // otherwise the limit is 560.
  const float limit = curve && L.w > L.h ? 500.0f : 560.0f;
  l.loudnessNarrow = L.w < limit;
  const ViewRect M = vintage ? Shrink(L, 8) : L;
  const float pad = vintage ? 12.0f : 16.0f, offset = vintage ? 40.0f : 44.0f;
  // Stacking needs a height of 440. A narrow frame below that gets no graph even with the curve
  // switched on, and its rectangle stays unset.
  const bool stacked = curve && L.w < limit && M.h >= 440;
  const bool beside = curve && L.w >= limit;
  float c;
  if (stacked) {
    // The graph takes 38% of the height within 110 to 260, so 500 gives 190. It is anchored to the
    // bottom, and the 28-high buttons go 46 above it, leaving a gap of 18.
    const float gh = std::clamp(0.38f * M.h, 110.0f, 260.0f);
    l.loudnessGraph = {M.x + pad + 4, M.y + M.h - pad - 22 - gh, M.w - 2 * pad - 52, gh};
    c = l.loudnessGraph.y - 46;
  } else {
    c = M.y + M.h - (vintage ? 12.0f : 14.0f) - 28;
  }
  if (beside && !vintage) {
    l.loudnessReadout = {L.x + L.w - 316, L.y + 44, 300, c - 10 - (L.y + 44)};
    l.loudnessGraph = {L.x + 16, L.y + 44, std::max(l.loudnessReadout.x - 54 - (L.x + 16), 60.0f), L.h - 84};
    // Placed from right to left inside the 300-wide readout: reset covers 228 to 300, history 120
    // to 220, and target the remaining 0 to 112.
    l.loudnessResetButton = {l.loudnessReadout.x + 228, c, 72, 28};
    l.loudnessHistoryButton = {l.loudnessResetButton.x - 108, c, 100, 28};
    l.loudnessTargetButton = {l.loudnessReadout.x, c, l.loudnessHistoryButton.x - 8 - l.loudnessReadout.x, 28};
  } else if (beside) {
    l.loudnessReadout = {M.x + M.w - 314, M.y + 40, 300, c - 10 - (M.y + 40)};
    l.loudnessGraph = {M.x + 14, M.y + 14, std::max(l.loudnessReadout.x - 54 - (M.x + 14), 60.0f), M.h - 44};
    // Placed from left to right here: target covers 0 to 128, history 136 to 228, and reset takes
    // what is left up to 300, which is 64.
    l.loudnessTargetButton = {l.loudnessReadout.x, c, 128, 28};
    l.loudnessHistoryButton = {l.loudnessTargetButton.x + 136, c, 92, 28};
    l.loudnessResetButton = {l.loudnessHistoryButton.x + 100, c,
                             l.loudnessReadout.x + 300 - l.loudnessHistoryButton.x - 100, 28};
  } else {
    l.loudnessReadout = {M.x + pad, M.y + offset, M.w - 2 * pad, c - 10 - (M.y + offset)};
    l.loudnessResetButton = {l.loudnessReadout.x + l.loudnessReadout.w - 78, c, 78, 28};
    if (stacked) {
      l.loudnessHistoryButton = {l.loudnessResetButton.x - 100, c, 92, 28};
      l.loudnessTargetButton = {l.loudnessReadout.x, c,
                                std::max(l.loudnessHistoryButton.x - 8 - l.loudnessReadout.x, 40.0f), 28};
    } else {
      // Without a graph there is no history button. The vintage target button takes just under
      // half the readout, at most 110; the other look stretches it to 10 units before reset.
      const float w = vintage ? std::min(l.loudnessReadout.w / 2 - 5, 110.0f)
                              : std::max(l.loudnessResetButton.x - 10 - l.loudnessReadout.x, 40.0f);
      l.loudnessTargetButton = {l.loudnessReadout.x, c, w, 28};
    }
  }
  l.loudnessCurveToggle = {l.moduleCloseButton[1].x - 94, l.moduleSettingsButton[1].y + 1, 84, 22};
}

// Divides the frame into one or two cells and centres a meter face in each, leaving 30 units free
// at the bottom of the cell.
void PlaceVu(const ViewState& s, ViewLayout& l)
{
  const ViewRect V = l.moduleFrame[2];
  const bool vintage = s.IsVintage(2);
  const float left = vintage ? V.x + 16 : V.x + 8, top = vintage ? V.y + 42 : V.y + 40;
  const float aw = vintage ? V.w - 32 : V.w - 16, ah = vintage ? V.h - 56 : V.h - 46;
  const int n = s.ParamInt(19) == 1 ? 1 : 2;
  const int arrangement = s.ParamInt(37);
  // Arrangement 1 forces faces side by side, and 0 chooses. Wide frames go side by side; tall ones
  // compare the face width each way would allow. A plain 300 by 400 frame has aw 284 and ah 354:
  // side by side gives 137, stacked gives 227.2, so the faces are stacked.
  l.vuSideBySide = n == 1 || arrangement == 1 ||
                   (arrangement == 0 && (V.w >= V.h || std::min((ah - 30) * 1.6f, (aw - 10) / 2) >=
                                                           std::min(((ah - 10) / 2 - 30) * 1.6f, aw)));
  for (int i = 0; i < n; ++i) {
    float cw, ch, x0, y0;
    if (l.vuSideBySide) {
      // Adding one gap before dividing and removing it afterwards leaves exactly 10 between cells:
      // aw 284 with two faces gives cells of 137, the second starting at 147.
      cw = (aw + 10) / float(n) - 10, ch = ah, x0 = left + (aw + 10) * float(i) / float(n), y0 = top;
    } else {
      cw = aw, ch = (ah + 10) / float(n) - 10, x0 = left, y0 = top + (ah + 10) * float(i) / float(n);
    }
    const float r = ch - 30, fh0 = std::max(r, 25.0f);
    // The two limits keep the face between 1.4 and 1.75 times as wide as it is high, before
    // rounding. A cell of 137 by 354 gives a face of 137 by 98, centred in the 324 units above the
    // free strip.
    const float fw = std::min(1.75f * fh0, std::max(cw, 40.0f));
    const float fh = std::min(fw / 1.4f, fh0);
    l.vuFaces[i] = {std::round(x0 + cw / 2 - fw / 2), std::round(y0 + (r - fh) / 2), std::round(fw), std::round(fh)};
  }
}

// Skips modules without a frame. The spectrum has to come before module 9, because
// PhaseBandsGeometry may line its plot up with spectrumPlot.
void PlaceInnerAreas(const ViewState& s, ViewLayout& l)
{
  if (l.moduleFrame[0].Present()) PlaceSpectrum(s, l);
  if (l.moduleFrame[1].Present()) PlaceLoudness(s, l);
  if (l.moduleFrame[2].Present()) PlaceVu(s, l);
  if (l.moduleFrame[3].Present()) {
    const LevelGeometry g = LevelModuleGeometry(l.moduleFrame[3], s.IsVintage(3));
    l.levelResetButton = g.button;
    for (int i = 0; i < 2; ++i) {
      const ViewRect& b = g.bars[i];
      // The area straddles the far end of the bar: 16 units inside and 14 beyond, at the right end
      // of a horizontal bar or the top of an upright one.
      l.levelPeakAreas[i] = g.wide ? ViewRect{b.x + b.w - 16, b.y - 2, 30, b.h + 4}
                                   : ViewRect{b.x - 2, b.y - 14, b.w + 4, 30};
    }
  }
  if (l.moduleFrame[6].Present()) {
    const ViewRect& G = l.moduleFrame[6];
    const bool vintage = s.IsVintage(6);
    const ViewRect inner = vintage ? Shrink(G, 8) : G;
    // The top is measured from the full frame, but the bottom from the inner rectangle. A frame
    // 300 high gives a plot of 300 - 30 - 40 = 230, or 222 in the vintage look, where the shrink
    // takes 8 more.
    const float y1 = G.y + (vintage ? 42.0f : 40.0f), pad = vintage ? 28.0f : 30.0f;
    l.spectrogramPlot = {inner.x + 48, y1, inner.w - 64, std::max(inner.y + inner.h - pad - y1, 30.0f)};
  }
  if (l.moduleFrame[7].Present()) {
    const ViewRect& T = l.moduleFrame[7];
    const bool vintage = s.IsVintage(7);
    const ViewRect inner = vintage ? Shrink(T, 8) : T;
    const float y1 = T.y + (vintage ? 42.0f : 44.0f), pad = vintage ? 30.0f : 32.0f;
    l.stereoSpectrumPlot = {inner.x + 44, y1, std::max(inner.w - 60, 30.0f),
                            std::max(inner.y + inner.h - pad - y1, 30.0f)};
  }
  if (l.moduleFrame[9].Present()) {
    const PhaseBandsGeometryResult g = PhaseBandsGeometry(s, l.moduleFrame[9], l.spectrumPlot);
    l.phasePlot = g.plot;
    l.phaseHistory = g.history;
  }
}

// Most positions hang on the right edge, so they move with the window width. The menus are placed
// whether or not they are open.
void PlaceHeader(const ViewState& s, ViewLayout& l)
{
  const float W = s.width;
  l.addModuleButton = {W - 178, 10, 122, 28};
  l.addMenu = {W - 316, 46, 260, 384};
  for (int k = 0; k < kModuleKindCount; ++k) l.addMenuRows[k] = {W - 310, 54 + 34.0f * float(k), 248, 34};
  l.presetsButton = {W - 340, 10, 150, 28};
  l.titleArea = {10, 9, 360, 30};
  if (s.audio.hasHost) {
    // Space between the title and the presets button, which works out as W - 738. The pill
    // therefore appears from a width of 888 and reaches its full 260 at 998.
    const float room = l.presetsButton.x - 12 - (l.titleArea.x + l.titleArea.w + 16);
    const float P = std::min(260.0f, room);
    if (P >= 150) l.audioPill = {l.presetsButton.x - 12 - P, 10, P, 28};
    // Zero means no status box. That is the result when the host runs with a signal and the
    // arrival rate is not above zero.
    float w = 0;
    if (!s.audio.running) w = 340;
    else if (s.noSignal) w = 340;  // the status names no silent source
    else if (s.audio.arrivalRate > 0) w = 460;
    const ViewRect& A = l.moduleArea;
    if (w > 0) l.statusBox = {A.x + A.w / 2 - w / 2, A.y + A.h / 2 - 15, w, 30};
  }
  // Presets menu, fixed relative to its button.
  const float px = l.presetsButton.x + 150 - 280;
  l.factoryHeadingY = 69.4f;
  // Factory rows go into presetRows first and user rows follow. User preset i is thus
  // presetRows[kFactoryPresetCount + i], while its delete button is presetDeleteButtons[i].
  for (int n = 0; n < kFactoryPresetCount; ++n) l.presetRows.push_back({px + 6, 82 + 32.0f * float(n), 268, 32});
  // This heading and the start of the user rows are constants that don't follow
  // kFactoryPresetCount. Factory rows end at 82 + 32 * count, so three of them end at 178.
  l.userHeadingY = 199.4f;
  float y = 212;
  for (size_t i = 0; i < s.userPresets.size(); ++i) {
    l.presetRows.push_back({px + 6, y, 268, 32});
    l.presetDeleteButtons.push_back({px + 240, y + 4, 28, 24});
    y += 32;
  }
  // Keeps one blank row under the user heading when there are no presets. The save row then starts
  // at 254 and the menu is 250 high.
  if (s.userPresets.empty()) y += 32;
  l.savePresetRow = {px + 6, y + 10, 268, 34};
  l.presetsMenu = {px, 46, 280, y + 10 + 42 - 46};
}

// Pushes one rectangle and one label position for each settings row, shown or not, so the index
// matches SettingsRows() and the row number RowOnPage takes. Rows of the open module are packed
// for its page; the others keep their place on their tab.
void PlaceSettingsRows(const ViewState& s, ViewLayout& l)
{
  const auto& rows = SettingsRows();
  const int m = s.settingsModule;
  // Stays true while the module's rows all name the same column; such a module fills the left
  // column first instead of keeping that column.
  bool oneColumn = true;
  int firstColumn = -1;
  if (m >= 0)
    for (const SettingsRow& r : rows)
      if (IsParamOfModule(r.param, m)) {
        if (firstColumn < 0) firstColumn = r.column;
        else if (r.column != firstColumn) oneColumn = false;
      }
  // Running row counts by tab and column, which also serve as indices: a row's tab must be 0 to 4
  // and its column 0 or 1.
  int sameTab[5][2] = {};
  int ofModule[2] = {0, 0}, ofModuleAll = 0;
  l.settingsRowRects.reserve(rows.size());
  l.settingsRowLabelX.reserve(rows.size());
  for (const SettingsRow& r : rows) {
    int c = r.column;
    int n = sameTab[r.tab][r.column]++;
    if (m >= 0 && IsParamOfModule(r.param, m)) {
      if (oneColumn) {
        c = 0;
        n = ofModuleAll;
        // The left column holds seven rows. The eighth (n = 7) becomes row 0 of the right column.
        if (n > 6) c = 1, n -= 7;
      } else {
        n = ofModule[c];
      }
      ++ofModuleAll;
      ++ofModule[r.column];
    }
    const float y = l.gridRowY[std::min(n, 6)];
    const float left = c == 0 ? l.gridLeftX : l.gridRightColumnX;
    const float right = c == 0 ? l.gridLeftColumnRight : l.gridRightX;
    const float h = r.kind == kRowSwitch ? 26.0f : 30.0f;
    // Controls are right-aligned and leave at least 170 units of the column for the label.
    const float w = std::min(right - left - 170, r.controlWidth);
    l.settingsRowRects.push_back({right - w, y - h / 2, w, h});
    l.settingsRowLabelX.push_back(left);
  }
}

// Relies on the grid, settingsDone and settingsDefaults set by PlaceSettingsPanel. fy is the top
// of the bottom button row.
void PlaceColoursPage(const ViewState& s, ViewLayout& l, float fy)
{
  const int m = s.settingsModule;
  if (m >= 0) l.lookSwitch = {l.settingsDone.x - 24 - 250, l.settingsDone.y, 250, 28};
  const bool coloursShown = m >= 0 && s.coloursTab;
  const bool vintage = m >= 0 && s.IsVintage(m);
  if (coloursShown) {
    l.lookChoiceCodes = ListModuleChoices(m);
    // Each choice gets up to 118 units: the seven codes of module 0 may take 826, the six of
    // module 1 708. If the grid is narrower, the choices share what there is.
    l.lookChoices = {l.gridLeftX + 80, l.gridTitleY - 15,
                     std::min(l.gridRightX - (l.gridLeftX + 80), 118.0f * float(l.lookChoiceCodes.size())), 30};
    l.moduleLightSwitch = {l.settingsDefaults.x - 28 - 120, fy, 120, 30};
    if (vintage) {
      l.vintageHeadingY = l.gridRowY[0];
      l.vintageLabelX = l.gridLeftX;
      const float v = std::min(l.gridLeftColumnRight - l.gridLeftX - 90, 330.0f);
      for (int i = 1; i <= 4; ++i) l.vintageChoices[i - 1] = {l.gridLeftColumnRight - v, l.gridRowY[i] - 15, v, 30};
    }
  }
  // Colour rows need a module with a colour slot and the non-vintage look. The preview boxes,
  // swatches and colour field below are placed regardless.
  const bool rowsShown = coloursShown && !vintage && ModuleColourSlot(m) >= 0;
  for (int i = 0; i < 5; ++i) {
    l.colourPreviewBoxes[i] = {l.gridLeftX + 110, l.gridRowY[i + 1] - 12, 34, 24};
    if (rowsShown)
      l.colourRows[i] = {l.gridLeftX - 12, l.gridRowY[i + 1] - 18, l.gridLeftColumnRight - l.gridLeftX + 24, 36};
  }
  l.swatchGridX = l.gridLeftX + 156;
  // Twelve swatches with a gap of 3 share the rest of the left column: 240 free units give cells
  // of 17.
  l.swatchCell = std::clamp((l.gridLeftColumnRight - l.swatchGridX) / 12 - 3, 12.0f, 24.0f);
  l.swatchGap = 3;
  const float g = l.gridRowY[4] + 16 - (l.gridRowY[1] - 16);
  // Holding back 120 units leaves room for the hue bar and preview: 14 + 22 + 18 go to gaps and
  // bar, and 66 remain for the preview.
  l.colourField = {l.gridRightColumnX, l.gridRowY[1] - 16,
                   std::max(std::min(1.6f * g, l.gridRightX - l.gridRightColumnX - 120), 60.0f), g};
  l.hueBar = {l.colourField.x + l.colourField.w + 14, l.colourField.y, 22, g};
  l.colourPreview = {l.hueBar.x + 22 + 18, l.colourField.y, std::max(l.gridRightX - (l.hueBar.x + 22) - 18, 40.0f),
                     52};
  if (!rowsShown) return;
  // Saved colour sets of the module's group in cells of two or three columns, then the cell that saves one more.
  const int group = ModuleColourSlot(m);
  l.colourSetsY = l.gridRowY[5];
  const float top = l.gridRowY[5] + 22, width = l.gridRightX - l.gridRightColumnX;
  const int columns = width >= 420 ? 3 : 2;
  const float cellW = (width - 10.0f * float(columns - 1)) / float(columns);
  // The 10 is added because the last row needs no gap after it: 116 free units hold three rows of
  // 32 with two gaps, 126 / 42 = 3. At least one row is kept.
  const int rows = std::max(int((fy - 14 - top + 10) / 42), 1);
  int inGroup = 0;
  for (const ModuleColourSet& set : s.savedColourSets) inGroup += set.group == group ? 1 : 0;
  // Holds one cell back for the save slot while the group is below its limit, so that slot still
  // fits when the grid is full.
  const int capacity = rows * columns - (inGroup < kMaxSetsPerGroup ? 1 : 0);
  auto cell = [&](int j) {
    return ViewRect{l.gridRightColumnX + (cellW + 10) * float(j % columns), top + 42.0f * float(j / columns), cellW, 32};
  };
  int placed = 0;
  // Both lists run parallel to savedColourSets. Sets of another group, or beyond the capacity,
  // keep an empty rectangle so that indices still match.
  l.colourSetRects.assign(s.savedColourSets.size(), ViewRect{});
  l.colourSetDeleteButtons.assign(s.savedColourSets.size(), ViewRect{});
  for (size_t i = 0; i < s.savedColourSets.size(); ++i) {
    if (s.savedColourSets[i].group != group || placed >= capacity) continue;
    const ViewRect r = cell(placed++);
    l.colourSetRects[i] = r;
    // Lies inside the set's own cell, so a point on it hits both rectangles.
    l.colourSetDeleteButtons[i] = {r.x + r.w - 26, r.y, 26, 32};
  }
  if (inGroup < kMaxSetsPerGroup) l.saveColourSetSlot = cell(placed);
}

// Drivers and input devices go in the left column, channel pairs in the right. Called only for the
// general settings page with tab 7 open.
void PlaceAudioPage(const ViewState& s, ViewLayout& l, float fy)
{
  const float a = l.gridTitleY + 22;
  float d = a;
  const AudioHostStatus& au = s.audio;
  // Without drivers the device list moves up to their place, and the check also avoids dividing by
  // zero.
  if (!au.driverNames.empty()) {
    const float cell = std::min((l.gridLeftColumnRight - l.gridLeftX - 110) / float(au.driverNames.size()), 124.0f);
    for (size_t j = 0; j < au.driverNames.size(); ++j)
      l.driverButtons.push_back({l.gridLeftX + float(j) * cell, a, cell - 8, 30});
    l.asioLogo = {std::round(l.gridLeftColumnRight - 78.47222f), l.gridTitleY - 14, 78, 50};
    d = a + 94;
  }
  // Only whole rows that end above the bottom buttons are placed, but at least one: 200 free units
  // give five rows. deviceRows can thus be shorter than the list of names.
  const size_t maxRows = size_t(std::max(int(std::trunc((fy - 56 - 16 - d) / 34)), 1));
  for (size_t j = 0; j < au.inputDeviceNames.size() && j < maxRows; ++j)
    l.deviceRows.push_back({l.gridLeftX - 12, d + 34 * float(j), l.gridLeftColumnRight - l.gridLeftX + 12, 30});
  // Rounds an odd channel count up, so 5 channels give 3 pairs. Zero channels still give one
  // button, and more than 16 stay at eight.
  const int n = std::clamp((au.inputChannelCount + 1) / 2, 1, 8);
  const float cell = std::min((l.gridRightX - l.gridRightColumnX) / float(n), 70.0f);
  for (int j = 0; j < n; ++j) l.channelPairButtons.push_back({l.gridRightColumnX + float(j) * cell, a, cell - 6, 30});
  if (au.isAsio) l.asioPanelButton = {l.gridRightColumnX, a + 236, 220, 30};
}

// Places the bottom buttons and tabs, then the two-column grid, and only then the pages that are
// built on that grid.
void PlaceSettingsPanel(const ViewState& s, ViewLayout& l)
{
  const ViewRect& A = l.moduleArea;
  l.settingsDone = {A.x + A.w - 118, A.y + 12, 102, 28};
  const float fy = A.y + A.h - 46;
  l.settingsDefaults = {A.x + A.w - 190, fy, 160, 30};
  if (s.settingsModule == -1) {
    l.manualButton = {A.x + A.w - 160, fy, 130, 30};
    // The bottom row is chained from the right, so without a host the about button closes up to
    // the manual button, and settingsDefaults is then moved left of both.
    if (s.audio.hasHost) l.crashReportsButton = {l.manualButton.x - 12 - 190, fy, 190, 30};
    const float x = l.crashReportsButton.Present() ? l.crashReportsButton.x : l.manualButton.x;
    l.aboutButton = {x - 12 - 120, fy, 120, 30};
    l.settingsDefaults.x = l.aboutButton.x - 12 - 160;
    float tx = A.x + 19;
    // Tab 7 comes first but needs a host; without one, tab 6 takes its starting position.
    for (int tab : {7, 6}) {
      if (tab == 7 && !s.audio.hasHost) continue;
      l.settingsTabs[tab] = {tx, A.y + 12, kTabWidths[tab], 30};
      tx += kTabWidths[tab] + 12;
    }
  }
  l.gridLeftX = A.x + 27;
  l.gridCentreX = std::round(A.x + A.w / 2) + 0.5f;
  l.gridLeftColumnRight = l.gridCentreX - 35;
  l.gridRightColumnX = l.gridCentreX + 35;
  l.gridRightX = A.x + A.w - 30;
  l.gridTitleY = A.y + 82;
  const float y0 = A.y + 128;
  // Seven lines have six intervals: 240 units give a pitch of 40. Below 204 the pitch stays at 34
  // and the last lines run past the intended end.
  const float pitch = std::clamp((fy - 24 - y0) / 6, 34.0f, 50.0f);
  for (int i = 0; i < 7; ++i) l.gridRowY[i] = y0 + float(i) * pitch;

  PlaceSettingsRows(s, l);
  PlaceColoursPage(s, l, fy);
  l.remoteSwitch = {l.gridLeftColumnRight - 52, l.gridRowY[0] - 13, 52, 26};
  const float q = std::max(std::min(fy - 24 - (l.gridRowY[0] - 14), l.gridRightX - l.gridRightColumnX), 80.0f);
  l.qrSquare = {l.gridRightColumnX, l.gridRowY[0] - 14, q, q};
  if (s.settingsModule == -1 && s.settingsTab == 7) PlaceAudioPage(s, l, fy);
}

void PlaceAboutCard(const ViewState& s, ViewLayout& l)
{
  const float W = s.width, H = s.height;
  // Scales a 540 by 372 card to fit with 20 units free on each side, within 0.6 to 1.35. A 1000 by
  // 700 window hits the upper limit, giving 729 by 502; the lower limit can make the card larger
  // than a very small window.
  const float sc = std::clamp(std::min((H - 40) / 372, (W - 40) / 540), 0.6f, 1.35f);
  const float cw = std::round(540 * sc), ch = std::round(372 * sc);
  l.aboutScale = sc;
  l.aboutCard = {std::round(W / 2 - cw / 2), std::round(H / 2 - ch / 2), cw, ch};
  l.aboutWebsiteLink = {l.aboutCard.x + 36 * sc, l.aboutCard.y + 122 * sc, 200 * sc, 24 * sc};
  l.aboutMailLink = {l.aboutCard.x + 294 * sc, l.aboutCard.y + 122 * sc, 210 * sc, 24 * sc};
}
}  // namespace

// The order is the order of the buttons, not of the codes: kind 0 gives 0, 1, 6, 3, 4, 5, 2. A
// button index must therefore be mapped through this list to get its code.
std::vector<int> ListModuleChoices(int kind)
{
  std::vector<int> codes = {0};
  if (kind == 0 || kind == 6 || kind == 7) codes.push_back(1);
  for (int c : {6, 3, 4, 5, 2}) codes.push_back(c);
  return codes;
}

// The range checks come first so that a row of -1 or one past the end returns false before it is
// used as an index.
bool RowOnPage(const ViewState& state, int row)
{
  const auto& rows = SettingsRows();
  return row >= 0 && size_t(row) < rows.size() && state.settingsModule >= 0 &&
         IsParamOfModule(rows[size_t(row)].param, state.settingsModule);
}

// Wide frames get horizontal bars with the readout at their right; others get upright bars above
// the readout and button. PlaceInnerAreas derives the reset button and peak areas from this
// result.
LevelGeometry LevelModuleGeometry(const ViewRect& F, bool vintage)
{
  LevelGeometry g;
  const ViewRect D = vintage ? Shrink(F, 8) : F;
  const float m = vintage ? 12.0f : 14.0f, top = F.y + (vintage ? 46.0f : 44.0f);
  const float left = D.x + m, bottom = D.y + D.h;
  g.wide = F.w > F.h && F.w >= 320;
  if (g.wide) {
    // r matches the right edge BuildLayout uses for the title buttons, so the reset button ends 40
    // units left of the close button.
    const float r = vintage ? D.x + D.w - 8 : F.x + F.w - 14, by = F.y + (vintage ? 16.0f : 12.0f);
    g.button = {r - 184, by, 90, 22};
    const float pw = vintage ? 200.0f : 230.0f;
    const float bottom2 = bottom - (vintage ? 12.0f : 14.0f);
    g.readout = {D.x + D.w - m - pw, top, pw, std::max(bottom2 - top, 40.0f)};
    const float gap = std::max(bottom2 - top, 30.0f);
    // Two bars and the 26-high scale with gaps of 4 share the height. A gap of 100 gives t = 33,
    // filling it exactly; 200 hits the limit of 56, and y0 then centres the group with 27 units
    // above.
    const float t = std::clamp((gap - 26) / 2 - 4, 8.0f, 56.0f);
    const float bw = std::max(g.readout.x - 26 - (left + 14), 40.0f);
    const float y0 = top + std::max((gap - 2 * t - 34) / 2, 0.0f);
    g.bars[0] = {left + 14, y0, bw, t};
    g.scale = {left + 14, y0 + t + 4, bw, 26};
    g.bars[1] = {left + 14, y0 + t + 34, bw, t};
  } else {
    const float iw = D.w - 2 * m;
    const float bh = vintage ? 32.0f : 26.0f;
    // Stacked from the bottom up: button, then readout, and the bars take the height that remains,
    // at least 30.
    g.button = {left, bottom - (vintage ? 12.0f : 14.0f) - bh, iw, bh};
    const float ph = vintage ? 150.0f : 136.0f;
    g.readout = {left, g.button.y - 10 - ph, iw, ph};
    const float h = std::max(g.readout.y - 12 - top, 30.0f);
    const float t = std::max((iw - 38) / 2 - 4, 8.0f);
    g.bars[0] = {left, top, t, h};
    g.bars[1] = {left + iw - t, top, t, h};
    g.scale = {left + t, top, iw - 2 * t, h};
  }
  return g;
}

// Returns the plot and either a side meter (vintage) or an optional history strip below the plot.
PhaseBandsGeometryResult PhaseBandsGeometry(const ViewState& state, const ViewRect& P, const ViewRect& spectrumPlot)
{
  PhaseBandsGeometryResult g;
  g.vintage = state.IsVintage(9);
  if (g.vintage) {
    g.plot = {P.x + 62, P.y + 42, std::max(P.w - 162, 60.0f), std::max(P.h - 86, 40.0f)};
    g.sideMeter = {P.x + P.w - 58, P.y + 82, 9, std::max(g.plot.h - 40, 20.0f)};
    return g;
  }
  float x0 = P.x + 24, w0 = std::max(P.w - 88, 60.0f);
  // Takes over the spectrum's horizontal extent when both edges are within 40 units, so the two
  // plots line up. With both frames at x = 0 and 600 wide, the edges differ by 8 and 14, so 16 and
  // 534 replace 24 and 512.
  if (spectrumPlot.Present() && std::fabs(spectrumPlot.x - x0) <= 40 &&
      std::fabs(spectrumPlot.x + spectrumPlot.w - (x0 + w0)) <= 40) {
    x0 = spectrumPlot.x;
    w0 = spectrumPlot.w;
  }
  const float gh = std::max(P.h - 76, 40.0f);
  g.plot = {x0, P.y + 46, w0, gh};
  // The history strip needs a height of 300. There gh is 224, the plot keeps 134, and the strip
  // gets 68 after a gap of 22.
  if (std::clamp(state.ParamInt(61), 0, 3) != 0 && P.h >= 300) {
    g.plot.h = std::round(0.6f * gh);
    g.history = {x0, g.plot.y + g.plot.h + 22, w0, std::max(gh - g.plot.h - 22, 20.0f)};
  }
  return g;
}

ViewLayout BuildLayout(const ViewState& s)
{
  ViewLayout l;
  const float W = s.width, H = s.height;
  l.view = {0, 0, W, H};
  l.moduleArea = {8, 48, W - 16, H - 80};
  l.footerTextX = 24, l.footerTop = H - 26, l.footerTextY = H - 13;
  l.gearCentreX = W - 26, l.gearCentreY = 24, l.gearRadius = 14;

  const LayoutNode& root = s.layout.root;
  const int maxed = s.layout.maximised;
  // A maximised module takes the whole area and leaves no splitters to drag. If it is no longer in
  // the tree, the normal split is used instead.
  if (maxed >= 0 && LayoutNode::FindModule(root, maxed)) {
    const ViewRect& A = l.moduleArea;
    l.modules.push_back({maxed, A.x, A.y, A.w, A.h});
  } else if (LayoutNode::CountModules(root) > 0) {
    PlaceModules(root, l.moduleArea, l.modules);
    std::vector<int32_t> path;
    CollectSplitters(root, l.moduleArea, path, l.splitBars);
  }
  for (const ModuleRect& m : l.modules) {
    // kind indexes the arrays below, so unknown kinds are skipped.
    if (m.kind < 0 || m.kind >= kModuleKindCount) continue;
    const ViewRect F = m.Rect();
    const bool vintage = s.IsVintage(m.kind);
    const float r = F.x + F.w - (vintage ? 16.0f : 14.0f), t = F.y + (vintage ? 15.0f : 11.0f);
    l.moduleFrame[m.kind] = F;
    l.moduleSettingsButton[m.kind] = {r - 24, t, 24, 24};
    l.moduleCloseButton[m.kind] = {r - 54, t, 24, 24};
    l.moduleMoveHandle[m.kind] = {F.x + F.w / 2 - 22, F.y + 1, 44, 16};
  }
  // Has to follow the loop, because the inner areas are measured from the frames and title buttons
  // it stores.
  PlaceInnerAreas(s, l);
  PlaceHeader(s, l);
  PlaceSettingsPanel(s, l);
  PlaceAboutCard(s, l);
  return l;
}
