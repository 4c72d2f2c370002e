#pragma once
// One reference or version file after preparation on the engine worker: its samples at the processing rate and
// everything the comparison later shows or aligns with. Built complete and never changed afterwards, so every
// thread reads it without a lock.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "AudioFileReaders.h"
#include "LoudnessAnalysis.h"
#include "PreparedSource.h"

namespace kelvara {

inline constexpr int kOverviewColumns = 4096;

struct PreparedFile {
  std::filesystem::path path;
  std::shared_ptr<const PreparedSource> source;
  double sampleRate = 48000.0;
  double integratedLufs = kNoLoudness;
  double maxShortTermLufs = kNoLoudness;
  double maxMomentaryLufs = kNoLoudness;
  double loudnessRangeLu = 0.0;
  double truePeakDbtp = kNoLoudness;
  double samplePeakDbfs = kNoLoudness;
  double truePeakSeconds = 0.0;
  std::vector<float> shortTermSeries;
  std::vector<float> momentarySeries;
  std::vector<float> overviewMin;  // never above 0
  std::vector<float> overviewMax;  // never below 0
  double onsetStepSeconds = 0.01;
  std::array<std::vector<float>, 6> onsetEnvelopes;
  std::array<std::vector<float>, 4> bandSeries;
  std::vector<std::vector<float>> thirdOctaveSeries;
  uint32_t fileSampleRate = 0;
  uint32_t fileChannels = 0;
};

// Decodes, converts to the processing rate and analyses. Throws the decoders' and the resampler's errors, and
// FileWorkCancelled soon after the cancel check is set.
std::shared_ptr<const PreparedFile> PrepareFile(const std::filesystem::path& path, double processingRate,
                                                const CancelCheck& cancel = {});
// The same from samples already decoded (the decoding step left out).
std::shared_ptr<const PreparedFile> PrepareDecoded(const std::filesystem::path& path, DecodedAudio decoded,
                                                   double processingRate, const CancelCheck& cancel = {});

// Lowest and highest value (with 0) of both channels per column.
void BuildOverview(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& minOut,
                   std::vector<float>& maxOut, const CancelCheck& cancel = {});

struct LevelStats {
  bool valid = false;
  double low = 0.0;     // 10th percentile
  double median = 0.0;  // 50th
  double high = 0.0;    // 90th
};

// Values sorted ascending, at least one.
double Quantile(const std::vector<double>& sorted, double fraction);
// Every value above -199 of each series plus its offset (a missing offset is 0); null series are skipped.
LevelStats LevelDistribution(const std::vector<const std::vector<float>*>& series, const std::vector<double>& offsetsDb);
LevelStats BandLevelStats(const std::array<std::vector<float>, 4>& bandSeries, int band, double gainDb);
LevelStats ThirdOctaveLevelStats(const std::vector<std::vector<float>>& thirdOctaveSeries, int band, double gainDb);

}  // namespace kelvara
