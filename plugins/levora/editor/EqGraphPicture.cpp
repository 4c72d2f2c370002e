/*
 * Samples everything the EQ graph shows into plain vectors of graph coordinates, so that drawing
 * needs no further response calculations. BuildEqGraphPicture first fixes the frame and a shared
 * row of log-spaced frequencies, then derives the summed EQ curves, the spectra and the masking
 * strength from it. The small picture ends there; the large one adds a shape per active band and
 * the whole EQ behind a focused keyed point. The curves share one sample index, so their vectors
 * must keep the length of x when filled.
 */
#include "EqGraphPicture.h"

#include <algorithm>
#include <cmath>

#include "Overlap.h"

namespace levora::ui {

namespace {

// The EQ as drawn: gains and ranges scaled by the amount, ranges only where the band is dynamic.
eq::Band Scaled(const eq::Band& band, float amount)
{
  eq::Band b = band;
  // The finite test has to come before the clamp, since clamping would pass a NaN on. At an amount
  // of 0.5 a gain of +6 dB and a range of -12 dB become +3 and -6.
  const float a = std::clamp(std::isfinite(amount) ? amount : 1.0f, 0.0f, 1.0f);
  b.gainDb *= a;
  b.rangeDb = b.dynamic ? b.rangeDb * a : 0.0f;
  return b;
}

// The extra gain of a reducing band: its momentary change, never past its range.
float LimitedLive(const eq::Band& band, float live)
{
  const float floor = band.rangeDb < 0.0f ? band.rangeDb : 0.0f;
  // With a range of -6 dB, a momentary change of -8 is drawn as -6 and one of -2 stays -2.
  return std::max(live, floor);
}

std::vector<float> SampleBand(const EqGraphFrame& frame, const std::vector<float>& freq, const eq::Band& band,
                              float extraDb)
{
  const eq::BandResponse response(band, extraDb);
  std::vector<float> y(freq.size());
  for (size_t j = 0; j < freq.size(); ++j) y[j] = frame.YOf(float(response.Db(freq[j])));
  return y;
}

// The sum of a whole EQ's bands, each with its own extra gain, in dB per sample.
std::vector<float> SampleSum(const EqGraphFrame& frame, const std::vector<float>& freq, const eq::Band (&bands)[8],
                             const float (&extraDb)[8])
{
  // Each response is built once per curve and then evaluated at all frequencies, with bands that
  // do not count left out beforehand.
  std::vector<eq::BandResponse> responses;
  for (int b = 0; b < eq::kBandCount; ++b)
    if (eq::BandCounts(bands[b])) responses.emplace_back(bands[b], extraDb[b]);
  std::vector<float> y(freq.size());
  for (size_t j = 0; j < freq.size(); ++j) {
    float sum = 0.0f;
    for (const eq::BandResponse& r : responses) sum += float(r.Db(freq[j]));
    // Bands in series add up in dB, so the sum is taken before the conversion to y; adding y
    // positions would count the centre offset once per band.
    y[j] = frame.YOf(sum);
  }
  return y;
}

void Smooth(std::vector<float>& w, int width)
{
  // Width must be odd: 21 gives 10 samples on either side plus the centre, matching the divisor.
  // An even width would sum one sample more than it divides by and raise the level.
  const int n = int(w.size()), half = width / 2;
  if (n == 0) return;
  std::vector<float> out(w.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      // Indices past an end repeat the edge sample, so the weight does not fade towards the
      // borders.
      for (int k = j - half; k <= j + half; ++k) sum += w[size_t(std::clamp(k, 0, n - 1))];
      out[size_t(j)] = sum / float(width);
    }
    w.swap(out);
  }
}

EqBandShape Shape(const EqGraphPicture& p, const std::vector<float>& freq, int point, const eq::Band& band,
                  Rgba colour, float live)
{
  EqBandShape s;
  s.point = point;
  s.colour = colour;
  s.staticY = SampleBand(p.frame, freq, band, 0.0f);
  s.dynamic = band.dynamic;
  if (band.dynamic) s.rangeY = SampleBand(p.frame, freq, band, band.rangeDb);
  // Changes smaller than 0.05 dB count as rest. A NaN fails this comparison too, which covers the
  // keyed bands' live value, handed over unchecked.
  s.reducing = band.dynamic && live < -0.05f;
  if (s.reducing) s.liveY = SampleBand(p.frame, freq, band, LimitedLive(band, live));
  return s;
}

}  // namespace

float LevelY(const Rect& r, float levelDb)
{
  // The axis spans 80 dB, so -50 dB lands at half height and levels outside stay on the edges.
  return r.y + r.h - r.h * std::clamp((levelDb + 90.0f) / 80.0f, 0.0f, 1.0f);
}

EqGraphPicture BuildEqGraphPicture(const ViewModel& vm, const Rect& rect, bool full, int selected, int hovered)
{
  EqGraphPicture p;
  p.frame = {rect, EqGraphRangeDb(vm)};
  p.full = full;
  p.n = full ? 260 : 130;
  const size_t count = size_t(p.n) + 1;
  p.x.resize(count);
  std::vector<float> freq(count);
  for (size_t j = 0; j < count; ++j) {
    const float t = float(j) / float(p.n);
    p.x[j] = rect.x + rect.w * t;
    // This inverts XOf for evenly spaced x, so sample 130 of 260 is about 632 Hz, the middle of
    // the graph.
    freq[j] = std::clamp(20.0f * std::pow(1000.0f, t), 20.0f, 20000.0f);
  }

  for (const UnmaskItem& item : vm.unmaskPartners)
    if (!item.isSelf && item.lowHz < item.highHz && item.lowHz > 0.0f)
      p.overlaps.push_back({p.frame.XOf(item.lowHz), p.frame.XOf(item.highHz), item.keyedIndex});

  const eq::State& own = vm.eqState;
  eq::Band working[eq::kBandCount];
  // The three arrays are the extra gains for the resting, the deepest and the momentary curve of
  // the same scaled bands.
  float none[eq::kBandCount] = {}, range[eq::kBandCount] = {}, live[eq::kBandCount] = {};
  for (int b = 0; b < eq::kBandCount; ++b) {
    working[b] = Scaled(own.bands[b], own.amount);
    range[b] = working[b].rangeDb;
    live[b] = working[b].dynamic && std::isfinite(vm.bandLiveA[size_t(b)]) ? vm.bandLiveA[size_t(b)] : 0.0f;
    if (working[b].used && working[b].active && working[b].dynamic) p.dynamicPresent = true;
  }
  p.staticY = SampleSum(p.frame, freq, working, none);
  if (p.dynamicPresent) p.limitY = SampleSum(p.frame, freq, working, range);
  p.liveY = SampleSum(p.frame, freq, working, live);

  p.ownLevels = vm.ownSpectrumActive;
  std::vector<float> ownLevel(count);
  if (p.ownLevels) {
    p.spectrumY.resize(count);
    for (size_t j = 0; j < count; ++j) {
      ownLevel[j] = InterpolateBandCurve(vm.ownSpectrum.data(), freq[j]);
      p.spectrumY[j] = LevelY(rect, ownLevel[j]);
    }
  }

  std::vector<float> weight(p.ownLevels ? count : 0, 0.0f);
  for (const SpectrumEntry& s : vm.spectra) {
    if (!s.active) continue;
    EqOtherSpectrum other;
    other.colour = s.rgba;
    other.y.resize(count);
    for (size_t j = 0; j < count; ++j) {
      const float level = InterpolateBandCurve(s.bands.data(), freq[j]);
      other.y[j] = LevelY(rect, level);
      if (p.ownLevels) {
        // Loud and close together masks most.
        const float loud = std::clamp((std::min(level, ownLevel[j]) + 78.0f) / 18.0f, 0.0f, 1.0f);
        const float close = std::clamp(1.0f - std::fabs(level - ownLevel[j]) / 8.0f, 0.0f, 1.0f);
        // For a common level of -69 dB and a distance of 2 dB this is 0.5 times 0.75, or 0.375.
        // The maximum keeps the strongest masker per frequency instead of adding tracks up.
        weight[j] = std::max(weight[j], loud * close);
      }
    }
    p.others.push_back(std::move(other));
  }

  if (p.ownLevels) {
    // The width follows the sample count, 21 of 260 or 11 of 130, so both sizes blur over about
    // the same share of the axis.
    Smooth(weight, full ? 21 : 11);
    const float peak = *std::max_element(weight.begin(), weight.end());
    const float c = full ? 120.0f : 130.0f;
    p.maskAlpha.assign(size_t(p.n), 0);
    for (size_t j = 0; j + 1 < count; ++j) {
      const float a = (weight[j] + weight[j + 1]) / 2.0f;
      if (a < 0.02f) continue;
      // The cube concentrates the colour on the worst spots. In the large graph with a peak of
      // 0.5, an interval at the peak gets 78 and one at half of it 10. A weak overall peak also
      // lowers the whole overlay.
      const float alpha = std::round(c * std::min(1.3f * peak, 1.0f) * std::pow(a / std::max(peak, 0.001f), 3.0f));
      if (alpha >= 2.0f) p.maskAlpha[j] = uint8_t(std::min(alpha, 255.0f));
    }
  }

  if (!full) return p;

  for (int b = 0; b < eq::kBandCount; ++b)
    if (working[b].used && working[b].active) p.shapes.push_back(Shape(p, freq, b, working[b], vm.unmaskRgba, live[b]));
  for (size_t n = 0; n < vm.keyedBands.size(); ++n) {
    const KeyedBand& k = vm.keyedBands[n];
    // Skipped entries still use up their n, so a shape's point number keeps matching the index in
    // keyedBands.
    if (k.band < 0 || k.band >= eq::kBandCount || !k.state.bands[k.band].active) continue;
    p.shapes.push_back(Shape(p, freq, eq::kBandCount + int(n), Scaled(k.state.bands[k.band], k.state.amount), k.rgba,
                             k.liveA));
  }

  const int keyedCount = int(vm.keyedBands.size());
  // A selected keyed point wins over a hovered one. The upper bound catches a point number left
  // over from a longer list.
  if (selected >= eq::kBandCount && selected - eq::kBandCount < keyedCount)
    p.focusEntry = selected - eq::kBandCount;
  else if (hovered >= eq::kBandCount && hovered - eq::kBandCount < keyedCount)
    p.focusEntry = hovered - eq::kBandCount;
  if (p.focusEntry >= 0) {
    const KeyedBand& k = vm.keyedBands[size_t(p.focusEntry)];
    eq::Band bands[eq::kBandCount];
    float entryLive[eq::kBandCount] = {};
    for (int b = 0; b < eq::kBandCount; ++b) {
      bands[b] = Scaled(k.state.bands[b], k.state.amount);
      entryLive[b] = std::isfinite(k.allLiveA[size_t(b)]) ? k.allLiveA[size_t(b)] : 0.0f;
    }
    p.focusY = SampleSum(p.frame, freq, bands, entryLive);
  }
  return p;
}

}  // namespace levora::ui
