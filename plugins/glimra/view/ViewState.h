#pragma once
// The model of the analyser's editor: copies of the plug-in's parameters and layout, the newest analysis figures,
// the open pages and menus and the hover state. Every drawing function reads it; only the editor's tick and the
// pointer handlers write it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AudioStatus.h"
#include "BandCorrelationDisplay.h"
#include "ColourSettings.h"
#include "GlimraParams.h"
#include "ModuleLayout.h"
#include "RemoteAddress.h"
#include "SpectrumCurveState.h"
#include "UserPresets.h"

struct ViewState {
  float width = 1100, height = 640;
  bool settingsOpen = false;
  int settingsModule = -1;
  double params[kGlimraNumParams] = {};
  double sampleRate = 48000;
  uint64_t droppedSamples = 0;
  bool analysisValid = true;
  bool pointerInPlot = false;
  float pointerX = 0, pointerY = 0;
  int hoverItem = 0, hoverIndex = -1, hoverPart = 0;
  std::string versionText = "v1.11";
  std::string version = "1.11";
  std::string buildDate = "Nov 26 2026";
  std::string formatName = "VST3";
  std::string platformName = "Linux";
  bool aboutOpen = false;
  int settingsTab = 0;
  int colourGroup = 0;
  ColourSettings colours;
  std::vector<ModuleColourSet> savedColourSets;
  int colourIndex = 0;
  float editorHue = 0, editorSaturation = 0, editorValue = 0;
  double nowSeconds = 0;
  double vuLevel[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  double vuPeak[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  float vuNeedle[2] = {0, 0};
  ModuleLayout layout;
  int hoveredModule = -1;
  bool pointerInModuleHeader = false;
  int movingModule = -1;
  float moveX = 0, moveY = 0;
  bool addMenuOpen = false;
  bool presetsMenuOpen = false;
  std::vector<AnalyzerPreset> userPresets;
  std::string currentPresetName;
  bool coloursTab = false;
  RemoteDisplayAddress remote;
  int qrSize = 0;                   // modules per side, 0 without a code
  std::vector<uint8_t> qrModules;   // 1 for a dark module at x + y * qrSize
  AudioHostStatus audio;  // the program's input; the plug-ins have no host
  bool noSignal = false;
  // The view's display states, pointed at by every tick; null outside the editor.
  const SpectrumCurveState* spectrumCurve = nullptr;
  const SpectrumCurveState* spectrogramCurve = nullptr;
  const SpectrumCurveState* stereoSpectrumCurve = nullptr;
  const BandCorrelationDisplay* bandCorrelation = nullptr;

  bool IsVintage(int kind) const { return colours.EffectiveSkin(kind) == 1; }
  bool operator==(const ViewState&) const = default;
  double Param(int index) const { return index >= 0 && index < kGlimraNumParams ? params[index] : 0.0; }
  int ParamInt(int index) const
  {
    const double v = Param(index);
    return std::isfinite(v) ? int(std::lround(v)) : 0;
  }
};
