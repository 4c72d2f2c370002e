#pragma once
// Every rectangle of the editor, computed from the view state alone: frame, header and menus, module frames with
// their buttons and inner areas, split bars, the settings panel and its pages, and the about card. Recomputed for
// every frame and every pointer event; nothing is cached.
#include <vector>

#include "ModuleAreaGeometry.h"
#include "ViewState.h"

struct ViewLayout {
  ViewRect view, moduleArea;
  float footerTextX = 0, footerTop = 0, footerTextY = 0;
  float gearCentreX = 0, gearCentreY = 0, gearRadius = 0;

  std::vector<ModuleRect> modules;
  std::vector<SplitterBar> splitBars;
  ViewRect moduleFrame[kModuleKindCount];
  ViewRect moduleSettingsButton[kModuleKindCount], moduleCloseButton[kModuleKindCount],
      moduleMoveHandle[kModuleKindCount];

  // SPECTRUM
  float spectrumHeaderY = 0;
  ViewRect spectrumHeaderItems[3], spectrumPlot, pianoKeys, pianoToggle, averageToggle;
  // LOUDNESS
  bool loudnessNarrow = false;
  ViewRect loudnessGraph, loudnessReadout, loudnessResetButton, loudnessTargetButton, loudnessHistoryButton,
      loudnessCurveToggle;
  // VU METER
  bool vuSideBySide = false;
  ViewRect vuFaces[2];
  // LEVEL
  ViewRect levelResetButton, levelPeakAreas[2];
  ViewRect spectrogramPlot, stereoSpectrumPlot, phasePlot, phaseHistory;

  // Header
  ViewRect addModuleButton, addMenu, addMenuRows[kModuleKindCount];
  ViewRect presetsButton, presetsMenu, savePresetRow;
  std::vector<ViewRect> presetRows, presetDeleteButtons;
  float factoryHeadingY = 0, userHeadingY = 0;
  ViewRect titleArea, audioPill, statusBox;

  // Settings panel
  ViewRect settingsDone, settingsDefaults, manualButton, crashReportsButton, aboutButton;
  ViewRect settingsTabs[8];
  float gridLeftX = 0, gridLeftColumnRight = 0, gridRightColumnX = 0, gridRightX = 0, gridCentreX = 0,
        gridTitleY = 0, gridRowY[7] = {};
  std::vector<ViewRect> settingsRowRects;
  std::vector<float> settingsRowLabelX;

  // Colours page
  ViewRect lookSwitch, lookChoices, moduleLightSwitch;
  std::vector<int> lookChoiceCodes;
  ViewRect colourRows[5], colourPreviewBoxes[5];
  float swatchGridX = 0, swatchCell = 0, swatchGap = 3;
  ViewRect colourField, hueBar, colourPreview;
  std::vector<ViewRect> colourSetRects, colourSetDeleteButtons;  // one per saved set; absent for other groups
  ViewRect saveColourSetSlot;
  float colourSetsY = 0;
  ViewRect vintageChoices[4];
  float vintageHeadingY = 0, vintageLabelX = 0;

  // Remote display page
  ViewRect remoteSwitch, qrSquare;
  // Audio input page
  std::vector<ViewRect> driverButtons, deviceRows, channelPairButtons;
  ViewRect asioLogo, asioPanelButton;

  // About card
  ViewRect aboutCard, aboutWebsiteLink, aboutMailLink;
  float aboutScale = 1.0f;
};

struct LevelGeometry {
  ViewRect bars[2], scale, readout, button;
  bool wide = false;
};

struct PhaseBandsGeometryResult {
  ViewRect plot, history, sideMeter;
  bool vintage = false;
};

ViewLayout BuildLayout(const ViewState& state);
LevelGeometry LevelModuleGeometry(const ViewRect& frame, bool vintage);
PhaseBandsGeometryResult PhaseBandsGeometry(const ViewState& state, const ViewRect& frame,
                                            const ViewRect& spectrumPlot);
// Look choices of a module's colours page, in display order.
std::vector<int> ListModuleChoices(int kind);
// Whether a settings row shows on the page open in the state.
bool RowOnPage(const ViewState& state, int row);
