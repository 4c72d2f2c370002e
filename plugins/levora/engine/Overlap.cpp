/*
 * Finds the bands that two spectra occupy at similar levels and lets one such overlap toggle a
 * dynamic EQ band. One level test and one family test serve both the per-spectrum share and the
 * ranked pair list, so the two agree on what counts as shared. The EQ part works on copies of the
 * states and changes nothing until it hands them to the callback.
 */
#include "Overlap.h"

#include <algorithm>
#include <cmath>

namespace levora {

namespace {

// A level of zero or below means the band is absent. Levels 3 and 8.9 match, 3 and 9 do not.
bool Match(float a, float b) { return a > 0.0f && b > 0.0f && std::fabs(a - b) < 6.0f; }

// Group numbers of zero or below mean no family, so two ungrouped spectra still compete; a null or
// short list counts as ungrouped too.
bool SameFamily(const std::vector<int32_t>* groups, size_t a, size_t b)
{
  return groups && a < groups->size() && b < groups->size() && (*groups)[a] > 0 && (*groups)[a] == (*groups)[b];
}

}  // namespace

std::vector<float> BandSpectra::OverlapShare(const std::vector<BandSpectrum>& spectra,
                                             const std::vector<int32_t>* groups)
{
  std::vector<float> share(spectra.size(), 0.0f);
  for (size_t s = 0; s < spectra.size(); ++s) {
    int present = 0, shared = 0;
    for (int k = 0; k < 28; ++k) {
      if (!(spectra[s][size_t(k)] > 0.0f)) continue;
      ++present;
      for (size_t t = 0; t < spectra.size(); ++t)
        if (t != s && !SameFamily(groups, s, t) && Match(spectra[s][size_t(k)], spectra[t][size_t(k)])) {
          ++shared;
          // One match is enough: a band counts once however many others share it, which keeps the
          // share within 1.
          break;
        }
    }
    share[s] = present > 0 ? float(shared) / float(present) : 0.0f;
  }
  return share;
}

std::vector<Overlap> BandSpectra::FindOverlaps(const std::vector<BandSpectrum>& spectra, size_t own,
                                               const std::vector<int32_t>* groups)
{
  std::vector<Overlap> out;
  if (own >= spectra.size()) return out;
  for (size_t t = 0; t < spectra.size(); ++t) {
    if (t == own || SameFamily(groups, own, t)) continue;
    Overlap o;
    o.other = int64_t(t);
    // -1 marks that no band has matched yet, because 0 is a valid band.
    o.firstBand = -1;
    for (int k = 0; k < 28; ++k) {
      if (!Match(spectra[own][size_t(k)], spectra[t][size_t(k)])) continue;
      ++o.sharedBands;
      if (o.firstBand < 0) o.firstBand = k;
      o.lastBand = k;
    }
    if (o.sharedBands > 0) out.push_back(o);
  }
  std::stable_sort(out.begin(), out.end(), [](const Overlap& a, const Overlap& b) { return a.sharedBands > b.sharedBands; });
  return out;
}

void eq::AddUnmaskBandForOverlap(Registry& registry, int view, const State& viewState, const OverlapEntry& entry,
                                 const ApplyState& apply)
{
  const int target = entry.slot;
  if (entry.header || !ValidSlot(target)) return;
  State other = registry.ReadEqState(target);
  const int existing = other.BandForSource(view);
  // A second call for the same pair removes the band and leaves the state in view alone.
  if (existing >= 0) {
    other.bands[existing] = Band{};
    apply(target, other);
    return;
  }
  int free = -1;
  for (int b = 0; b < kBandCount && free < 0; ++b)
    if (!other.bands[b].used) free = b;
  // Without a free band nothing is applied, so a reverse band stays as well.
  if (free < 0) return;
  const double low = std::max(double(entry.lowHz), 1e-3), high = double(entry.highHz);
  Band band;
  band.used = band.active = band.dynamic = band.unmask = true;
  band.type = kBell;
  band.sourceSlot = view;
  band.frequencyHz = float(std::clamp(std::sqrt(low * high), 20.0, 20000.0));
  const double w = std::max(std::log2(std::max(1.26 * low, high) / low), 0.05);
  // Q from the width w in octaves. 100 to 400 Hz gives a centre of 200 Hz and w = 2, hence 0.667,
  // raised to 0.7.
  band.q = float(std::clamp(1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * w)), 0.7, 4.0));
  band.gainDb = 0.0f;
  band.rangeDb = DefaultRangeDb(band.frequencyHz);
  other.bands[free] = band;

  State own = viewState;
  const int reverse = own.BandForSource(target);
  if (reverse >= 0) {
    own.bands[reverse] = Band{};
    apply(view, own);
  }
  apply(target, other);
}

float InterpolateBandCurve(const float levels[28], float frequencyHz)
{
  // Band 15 lies at 1 kHz with three bands per octave, so 2 kHz gives x = 18.
  const double x = 3.0 * std::log2(std::max(double(frequencyHz), 1e-6) / 1000.0) + 15.0;
  const double kf = std::floor(x);
  const double t = x - kf;
  const int k = int(std::clamp(kf, -1000.0, 1000.0));
  // Beyond the ends the curve keeps falling, 6 per band below band 0 and 8 per band above band 27.
  auto point = [&](int j) {
    if (j < 0) return double(levels[0]) - 6.0 * (-j);
    if (j > 27) return double(levels[27]) - 8.0 * (j - 27);
    return double(levels[j]);
  };
  const double p0 = point(k - 1), p1 = point(k), p2 = point(k + 1), p3 = point(k + 2);
  // Catmull-Rom cubic: at t = 0 it returns p1, so the curve passes through the band levels.
  return float(p1 + 0.5 * t * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0))));
}

}  // namespace levora
