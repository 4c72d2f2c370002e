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
  if (!(peak < held)) {
    held = peak;
    timer = 0;
    return;
  }
  timer += dt;
  if (timer > hold) held = std::max(held - 20.0 * dt, peak);
}

}  // namespace

void LevelDisplayData::Update(const spectrum::Snapshot& s, double holdSeconds, double dt)
{
  const double peaks[2] = {s.peakL, s.peakR}, rmss[2] = {s.rmsL, s.rmsR};
  const double clips[2] = {s.samplePeakL, s.samplePeakR}, tps[2] = {s.truePeakL, s.truePeakR};
  const double hold = std::clamp(holdSeconds, 0.5, 10.0);
  const double k = 1.0 - std::exp(-dt / 3.0);
  for (int c = 0; c < 2; ++c) {
    peak[c] = peaks[c];
    rms[c] = rmss[c];
    clip[c] = clips[c];
    tpMax[c] = tps[c];
    HoldPeak(peak[c], peakHold[c], holdTimer[c], hold, dt);
    HoldPeak(peak[c], crestPeak[c], crestTimer[c], 3.0, dt);
    const double p = std::isfinite(rms[c]) ? std::pow(10.0, rms[c] / 10.0) : 0.0;
    power[c] += (p - power[c]) * k;
    const double averaged = power[c] > 1e-12 ? 10.0 * std::log10(power[c]) : -240.0;
    crest[c] = std::isfinite(crestPeak[c]) && averaged > -70.0 ? std::max(0.0, crestPeak[c] - averaged)
                                                                : std::numeric_limits<double>::quiet_NaN();
  }
}

void LevelDisplayData::Reset()
{
  for (int c = 0; c < 2; ++c) {
    peakHold[c] = crestPeak[c] = kNone;
    holdTimer[c] = crestTimer[c] = power[c] = 0;
    crest[c] = std::numeric_limits<double>::quiet_NaN();
  }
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
  if (!analysis) return;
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
