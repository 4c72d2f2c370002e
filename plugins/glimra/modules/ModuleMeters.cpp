/*
 * Turns analysis snapshots into the figures and traces the drawers show, smoothing them from frame
 * to frame. The level, goniometer and scope updates keep state between calls, so each expects one
 * call per frame with the time since the last. Level holds run on frame time, while the RMS behind
 * the crest factor runs on analysed audio time. Goniometer and scope share one pattern: compute
 * the zoom or gain that would fit the signal, then move towards it, quickly down and slowly up.
 */
#include "ModuleMeters.h"

#include <algorithm>
#include <cmath>

#include "AnalysisState.h"
#include "Snapshot.h"

namespace glimra_modules {

namespace {

// Holds a rising value, then after `hold` seconds lets it fall 20 dB per second towards the live one.
void HoldPeak(double peak, double& held, double& timer, double hold, double dt)
{
  // An equal peak counts as new and restarts the timer, so a steady level never begins to fall. A
  // held value of minus infinity gives way to the first peak.
  if (!(peak < held)) {
    held = peak;
    timer = 0;
    return;
  }
  timer += dt;
  // The fall follows dt: at 0.05 s per frame it is 1 dB a call, and the live peak is its floor.
  if (timer > hold) held = std::max(held - 20.0 * dt, peak);
}

}  // namespace

void LevelDisplayData::Update(const spectrum::Snapshot& s, double holdSeconds, double dt)
{
  const double peaks[2] = {s.peakL, s.peakR}, rmss[2] = {s.rmsL, s.rmsR};
  const double clips[2] = {s.samplePeakL, s.samplePeakR}, tps[2] = {s.truePeakL, s.truePeakR};
  const double hold = std::clamp(holdSeconds, 0.5, 10.0);
  // The RMS behind the crest factor is averaged over the audio, not the frames: it holds still with the analysis.
  const double heard = std::isfinite(s.measuredSeconds) ? analysed.Advance(s.measuredSeconds) : 0.0;
  // No new audio gives k = 0 and leaves the average alone; 3 s of it give about 0.63. The
  // exponential makes two steps of 1.5 s equal to one of 3 s, so the frame rate doesn't matter.
  const double k = 1.0 - std::exp(-heard / 3.0);
  for (int c = 0; c < 2; ++c) {
    peak[c] = peaks[c];
    rms[c] = rmss[c];
    clip[c] = clips[c];
    tpMax[c] = tps[c];
    HoldPeak(peak[c], peakHold[c], holdTimer[c], hold, dt);
    // The crest factor has its own hold of 3 s, so the user's hold setting doesn't change it.
    HoldPeak(peak[c], crestPeak[c], crestTimer[c], 3.0, dt);
    // Decibels to power: -20 dB becomes 0.01 and minus infinity becomes 0.
    const double p = std::isfinite(rms[c]) ? std::pow(10.0, rms[c] / 10.0) : 0.0;
    power[c] += (p - power[c]) * k;
    // Within a hundredth of a dB of the live level, or below what the crest factor reads: the average stops.
    if (std::fabs(p - power[c]) <= 0.0023 * p || (p == 0 && power[c] <= 1e-12)) power[c] = p;
    const double averaged = power[c] > 1e-12 ? 10.0 * std::log10(power[c]) : -240.0;
    // A held peak of -6 dB over an average of -18 dB gives 12. After a sudden drop the peak falls
    // 20 dB per second but the average only about 1.4, so the difference could turn negative and
    // is stopped at 0. NaN means no reading.
    crest[c] = std::isfinite(crestPeak[c]) && averaged > -70.0 ? std::max(0.0, crestPeak[c] - averaged)
                                                                : std::numeric_limits<double>::quiet_NaN();
  }
  correlation = s.correlation;
  correlationValid = s.correlationValid;
  surroundLayout = s.surround.layout;
  surroundChannels = std::min<uint64_t>(s.surround.channelCount, 12);
  // All 12 slots are copied whatever the count, so readers go by surroundChannels.
  for (size_t c = 0; c < 12; ++c) {
    surroundPeak[c] = s.surround.peak[c];
    surroundRms[c] = s.surround.rms[c];
    surroundTruePeak[c] = s.surround.truePeak[c];
  }
  for (size_t k = 0; k < 6; ++k) {
    pairCorrelation[k] = s.surround.pairCorrelation[k];
    pairValid[k] = s.surround.pairValid[k];
  }
}

// Clears the holds and averages only; the live values stay until the next Update overwrites them,
// and the analysed clock is not touched.
void LevelDisplayData::Reset()
{
  for (int c = 0; c < 2; ++c) {
    peakHold[c] = crestPeak[c] = kNone;
    holdTimer[c] = crestTimer[c] = power[c] = 0;
    crest[c] = std::numeric_limits<double>::quiet_NaN();
  }
}

void GoniometerData::Update(const spectrum::Snapshot& s, int afterglow, int speed, double dt)
{
  static constexpr double kBlocks[3] = {2, 5, 10}, kSpeed[4] = {2.2, 1.5, 1.0, 0.6};
  const double sf = kSpeed[std::clamp(speed, 0, 3)];
  // Afterglow 1 at speed 0 keeps 5 * 2.2 = 11 blocks; afterglow 0 at speed 3 keeps 1.
  const size_t keep = size_t(std::max(std::lround(kBlocks[std::clamp(afterglow, 0, 2)] * sf), 1L));
  // The scope buffers hold the newest samples; a frame takes what was analysed since the previous one, so a
  // stalled input adds nothing and a restarted measurement waits for new audio.
  const size_t available = std::min(s.scopeL.size(), s.scopeR.size());
  const double arrived = (s.measuredSeconds - lastMeasuredSeconds) * s.sampleRate;
  // Stored even when time ran backwards: a restart gives a negative count once, and the next frame
  // measures from the new start.
  lastMeasuredSeconds = s.measuredSeconds;
  newBlock = arrived > 0.5 && available > 0;
  if (newBlock) {
    // At least 256 samples are taken, so a short frame may repeat some already shown; more than
    // 4096 are cut to the newest.
    const size_t n = std::min(size_t(std::clamp(arrived, 256.0, 4096.0)), available);
    // Thins long blocks: 4096 samples give step 3 and 1366 points.
    const size_t step = std::max<size_t>(n / 1200, 1);
    std::vector<float> block;
    if (blocks.size() >= keep && !blocks.empty()) {
      block = std::move(blocks.front());  // reuse the oldest block's storage
      blocks.erase(blocks.begin());
    }
    block.clear();
    for (size_t i = available - n; i < available; i += step) {
      block.push_back(s.scopeL[i]);
      block.push_back(s.scopeR[i]);
    }
    blocks.push_back(std::move(block));
  }
  while (blocks.size() > keep) blocks.erase(blocks.begin());

  const float aim = GoniometerAutoZoom(blocks);
  // Zooming out goes by frames and zooming in by dt. With sf 1, a zoom of 16 aiming at 4 goes to
  // 10 in one call.
  if (aim < zoom) zoom += (aim - zoom) * float(0.5 / sf);
  else zoom += (aim - zoom) * float(std::min(1.5 * dt / sf, 1.0));
  // Arrived for the eye: the zoom stops instead of creeping on, so a still trace costs no frames.
  if (std::fabs(aim - zoom) < 1e-4f * aim) zoom = aim;

  const double l = std::isfinite(s.rmsL) ? std::pow(10.0, s.rmsL / 20.0) : 0.0;
  const double r = std::isfinite(s.rmsR) ? std::pow(10.0, s.rmsR / 20.0) : 0.0;
  balanceValid = r + l > 1e-4;
  balance = balanceValid ? (r - l) / (r + l) : 0.0;
  // The floors keep the logarithm finite when one side is silent, and the clamp then shows 99 or
  // -99.
  balanceDb = balanceValid ? std::clamp(20.0 * std::log10(std::max(r, 1e-12) / std::max(l, 1e-12)), -99.0, 99.0) : 0.0;
  correlation = s.correlation;
  correlationValid = s.correlationValid;
}

float GoniometerAutoZoom(const std::vector<std::vector<float>>& frames)
{
  std::vector<float> magnitudes;
  for (const auto& b : frames)
    for (size_t i = 0; i + 1 < b.size(); i += 2) magnitudes.push_back(std::max(std::fabs(b[i]), std::fabs(b[i + 1])));
  if (magnitudes.empty()) return 16.0f;
  // With 1000 points this is index 980, so a few stray peaks don't shrink the picture. nth_element
  // puts that value in place without a full sort.
  const size_t k = std::min(magnitudes.size() - 1, size_t(0.98 * double(magnitudes.size())));
  std::nth_element(magnitudes.begin(), magnitudes.begin() + std::ptrdiff_t(k), magnitudes.end());
  const float v = magnitudes[k];
  return v > 1e-5f ? std::clamp(0.85f / v, 1.0f, 16.0f) : 16.0f;
}

float ScopeAutoGain(const std::vector<float>& left, const std::vector<float>& right)
{
  float peak = 0;
  for (const std::vector<float>* channel : {&left, &right}) {
    const size_t n = std::min<size_t>(4096, channel->size());
    for (size_t i = channel->size() - n; i < channel->size(); ++i) peak = std::max(peak, std::fabs((*channel)[i]));
  }
  // A peak of 0.2 gives a gain of 4. Near silence, or with no samples, the gain is the full 16,
  // which also avoids dividing by zero.
  return peak > 1e-5f ? std::clamp(0.8f / peak, 1.0f, 16.0f) : 16.0f;
}

void ScopeData::Update(const spectrum::Snapshot& s, double dt)
{
  sampleRate = s.sampleRate;
  first.assign(s.scopeL.begin(), s.scopeL.end());
  second.assign(s.scopeR.begin(), s.scopeR.end());
  const float aim = ScopeAutoGain(first, second);
  // At 60 frames per second a rise covers 2 percent of the gap each call. A negative or non-finite
  // dt counts as 0 and stops the rise.
  const double w = aim < gain ? 0.5 : std::min(1.2 * (std::isfinite(dt) ? std::max(dt, 0.0) : 0.0), 1.0);
  gain += (aim - gain) * float(w);
  if (std::fabs(aim - gain) < 1e-4f * aim) gain = aim;  // arrived for the eye: no more frames for it
}

void LoudnessReadout::Update(const spectrum::Snapshot& s, const AnalysisState* analysis, double historySpan,
                             size_t points)
{
  momentary = s.momentary;
  shortTerm = s.shortTerm;
  integrated = s.integrated;
  range = s.loudnessRange;
  truePeakMax = std::max(s.truePeakL, s.truePeakR);
  const size_t channels = std::min<size_t>(s.surround.channelCount, 12);
  for (size_t c = 0; c < channels; ++c) truePeakMax = std::max(truePeakMax, s.surround.truePeak[c]);
  // Without an analysis the maxima and histories keep the values of the last update that had one.
  if (!analysis) return;
  // Both start at the no-value mark; one still there after the call becomes minus infinity.
  float maxM = -200.0f, maxS = -200.0f;
  DecimatedHistory h = analysis->DecimateHistory(historySpan, points, maxM, maxS);
  momentaryMax = maxM > -200.0f ? double(maxM) : kNone;
  shortTermMax = maxS > -200.0f ? double(maxS) : kNone;
  momentaryHistory = std::move(h.maxMomentary);
  shortTermHistory = std::move(h.meanShortTerm);
  ages = std::move(h.age);
  historySeconds = h.span;
}

}  // namespace glimra_modules
