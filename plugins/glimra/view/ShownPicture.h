#pragma once
// What the editor's last frame was drawn from, kept so that a tick can tell whether a frame now would look any
// different. Values are compared as drawn: only the modules shown, levels below every scale's floor alike, images by
// their pixels in the order they appear, and the clock only where the vintage look reads it.
#include <cstdint>
#include <vector>

#include "BandCorrelationDisplay.h"
#include "ModuleMeters.h"
#include "SpectrumCurveState.h"
#include "ViewState.h"
#include "VintageKit.h"

// The view's parts a frame draws from.
struct PictureSources {
  const ViewState& state;
  const glimra_modules::ModuleMeters& meters;
  const SpectrumCurveState& spectrum;
  const BandCorrelationDisplay& bandCorrelation;
  const glimra_modules::FrameClockUse& clock;  // filled by the frame itself
};

class ShownPicture {
public:
  // Keeps what the frame just drawn came from.
  void Take(const PictureSources& drawn);
  // A frame drawn from these sources now would show the same picture.
  bool Matches(const PictureSources& now) const;
  // Forgets the frame: the next one is drawn whatever it shows.
  void Clear() { taken = false; }

private:
  struct Curve {
    std::vector<float> display[2], hold, average;
    double meanLevel = 0;
    int32_t channel = -1;
  };
  struct History {
    std::vector<float> momentary, shortTerm, ages;
    bool operator==(const History&) const = default;
  };
  static Curve CurveOf(const SpectrumCurveState& c);
  static History HistoryOf(const glimra_modules::LoudnessReadout& r);
  bool SameModules(const PictureSources& now) const;

  bool taken = false;
  ViewState state;
  glimra_modules::FrameClockUse clock;
  glimra_modules::LevelDisplayData level;
  glimra_modules::ScopeData scope;
  std::vector<std::vector<float>> goniometerBlocks;
  float goniometerZoom = 0;
  double balance = 0, balanceDb = 0, goniometerCorrelation = 0;
  bool balanceValid = false, goniometerCorrelationValid = false;
  int glowSide = 0;
  std::vector<uint8_t> glowPixels;
  glimra_modules::LoudnessReadout loudness;
  History loudnessHistory;
  int spectrogramColumns = 0, spectrogramRows = 0, spectrogramColumn = 0;
  std::vector<uint8_t> spectrogramPixels;
  int stereoWidth = 0, stereoHeight = 0;
  std::vector<uint8_t> stereoPixels;
  Curve spectrum;
  BandCorrelationDisplay bandCorrelation;
};
