/*
 * Turns bands into graph positions and pointer gestures back into band values, without drawing or
 * keeping state of its own. The frame converts both ways between a logarithmic frequency axis, a
 * linear gain axis and graph units, at a scale EqGraphRangeDb picks from the bands shown. A
 * gesture runs from HitTestPoint to one of the edit functions, which change only the band or state
 * handed to them, so the caller has to apply the result.
 */
#include "EqGraphModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace levora::ui {

namespace {
const float kLnSpan = std::log(1000.0f);

void ConsiderBand(const eq::Band& band, float& largest)
{
  if (!band.used || !band.HasGain()) return;
  largest = std::max(largest, std::fabs(band.gainDb));
  if (band.dynamic) largest = std::max(largest, std::fabs(band.gainDb + band.rangeDb));
}
}  // namespace

float EqGraphFrame::XOf(float frequencyHz) const
{
  // The axis covers three decades, so 200 Hz lies a third of the way across. The frequency must be
  // above zero for the logarithm.
  return rect.x + std::log(frequencyHz / 20.0f) / kLnSpan * rect.w;
}

float EqGraphFrame::FrequencyAt(float x) const
{
  return std::clamp(20.0f * std::pow(1000.0f, (x - rect.x) / rect.w), 20.0f, 20000.0f);
}

float EqGraphFrame::YOf(float gainDb) const { return rect.y + rect.h / 2.0f - UnitsPerDb() * gainDb; }

float EqGraphFrame::GainAt(float y) const { return (rect.y + rect.h / 2.0f - y) / UnitsPerDb(); }

float EqGraphRangeDb(const ViewModel& vm)
{
  float largest = 0.0f;
  for (const eq::Band& band : vm.eqState.bands) ConsiderBand(band, largest);
  for (size_t n = 0; n < vm.keyedBands.size(); ++n)
    if (const eq::Band* band = EqTabs::BandFor(vm, eq::kBandCount + int(n))) ConsiderBand(*band, largest);
  // A dynamic band at +3 dB with a range of -18 dB reaches -15 dB, which passes 14 and selects the
  // 30 dB scale.
  return largest > 14.0f ? 30.0f : 15.0f;
}

EqPointHit HitTestPoint(const ViewModel& vm, const EqGraphFrame& frame, float x, float y)
{
  EqPointHit hit;
  float best = 12.0f;
  float bestRing = std::numeric_limits<float>::infinity();
  const int count = eq::kBandCount + int(vm.keyedBands.size());
  for (int p = 0; p < count; ++p) {
    const eq::Band* band = EqTabs::BandFor(vm, p);
    if (band == nullptr || (p < eq::kBandCount && !band->used)) continue;
    const float px = frame.XOf(band->frequencyHz);
    const float gain = band->HasGain() ? band->gainDb : 0.0f;
    const float d = std::hypot(x - px, y - frame.YOf(gain));
    const bool hasRing = band->dynamic && band->HasGain();
    // The ring starts at 9 units, so a press closer in still catches the point itself. Among
    // overlapping rings the one with the smallest distance wins.
    if (hasRing && d >= 9.0f && d <= 19.0f) {
      if (d < bestRing) {
        bestRing = d;
        best = std::min(best, d);
        hit = {p, true, false};
      }
      continue;
    }
    // Once a ring is caught, later points and depth handles cannot replace it, however close they
    // are; only a nearer ring can.
    if (hit.ring) continue;
    if (d < best) {
      best = d;
      hit = {p, false, false};
    }
    if (hasRing) {
      const float dh = std::hypot(x - px, y - frame.YOf(gain + band->rangeDb));
      if (dh < best) {
        best = dh;
        hit = {p, false, true};
      }
    }
  }
  return hit;
}

int AddBandAt(eq::State& state, const EqGraphFrame& frame, float x, float y)
{
  const int k = state.FirstFreeBand();
  if (k < 0) return -1;
  eq::Band band;
  band.used = true;
  band.active = true;
  band.frequencyHz = frame.FrequencyAt(x);
  if (band.frequencyHz < 30.0f || band.frequencyHz > 16000.0f) {
    band.type = band.frequencyHz < 30.0f ? eq::kHighPass : eq::kLowPass;
    band.gainDb = 0.0f;
    band.q = 0.71f;
  } else {
    band.type = eq::kBell;
    band.q = 1.0f;
    band.gainDb = std::clamp(std::round(frame.GainAt(y) * 10.0f) / 10.0f, -15.0f, 15.0f);
  }
  state.bands[k] = band;
  return k;
}

void ResetBandValue(eq::Band& band, bool ringOrHandle)
{
  if (ringOrHandle)
    band.rangeDb = -3.0f;
  else
    band.gainDb = 0.0f;
}

void DragBand(eq::Band& band, const EqGraphFrame& frame, const EqDragStart& start, float dx, float dy)
{
  const float level = std::round((start.gain - dy / frame.UnitsPerDb()) * 10.0f) / 10.0f;
  if (start.onRing) {
    // Downward travel is positive and deepens the range: from -3 dB, 60 units give -9 dB.
    band.rangeDb = std::clamp(std::round((start.range - 0.1f * dy) * 10.0f) / 10.0f, -30.0f, 0.0f);
  } else if (start.onHandle) {
    // The range is relative to the static gain: a handle at -4 dB over a gain of +2 dB gives -6
    // dB, and a handle above the gain stops at 0.
    band.rangeDb = std::clamp(level - band.gainDb, -30.0f, 0.0f);
  } else {
    band.frequencyHz = frame.FrequencyAt(start.x + dx);
    if (band.HasGain()) band.gainDb = std::clamp(level, -15.0f, 15.0f);
  }
}

void WheelBandQ(eq::Band& band, float delta, bool fine)
{
  const float step = fine ? 0.04f : 0.15f;
  // Only the sign of the turn counts. One step multiplies Q by about 1.16, so a step up and one
  // down cancel out within the limits.
  band.q = std::clamp(band.q * std::exp(delta > 0.0f ? step : -step), 0.1f, 18.0f);
}

}  // namespace levora::ui
