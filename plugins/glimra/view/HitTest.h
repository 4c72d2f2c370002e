#pragma once
// What lies under the pointer: one item number shared by the hit test, the handlers and every drawer's hover.
#include "ViewLayout.h"

enum HitItem {
  HitNone = 0,
  HitSettingsButton = 1,
  HitSettingsDone = 2,
  HitFooterButton = 3,
  HitSpectrumPlot = 4,
  HitSettingsRow = 5,
  HitPianoToggle = 6,
  HitAverageToggle = 7,
  HitStereoSpectrumPlot = 8,
  HitSpectrogramPlot = 9,
  HitPhasePlot = 10,
  HitModuleLightSwitch = 11,
  HitSpectrumLegend = 12,
  HitManualButton = 13,
  HitCrashReportsButton = 14,
  HitAbout = 15,
  HitAboutSiteLink = 16,
  HitAboutMailLink = 17,
  HitSettingsTab = 34,
  HitColourRow = 36,
  HitSwatch = 37,
  HitColourField = 38,
  HitHueBar = 39,
  HitLoudnessReset = 41,
  HitLoudnessTarget = 42,
  HitLoudnessHistory = 43,
  HitAddModuleButton = 46,
  HitModulePickerRow = 47,
  HitModuleClose = 48,
  HitModuleSettings = 50,
  HitSplitBar = 51,
  HitModuleMoveHandle = 52,
  HitMenuBody = 53,
  HitLevelReset = 54,
  HitPresetsButton = 55,
  HitPresetEntry = 56,
  HitPresetDelete = 57,
  HitPresetSaveRow = 58,
  HitRemoteSwitch = 59,
  HitSettingsColoursSwitch = 61,
  HitColourSetEntry = 62,
  HitColourSetDelete = 63,
  HitColourSetSave = 64,
  HitVintageDetail = 65,
  HitLoudnessCurve = 66,
  HitLookChoice = 67,
  HitInputDeviceButton = 68,
  HitAudioBanner = 69,
  HitInputDeviceRow = 70,
  HitChannelPairRow = 71,
  HitDriverRow = 74,
  HitAsioPanelButton = 75,
};

struct HitResult {
  int item = HitNone;
  int index = -1;
  int part = 0;
  bool operator==(const HitResult& o) const { return item == o.item && index == o.index && part == o.part; }
};

HitResult HitTest(const ViewState& state, const ViewLayout& layout, float x, float y);
HitResult HitTest(const ViewState& state, float x, float y);
// Equal cells across a rectangle: the one under x, limited to 0..n-1.
int CellAt(const ViewRect& r, int n, float x);
// The part of a settings row under x: a Choice segment, a Stepper's -1 / 0 / +1, else 0.
int SettingsRowPart(int row, const ViewRect& r, float x);
