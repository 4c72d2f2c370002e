#pragma once
// The band statistics of the loudness view: quiet-to-loud spread and middle of the level of A, B and the list of
// all loaded files in four broad and 29 third-octave bands, the level scale they need and the texts under them.
// Rebuilt from the stored series every frame.
#include <array>
#include <string>
#include <vector>

#include "AnalysisPreparedFile.h"

namespace kelvara::ui {

enum BandStyle { kBandBars = 0, kBandCurves = 1, kBandBoth = 2 };

inline constexpr int kBroadBands = 4;
inline constexpr int kThirdOctaves = 29;

struct BandStatsInput {
  const PreparedFile* a = nullptr;  // absent, or left out with the live input
  const PreparedFile* b = nullptr;
  bool liveInput = false;
  double gainA = 0.0;
  double gainB = 0.0;
  bool matched = false;
  int style = kBandBoth;
  std::vector<const PreparedFile*> list;  // every prepared row with band series, in row order
};

struct BandStatsRecords {
  std::array<LevelStats, kBroadBands> a{}, b{}, list{};
  std::array<LevelStats, kThirdOctaves> a3{}, b3{}, list3{};
  int listCount = 0;
  double top = -12.0;
  double bottom = -42.0;
};

// The broad bands' names, range texts and edges.
const char* BroadBandName(int band);
const char* BroadBandRange(int band);
double BroadBandLow(int band);
double BroadBandHigh(int band);
double ThirdOctaveCentre(int k);

// The per-octave shift of the curve styles (0 in bars).
double BroadBandShift(int style, int band);
double ThirdOctaveShift(int style);
// The gain of a list file: with matched values it is brought to A's loudness, within 24 dB.
double ListGain(const BandStatsInput& in, const PreparedFile& file);

void BuildBandStatistics(const BandStatsInput& in, BandStatsRecords& out);

// The text under band j of the panel ("Dynamik" row).
std::string DynamicsText(int style, int band, const LevelStats& a, const LevelStats& b);
// "Liste: n Dateien" and the matched note.
std::string ListLegend(int files, bool matched);
const char* BandFootnote(int style);

}  // namespace kelvara::ui
