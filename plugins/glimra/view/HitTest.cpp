/*
 * Finds the item under a point by testing the rectangles of a ViewLayout in a fixed order, which
 * decides who wins where areas overlap. An open About box comes first, then the title and the
 * gear, then either the settings panel or the module area. The result carries the item, an index
 * among items of the same sort and a part for the position inside one. The state and the layout
 * are only read.
 */
#include "HitTest.h"

#include <algorithm>
#include <cmath>

#include "ColourSettings.h"
#include "SettingsRows.h"

int CellAt(const ViewRect& r, int n, float x)
{
  // Without cells or width the answer is 0, which also keeps zero out of the divisors below.
  if (n <= 0 || r.w <= 0) return 0;
  // With r.x = 10, r.w = 90 and n = 3 a cell is 30 wide: x = 75 gives trunc(65 / 30) = 2, and x =
  // 100 gives 3, limited to 2.
  return std::clamp(int(std::trunc((x - r.x) / (r.w / float(n)))), 0, n - 1);
}

int SettingsRowPart(int row, const ViewRect& r, float x)
{
  const SettingsRow& s = SettingsRows()[size_t(row)];
  if (s.kind == kRowChoice) return CellAt(r, int(s.valueTexts.size()), x);
  // The end zones are as wide as the row is high: for r.x = 100, r.w = 150 and r.h = 24, x below
  // 124 gives -1, x above 226 gives 1 and the middle gives 0.
  if (s.kind == kRowStepper) return x < r.x + r.h ? -1 : x > r.x + r.w - r.h ? 1 : 0;
  return 0;
}

namespace {
HitResult Hit(int item, int index = -1, int part = 0) { return {item, index, part}; }

HitResult HitAudioPage(const ViewLayout& l, float x, float y)
{
  for (int t = 0; t < 8; ++t)
    if (l.settingsTabs[t].Contains(x, y)) return Hit(HitSettingsTab, t);
  for (size_t i = 0; i < l.deviceRows.size(); ++i)
    if (l.deviceRows[i].Contains(x, y)) return Hit(HitInputDeviceRow, int(i));
  for (size_t i = 0; i < l.channelPairButtons.size(); ++i)
    if (l.channelPairButtons[i].Contains(x, y)) return Hit(HitChannelPairRow, int(i));
  for (size_t i = 0; i < l.driverButtons.size(); ++i)
    if (l.driverButtons[i].Contains(x, y)) return Hit(HitDriverRow, int(i));
  if (l.asioPanelButton.Contains(x, y)) return Hit(HitAsioPanelButton);
  return {};
}

HitResult HitColoursPage(const ViewState& s, const ViewLayout& l, float x, float y)
{
  if (!l.lookChoiceCodes.empty() && l.lookChoices.Contains(x, y)) {
    const int n = int(l.lookChoiceCodes.size());
    // The part is the code stored for the segment, not the segment's position.
    return Hit(HitLookChoice, -1, l.lookChoiceCodes[size_t(CellAt(l.lookChoices, n, x))]);
  }
  for (int i = 0; i < 4; ++i)
    if (l.vintageChoices[i].Contains(x, y)) return Hit(HitVintageDetail, i, CellAt(l.vintageChoices[i], 3, x));
  const int m = s.settingsModule;
  // A module in the vintage look, or one without a colour slot, stops here, so the colour field,
  // hue bar and rows are not tested for it.
  if (s.IsVintage(m) || ModuleColourSlot(m) < 0) return {};
  if (l.colourField.Contains(x, y)) return Hit(HitColourField);
  if (l.hueBar.Contains(x, y)) return Hit(HitHueBar);
  for (int k = 0; k < 5; ++k) {
    if (!l.colourRows[k].Contains(x, y)) continue;
    // Five rows to a group: group 2, row 3 gives index 13. The clamp keeps the index within 0..24.
    const int index = std::clamp(s.colourGroup, 0, 4) * 5 + k;
    const float x0 = l.swatchGridX, sz = l.swatchCell, gap = l.swatchGap;
    // A column is one swatch plus its gap. With swatches of 18 and gaps of 4, a point 50 past the
    // start is in column 2 with 6 left over, a hit; 41 past is in column 1 with 19 left over, so
    // it lies in the gap and counts as the row.
    const int n = int(std::floor((x - x0) / (sz + gap)));
    if (x >= x0 && n < 12 && x - x0 - float(n) * (sz + gap) <= sz) return Hit(HitSwatch, index, n);
    return Hit(HitColourRow, index);
  }
  return {};
}

HitResult HitSettingsPanel(const ViewState& s, const ViewLayout& l, float x, float y)
{
  if (l.settingsDone.Contains(x, y)) return Hit(HitSettingsDone);
  if (l.lookSwitch.Contains(x, y)) return Hit(HitSettingsColoursSwitch, -1, CellAt(l.lookSwitch, 2, x));
  if (s.settingsModule >= 0 && s.coloursTab) {
    // Both lists are read at i, so there must be a delete button for each set. The button counts
    // only inside its entry; the rest of the entry selects the set.
    for (size_t i = 0; i < l.colourSetRects.size(); ++i)
      if (l.colourSetRects[i].Contains(x, y))
        return Hit(l.colourSetDeleteButtons[i].Contains(x, y) ? HitColourSetDelete : HitColourSetEntry, int(i));
    if (l.saveColourSetSlot.Contains(x, y)) return Hit(HitColourSetSave);
  }
  if (l.manualButton.Contains(x, y)) return Hit(HitManualButton);
  if (l.crashReportsButton.Contains(x, y)) return Hit(HitCrashReportsButton);
  if (l.aboutButton.Contains(x, y)) return Hit(HitAbout);
  // With settingsModule -1, tabs 7 and 6 return from their own branches, so the defaults button,
  // the light switch and the setting rows further down cannot be hit there.
  if (s.settingsModule == -1 && s.settingsTab == 7) return HitAudioPage(l, x, y);
  if (s.settingsModule == -1 && s.settingsTab == 6) {
    for (int t = 0; t < 8; ++t)
      if (l.settingsTabs[t].Contains(x, y)) return Hit(HitSettingsTab, t);
    const ViewRect& r = l.remoteSwitch;
    // The zone reaches 12 to the left and 6 above and below, but ends at the switch's right edge:
    // x 100 and width 52 answer from 88 up to 152.
    const ViewRect zone{r.x - 12, r.y - 6, r.w + 12, r.h + 12};
    if (zone.Contains(x, y)) return Hit(HitRemoteSwitch);
    return {};
  }
  if (l.settingsDefaults.Contains(x, y)) return Hit(HitFooterButton);
  if (l.moduleLightSwitch.Contains(x, y)) return Hit(HitModuleLightSwitch, -1, CellAt(l.moduleLightSwitch, 2, x));
  for (int t = 0; t < 8; ++t)
    if (l.settingsTabs[t].Contains(x, y)) return Hit(HitSettingsTab, t);
  if (s.settingsModule == -1 || !s.coloursTab) {
    // The index of a rectangle is also the row's index in SettingsRows(), so the two lists must
    // keep the same order.
    for (size_t i = 0; i < l.settingsRowRects.size(); ++i)
      if (RowOnPage(s, int(i)) && l.settingsRowRects[i].Contains(x, y))
        return Hit(HitSettingsRow, int(i), SettingsRowPart(int(i), l.settingsRowRects[i], x));
    return {};
  }
  return HitColoursPage(s, l, x, y);
}

HitResult HitModuleArea(const ViewState& s, const ViewLayout& l, float x, float y)
{
  if (l.addModuleButton.Contains(x, y)) return Hit(HitAddModuleButton);
  if (l.presetsButton.Contains(x, y)) return Hit(HitPresetsButton);
  if (l.audioPill.Contains(x, y)) return Hit(HitInputDeviceButton);
  if (l.statusBox.Contains(x, y)) return Hit(HitAudioBanner);
  if (s.presetsMenuOpen && l.presetsMenu.Contains(x, y)) {
    // An open menu takes every point inside it, even between rows, so nothing beneath answers.
    // Here the last match wins: a delete button replaces the preset entry it lies on.
    HitResult r = Hit(HitMenuBody);
    if (l.savePresetRow.Contains(x, y)) r = Hit(HitPresetSaveRow);
    for (size_t i = 0; i < l.presetRows.size(); ++i)
      if (l.presetRows[i].Contains(x, y)) r = Hit(HitPresetEntry, int(i));
    for (size_t i = 0; i < l.presetDeleteButtons.size(); ++i)
      if (l.presetDeleteButtons[i].Contains(x, y)) r = Hit(HitPresetDelete, int(i));
    return r;
  }
  if (s.addMenuOpen && l.addMenu.Contains(x, y)) {
    HitResult r = Hit(HitMenuBody);
    for (int k = 0; k < kModuleKindCount; ++k)
      if (l.addMenuRows[k].Contains(x, y)) r = Hit(HitModulePickerRow, k);
    return r;
  }
  int M = -1;
  for (const ModuleRect& m : l.modules)
    if (m.Rect().Contains(x, y)) {
      M = m.kind;
      break;
    }
  // M indexes the per-module arrays below, so it is checked against their range first; it is still
  // -1 over a gap.
  const bool shown = M >= 0 && M < kModuleKindCount;
  if (shown) {
    // The close button answers only for the module already marked as hovered; otherwise the tests
    // go on.
    if (M == s.hoveredModule && l.moduleCloseButton[M].Contains(x, y)) return Hit(HitModuleClose, M);
    if (l.moduleSettingsButton[M].Contains(x, y)) return Hit(HitModuleSettings, M);
  }
  for (size_t i = 0; i < l.splitBars.size(); ++i) {
    const SplitterBar& b = l.splitBars[i];
    // The bar is widened by 5 on both sides across its length, so one 6 wide at x = 200 answers
    // from 195 up to 211. It therefore overlaps the modules' edges and wins over the plots tested
    // later, but not over the close and settings buttons above.
    const ViewRect r = b.vertical ? ViewRect{b.rect.x, b.rect.y - 5, b.rect.w, b.rect.h + 10}
                                  : ViewRect{b.rect.x - 5, b.rect.y, b.rect.w + 10, b.rect.h};
    if (r.Contains(x, y)) return Hit(HitSplitBar, int(i));
  }
  for (int i = 0; i < 3; ++i)
    if (l.spectrumHeaderItems[i].Contains(x, y)) return Hit(HitSpectrumLegend, i);
  if (l.pianoToggle.Contains(x, y)) return Hit(HitPianoToggle);
  if (l.averageToggle.Contains(x, y)) return Hit(HitAverageToggle);
  if (l.spectrumPlot.Contains(x, y) || (l.pianoKeys.h > 0 && l.pianoKeys.Contains(x, y)))
    return Hit(HitSpectrumPlot);
  if (l.stereoSpectrumPlot.Contains(x, y)) return Hit(HitStereoSpectrumPlot);
  if (l.spectrogramPlot.Contains(x, y)) return Hit(HitSpectrogramPlot);
  if (l.phasePlot.Contains(x, y) || l.phaseHistory.Contains(x, y)) return Hit(HitPhasePlot);
  if (l.loudnessResetButton.Contains(x, y)) return Hit(HitLoudnessReset);
  if (l.loudnessTargetButton.Contains(x, y)) return Hit(HitLoudnessTarget);
  if (l.loudnessHistoryButton.Contains(x, y)) return Hit(HitLoudnessHistory);
  if (l.loudnessCurveToggle.Contains(x, y)) return Hit(HitLoudnessCurve);
  if (l.levelResetButton.Contains(x, y) || l.levelPeakAreas[0].Contains(x, y) || l.levelPeakAreas[1].Contains(x, y))
    return Hit(HitLevelReset);
  // Tested last, so a button or plot that overlaps the handle wins over moving the module.
  if (shown && l.moduleMoveHandle[M].Contains(x, y)) return Hit(HitModuleMoveHandle, M);
  return {};
}
}  // namespace

HitResult HitTest(const ViewState& s, const ViewLayout& l, float x, float y)
{
  // While the About box is open, a point outside its two links still gives HitAbout and reaches
  // nothing behind it.
  if (s.aboutOpen) {
    if (l.aboutWebsiteLink.Contains(x, y)) return Hit(HitAboutSiteLink);
    if (l.aboutMailLink.Contains(x, y)) return Hit(HitAboutMailLink);
    return Hit(HitAbout);
  }
  if (l.titleArea.Contains(x, y)) return Hit(HitAbout);
  // The gear is round, so the distance to its centre counts, with a margin of 3. It comes before
  // the settings branch and so answers while the settings are open too.
  if (std::hypot(x - l.gearCentreX, y - l.gearCentreY) <= l.gearRadius + 3) return Hit(HitSettingsButton);
  if (s.settingsOpen) return HitSettingsPanel(s, l, x, y);
  return HitModuleArea(s, l, x, y);
}

// Builds a whole layout for one point; a caller that already holds the layout can use the other
// overload.
HitResult HitTest(const ViewState& state, float x, float y) { return HitTest(state, BuildLayout(state), x, y); }
