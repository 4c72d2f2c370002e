/*
 * Pulls the decoded blocks of one file through a loudness meter and a curve sampler in a single
 * loop, then turns what both hold into a report. The meter is built from the first block, because
 * its channel count and rate are needed for that, and the sampler queries the meter through two
 * callbacks as audio goes by. An exit before the end carries an error text and no report.
 */
#include "analyze_file.h"

#include "loudness_curve.h"
#include "loudness_meter.h"
#include "media_reader.h"

#include <cmath>

namespace pondrel {

namespace {

AnalysisOutcome failure(std::string text) { return {std::nullopt, std::move(text)}; }

// Silence reaches this as -infinity, which the report holds as a missing value.
std::optional<double> finite(double value) {
  if (std::isfinite(value)) return value;
  return std::nullopt;
}

// Full scale 1.0 gives 0 dB and 0.5 about -6.02; the negated comparison sends NaN to the empty
// result along with zero and negatives.
std::optional<double> decibels(double linear) {
  if (!(linear > 0.0)) return std::nullopt;
  return 20.0 * std::log10(linear);
}

// Largest per-channel value, NaN ignored.
template <typename Query>
double largestOverChannels(std::uint32_t channels, Query query) {
  double largest = 0.0;
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    const double value = query(ch);
    if (!std::isnan(value) && value > largest) largest = value;
  }
  return largest;
}

}  // namespace

AnalysisOutcome analyze_file(const std::string& path, std::stop_token stop) {
  std::string error;
  auto reader = MediaReader::open(path, error);
  if (!reader) return failure(error);

  std::unique_ptr<LoudnessMeter> meter;
  std::optional<CurveSampler> sampler;
  std::uint32_t channels = 0;
  std::uint32_t sampleRate = 0;
  LoudnessProbe probe;

  for (;;) {
    if (stop.stop_requested()) return failure("Messung abgebrochen");
    const auto status = reader->next(error);
    if (status == MediaReader::Status::Error) return failure(error);
    if (status == MediaReader::Status::End) break;

    if (!meter) {
      channels = reader->blockChannels();
      sampleRate = reader->blockSampleRate();
      meter = LoudnessMeter::create(channels, sampleRate, error);
      if (!meter) return failure("Messung nicht möglich: " + error);
      sampler.emplace(sampleRate);
      // Both callbacks hold a bare pointer to the meter, so it must not be replaced or freed while
      // `probe` is in use.
      probe.momentary = [m = meter.get()] { return std::optional(m->momentary()); };
      probe.shortTerm = [m = meter.get()] { return std::optional(m->shortTerm()); };
    }

    AudioBlock block;
    if (!reader->convert(block, error)) return failure(error);
    // A conversion can succeed without yielding a frame; then there is nothing to feed.
    if (block.frames < 1) continue;
    meter->addFrames(block.samples, block.frames);
    sampler->afterBlock(block.frames, probe);
  }

  if (!meter) return failure("Datei enthält keine Audiodaten");

  LoudnessReport report;
  report.file_name = display_file_name(path);
  report.integrated = finite(meter->integrated());
  report.lra = finite(meter->loudnessRange());
  report.true_peak = decibels(largestOverChannels(channels, [&](std::uint32_t ch) { return meter->truePeak(ch); }));
  report.sample_peak =
      decibels(largestOverChannels(channels, [&](std::uint32_t ch) { return meter->samplePeak(ch); }));
  report.max_short_term = finite(sampler->maxShortTerm());
  report.max_momentary = finite(sampler->maxMomentary());
  report.curve = reduce_curve(sampler->takePoints());
  report.sample_rate = sampleRate;
  report.channels = channels;
  // Not a division by zero: without a meter this line is not reached, and create() refuses rates
  // below 16.
  report.duration_secs = static_cast<double>(sampler->totalFrames()) / static_cast<double>(sampleRate);
  return {std::move(report), {}};
}

}  // namespace pondrel
