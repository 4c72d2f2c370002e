/*
 * Builds the immutable record of one audio file and computes the level statistics drawn from it.
 * Preparation runs in a fixed order: decode, bring to the processing rate, measure loudness, then
 * derive the overview columns, band levels and onset envelopes from the same samples. An exception
 * at any step, cancellation included, leaves no partly filled record behind. The statistics
 * functions work separately on finished series and pool their values into 10th, 50th and 90th
 * percentiles.
 */
#include "AnalysisPreparedFile.h"

#include <algorithm>
#include <cmath>

#include "AnalysisBands.h"
#include "AnalysisOnsets.h"
#include "AudioDecoder.h"
#include "Resampler.h"

namespace kelvara {

std::shared_ptr<const PreparedFile> PrepareFile(const std::filesystem::path& path, double processingRate,
                                                const CancelCheck& cancel)
{
  // The frame limit 0 makes the WAV and AIFF readers use their default limit in seconds.
  return PrepareDecoded(path, DecodeAudioFile(path, 0, cancel), processingRate, cancel);
}

std::shared_ptr<const PreparedFile> PrepareDecoded(const std::filesystem::path& path, DecodedAudio decoded,
                                                   double processingRate, const CancelCheck& cancel)
{
  auto file = std::make_shared<PreparedFile>();
  file->path = path;
  file->fileSampleRate = decoded.sampleRate;
  file->fileChannels = decoded.channels;

  // A rate beyond 32 bits cannot be a processing rate; the resampler refuses 0.
  const int64_t rounded = NearestInt(processingRate);
  const uint32_t rate = rounded > 0 && rounded <= int64_t{UINT32_MAX} ? static_cast<uint32_t>(rounded) : 0;
  auto source = std::make_shared<PreparedSource>();
  // Equal rates hand the decoded buffers over without a copy or any filtering.
  if (decoded.sampleRate == rate) {
    source->left = std::move(decoded.left);
    source->right = std::move(decoded.right);
  } else {
    const Resampler resampler(decoded.sampleRate, rate, 32);
    source->left = resampler.Process(decoded.left, cancel);
    source->right = resampler.Process(decoded.right, cancel);
  }
  // Releases the decoded samples before the analyses allocate their own buffers; after resampling
  // they would otherwise stay in memory beside the converted ones.
  decoded = {};

  LoudnessFigures fig = AnalyseLoudness(source->left, source->right, processingRate, cancel);
  file->sampleRate = fig.sampleRate;
  file->integratedLufs = fig.integratedLufs;
  file->maxShortTermLufs = fig.maxShortTermLufs;
  file->maxMomentaryLufs = fig.maxMomentaryLufs;
  file->loudnessRangeLu = fig.loudnessRangeLu;
  file->truePeakDbtp = fig.truePeakDbtp;
  file->samplePeakDbfs = fig.samplePeakDbfs;
  file->truePeakSeconds = fig.truePeakSeconds;
  file->shortTermSeries = std::move(fig.shortTermSeries);
  file->momentarySeries = std::move(fig.momentarySeries);

  BuildOverview(source->left, source->right, file->overviewMin, file->overviewMax, cancel);

  // Must follow the loudness step, because the band windows are gated against the integrated
  // loudness stored there.
  BandAnalysis bands = AnalyseBands(source->left, source->right, processingRate, file->integratedLufs, cancel);
  file->bandSeries = std::move(bands.broad);
  file->thirdOctaveSeries = std::move(bands.thirdOctave);

  OnsetAnalysis onsets = AnalyseOnsets(source->left, source->right, processingRate, 0.01, cancel);
  file->onsetStepSeconds = onsets.step;
  file->onsetEnvelopes = std::move(onsets.envelopes);

  file->source = std::move(source);
  return file;
}

void BuildOverview(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& minOut,
                   std::vector<float>& maxOut, const CancelCheck& cancel)
{
  minOut.assign(kOverviewColumns, 0.0f);
  maxOut.assign(kOverviewColumns, 0.0f);
  const uint64_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  for (uint64_t c = 0; c < kOverviewColumns; ++c) {
    if (c % 64 == 0) cancel.ThrowIfCancelled();
    const uint64_t from = c * n / kOverviewColumns;
    // Each column covers at least one sample, so short files repeat samples instead of leaving
    // gaps. With n = 1000, column 5 starts at 5000 / 4096 = 1 and its computed end, 6000 / 4096,
    // is also 1, so the end is raised to 2.
    const uint64_t to = std::min(n, std::max(from + 1, (c + 1) * n / kOverviewColumns));
    float lo = 0.0f, hi = 0.0f;
    for (uint64_t i = from; i < to; ++i) {
      lo = std::min({lo, left[i], right[i]});
      hi = std::max({hi, left[i], right[i]});
    }
    minOut[c] = lo;
    maxOut[c] = hi;
  }
}

double Quantile(const std::vector<double>& sorted, double fraction)
{
  if (sorted.empty()) return 0.0;
  const double f = fraction >= 0.0 ? std::min(fraction, 1.0) : 0.0;  // NaN too
  // Interpolates between neighbours: for {1, 2, 4, 8} and 0.5, q is 1.5, which gives 2 + 0.5 * (4
  // - 2) = 3.
  const double q = static_cast<double>(sorted.size() - 1) * f;
  const size_t i = static_cast<size_t>(q);
  if (i + 1 >= sorted.size()) return sorted[i];
  return sorted[i] + (q - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]);
}

LevelStats LevelDistribution(const std::vector<const std::vector<float>*>& series, const std::vector<double>& offsetsDb)
{
  size_t total = 0;
  for (const std::vector<float>* s : series) total += s ? s->size() : 0;
  std::vector<double> values;
  values.reserve(total);
  for (size_t s = 0; s < series.size(); ++s) {
    if (series[s] == nullptr) continue;
    const double offset = s < offsetsDb.size() ? offsetsDb[s] : 0.0;
    // Drops the -200 marks of gated windows; the test looks at the stored value, before the
    // offset, so a gain cannot bring a gated window back. NaN fails the comparison and is dropped
    // too.
    for (float v : *series[s])
      if (v > -199.0f) values.push_back(static_cast<double>(v) + offset);
  }
  LevelStats stats;
  // With fewer than three values the result stays invalid and its levels stay 0.
  if (values.size() < 3) return stats;
  // The editor rebuilds these every frame for every loaded file: three selections give the sorted neighbours of
  // each quantile without sorting the whole pool.
  const double fractions[3] = {0.1, 0.5, 0.9};
  double results[3];
  auto from = values.begin();
  for (int q = 0; q < 3; ++q) {
    const double x = static_cast<double>(values.size() - 1) * fractions[q];
    const size_t i = static_cast<size_t>(x);
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(i);
    // Afterwards nothing behind nth is smaller than it, so the next sorted value is simply the
    // minimum of that tail. With 12 values the first x is 1.1: the result is the second smallest
    // plus a tenth of the step to the third.
    std::nth_element(from, nth, values.end());
    const double below = *nth;
    const double above = i + 1 < values.size() ? *std::min_element(nth + 1, values.end()) : below;
    results[q] = below + (x - static_cast<double>(i)) * (above - below);
    // Everything before nth is no larger than it, so the next selection can skip that part. This
    // holds only while the fractions ascend.
    from = nth;
  }
  stats.valid = true;
  stats.low = results[0];
  stats.median = results[1];
  stats.high = results[2];
  return stats;
}

LevelStats BandLevelStats(const std::array<std::vector<float>, 4>& bandSeries, int band, double gainDb)
{
  // An out-of-range band is clamped, so -1 reads band 0 and 7 reads band 3, whereas the
  // third-octave version returns an invalid result.
  return LevelDistribution({&bandSeries[static_cast<size_t>(std::clamp(band, 0, 3))]}, {gainDb});
}

LevelStats ThirdOctaveLevelStats(const std::vector<std::vector<float>>& thirdOctaveSeries, int band, double gainDb)
{
  if (band < 0 || static_cast<size_t>(band) >= thirdOctaveSeries.size()) return {};
  return LevelDistribution({&thirdOctaveSeries[static_cast<size_t>(band)]}, {gainDb});
}

}  // namespace kelvara
