/*
 * Collects delay evidence for each ordered pair of tracks and condenses it on request. Init sizes
 * all buffers and must run first. Update then takes one window per hop: it finds onsets, writes
 * the rings for all tracks, and only then matches those pending onsets whose surroundings have
 * fully arrived. MatchOnset correlates one onset with the other tracks and leaves the curves in
 * searchSpectrum, from which AddMatch appends events. The scratch buffers are members, so matches
 * cannot run in parallel on one object. TransientDelay only reads the event lists.
 */
#include "TransientMatcher.h"

#include <algorithm>
#include <cmath>

namespace zendrel {

namespace {
int NextPowerOfTwo(int n)
{
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

void TransientMatcher::Init(int n, double fs, int block, int hopSize)
{
  trackCount = std::max(n, 0);
  sampleRate = std::isfinite(fs) && fs > 0.0 ? fs : 48000.0;
  blockSize = std::max(block, 1);
  hop = std::clamp(hopSize, 1, blockSize);
  // At 48 kHz this gives 240 samples before the onset, a segment of 2160, lags up to 960, an edge
  // guard of 48 and a search length of 2160 + 1920 = 4080.
  preSamples = int(std::lround(0.005 * sampleRate));
  segmentLength = preSamples + int(std::lround(0.04 * sampleRate));
  maxLag = int(std::lround(0.02 * sampleRate));
  edgeGuard = int(std::lround(0.001 * sampleRate));
  searchLength = segmentLength + 2 * maxLag;
  // The transform covers the whole search segment, so the lags read later, 0 to 2 * maxLag, do not
  // wrap round: 4080 samples need 4096.
  fftSize = NextPowerOfTwo(searchLength);
  // The size must be a power of two because positions are mapped into the ring with a bit mask.
  // With blocks of 8192, 2 * (4080 + 8192) = 24544 becomes 32768.
  ringSize = std::max(NextPowerOfTwo(2 * (searchLength + blockSize)), 2);
  fft.Init(fftSize);
  tracks.assign(size_t(trackCount), TrackOnsetState{});
  for (TrackOnsetState& t : tracks) t.ring.assign(size_t(ringSize), 0.0f);
  events.assign(size_t(trackCount) * size_t(trackCount), {});
  refSpectrum.assign(size_t(fftSize), {});
  searchSpectrum.assign(size_t(fftSize), {});
  refSegment.assign(size_t(segmentLength), 0.0f);
  searchSegment.assign(size_t(searchLength), 0.0f);
  searchSegmentB.assign(size_t(searchLength), 0.0f);
  energy.assign(size_t(searchLength) + 1, 0.0);
  curve.assign(size_t(2 * maxLag + 1), 0.0);
  nextPosition = 0;
  resetPending = true;
}

// Forgets onsets and the covered time span after a jump in position. Filter state, envelopes and
// the events collected so far stay.
void TransientMatcher::ResetTracks()
{
  for (TrackOnsetState& t : tracks) {
    t.pending.clear();
    t.recent.clear();
    t.active = false;
    t.lastEnd = -1;
  }
}

void TransientMatcher::Update(const std::vector<const float*>& windows, int64_t position)
{
  if (trackCount == 0) return;
  // A negative position means the caller does not know it, so the window is taken to follow the
  // last one. A known position that differs from the expected one is a jump and starts a new run.
  if (position < 0) {
    position = nextPosition;
  } else {
    if (!resetPending && position != nextPosition) {
      ResetTracks();
      resetPending = true;
    }
    nextPosition = position;
  }
  // Consecutive windows overlap, so only the last hop samples are new; with 8192 and 4096 reading
  // starts at 4096. Feeding the overlap again would run the envelopes over it twice.
  const int start = resetPending ? 0 : blockSize - hop;

  for (int j = 0; j < trackCount; ++j) {
    TrackOnsetState& t = tracks[size_t(j)];
    const float* w = size_t(j) < windows.size() ? windows[size_t(j)] : nullptr;
    if (!w) {
      t.pending.clear();
      t.recent.clear();
      t.lastEnd = -1;
      t.active = false;
      continue;
    }
    // A track that was inactive has none of this window in its ring yet and is read from the
    // start.
    const int s = t.active ? start : 0;
    DetectOnsets(j, w, position, s);
    for (int k = s; k < blockSize; ++k) t.ring[size_t((position + k) & (ringSize - 1))] = w[k];
    // Start of the unbroken run. Matching refuses segments that begin earlier, because the ring
    // holds older or no audio there.
    if (!t.active) t.firstPosition = position;
    t.lastEnd = position + blockSize;
    t.active = true;
  }

  const int64_t bleedWindow = int64_t(0.01 * sampleRate);
  for (int k = 0; k < trackCount; ++k) {
    TrackOnsetState& t = tracks[size_t(k)];
    if (!t.active) continue;
    std::vector<OnsetRecord> keep;
    for (size_t p = 0; p < t.pending.size(); ++p) {
      const OnsetRecord onset = t.pending[p];
      // First sample of the search segment. At 48 kHz an onset at 100000 gives 98800, and the
      // segment ends before 102880.
      const int64_t d = onset.position - preSamples - maxLag;
      if (d < t.firstPosition || d < t.lastEnd + blockSize - ringSize) continue;
      // The end of the segment has not arrived yet, so the onset waits for a later hop.
      if (d + searchLength > t.lastEnd) {
        keep.push_back(onset);
        continue;
      }
      bool bleed = false;
      // An onset counts as bleed when another enabled track has one within 10 ms that is clearly
      // stronger relative to its own peak. At 0.2 of its peak against 0.3 there, 1.25 * 0.2 = 0.25
      // is below 0.3 and the onset is dropped. Tracks of the same positive drumPart do not
      // suppress each other.
      if (t.matchEnabled && t.peakEnv > 0.0) {
        for (int m = 0; m < trackCount && !bleed; ++m) {
          const TrackOnsetState& o = tracks[size_t(m)];
          if (m == k || !o.matchEnabled || !(o.peakEnv > 0.0)) continue;
          if (t.drumPart > 0 && o.drumPart == t.drumPart) continue;
          for (const OnsetRecord& r : o.recent)
            if (std::llabs(onset.position - r.position) <= bleedWindow &&
                1.25 * onset.strength / t.peakEnv < r.strength / o.peakEnv) {
              bleed = true;
              break;
            }
        }
      }
      if (!bleed) MatchOnset(k, d, onset.strength);
    }
    t.pending.swap(keep);
  }

  for (TrackOnsetState& t : tracks) {
    // Recent onsets outlive their matching because the bleed test of other tracks still compares
    // against them.
    const int64_t oldest = position - searchLength - blockSize;
    std::erase_if(t.recent, [&](const OnsetRecord& r) { return r.position < oldest; });
  }
  nextPosition += hop;
  resetPending = false;
}

void TransientMatcher::DetectOnsets(int track, const float* samples, int64_t position, int start)
{
  TrackOnsetState& t = tracks[size_t(track)];
  const double R = std::exp(-251.3274122871832 / sampleRate);
  const double af = std::exp(-1.0 / (0.001 * sampleRate));
  const double as = std::exp(-1.0 / (0.05 * sampleRate));
  const int64_t spacing = int64_t(0.06 * sampleRate);
  const int64_t hold = int64_t(0.01 * sampleRate);
  for (int i = start; i < blockSize; ++i) {
    const double x = samples[i];
    const int64_t A = position + i;
    // One-pole high-pass: a constant input decays to zero, so an offset does not hold the
    // envelopes up.
    const double y = R * (x - t.prevIn + t.hpOut);
    t.prevIn = x;
    t.hpOut = y;
    t.fastEnv = af * t.fastEnv + (1.0 - af) * std::fabs(y);
    t.slowEnv = (1.0 - as) * std::fabs(y) + as * t.slowEnv;
    t.peakEnv = std::max(t.peakEnv, t.fastEnv);
    // Pending and recent hold separate copies of the onset, so both must follow the rising
    // envelope.
    if (A <= t.holdUntil) {
      if (!t.pending.empty()) t.pending.back().strength = std::max(t.pending.back().strength, float(t.fastEnv));
      if (!t.recent.empty()) t.recent.back().strength = std::max(t.recent.back().strength, float(t.fastEnv));
    }
    // The attack must stand out from the last 50 ms or so, reach a tenth of the track's peak and
    // exceed an absolute floor.
    const bool cond = t.fastEnv > 3.0 * t.slowEnv && t.fastEnv > 0.1 * t.peakEnv && t.fastEnv > 0.0001;
    if (cond && !t.above && A - t.lastOnset > spacing) {
      t.pending.push_back({A, float(t.fastEnv)});
      t.recent.push_back({A, float(t.fastEnv)});
      t.lastOnset = A;
      t.holdUntil = A + hold;
    }
    // Updated for every sample, so one long attack yields one onset, at the moment the condition
    // turns true.
    t.above = cond;
  }
}

// The caller must make sure the range is still in the ring; a position that is too old silently
// returns newer samples.
void TransientMatcher::CopyFromRing(int track, int64_t position, int count, float* destination) const
{
  const std::vector<float>& ring = tracks[size_t(track)].ring;
  for (int i = 0; i < count; ++i) destination[i] = ring[size_t((position + i) & (ringSize - 1))];
}

void TransientMatcher::MatchOnset(int k, int64_t d, float f)
{
  const TrackOnsetState& t = tracks[size_t(k)];
  const double rel = t.peakEnv > 0.0 ? std::min(f / t.peakEnv, 1.0) : 0.0;

  // The reference starts maxLag after the search segment, so index maxLag of the correlation means
  // no delay.
  CopyFromRing(k, d + maxLag, segmentLength, refSegment.data());
  double e2 = 0.0;
  for (float v : refSegment) e2 += double(v) * v;
  // A nearly silent reference has no usable shape, and its norm is a divisor in AddMatch.
  if (e2 < 1e-12) return;
  const double e = std::sqrt(e2);
  std::fill(refSpectrum.begin(), refSpectrum.end(), std::complex<float>{});
  for (int i = 0; i < segmentLength; ++i) refSpectrum[size_t(i)] = refSegment[size_t(i)];
  fft.Transform(refSpectrum.data(), false);

  targets.clear();
  for (int k2 = 0; k2 < trackCount; ++k2) {
    if (k2 == k) continue;
    const TrackOnsetState& o = tracks[size_t(k2)];
    if (!o.active || d < o.firstPosition || d + searchLength > o.lastEnd || d < o.lastEnd - ringSize) continue;
    if (int(Events(k, k2).size()) >= kMaxEventsPerPair) continue;
    targets.push_back(k2);
  }

  // Two search segments share one transform: the first as the real part, the second as the imaginary part. The
  // segments and the reference are real, so the correlation of the first comes out as the real part and that of
  // the second as the imaginary part.
  for (size_t i = 0; i < targets.size(); i += 2) {
    const bool two = i + 1 < targets.size();
    CopyFromRing(targets[i], d, searchLength, searchSegment.data());
    if (two) CopyFromRing(targets[i + 1], d, searchLength, searchSegmentB.data());
    std::fill(searchSpectrum.begin() + searchLength, searchSpectrum.end(), std::complex<float>{});
    for (int h = 0; h < searchLength; ++h)
      searchSpectrum[size_t(h)] = {searchSegment[size_t(h)], two ? searchSegmentB[size_t(h)] : 0.0f};
    fft.Transform(searchSpectrum.data(), false);
    // Multiplying by the conjugate correlates instead of convolving. The scale of the inverse
    // transform is removed in AddMatch by dividing by fftSize.
    for (int h = 0; h < fftSize; ++h) searchSpectrum[size_t(h)] *= std::conj(refSpectrum[size_t(h)]);
    fft.Transform(searchSpectrum.data(), true);
    AddMatch(k, targets[i], searchSegment.data(), false, e, rel);
    if (two) AddMatch(k, targets[i + 1], searchSegmentB.data(), true, e, rel);
  }
}

void TransientMatcher::AddMatch(int k, int k2, const float* segment, bool imaginaryPart, double e, double rel)
{
  // Running sum of squares: the energy under the reference at lag h is the difference of two
  // entries, with no inner loop.
  energy[0] = 0.0;
  for (int h = 0; h < searchLength; ++h) energy[size_t(h) + 1] = energy[size_t(h)] + double(segment[h]) * segment[h];
  const int lags = 2 * maxLag;
  int best = 0;
  double bestAbs = -1.0;
  for (int h = 0; h <= lags; ++h) {
    const std::complex<float> v = searchSpectrum[size_t(h)];
    const double c = double(imaginaryPart ? v.imag() : v.real()) / fftSize;
    const double en = std::max(energy[size_t(h + segmentLength)] - energy[size_t(h)], 0.0);
    const double root = std::sqrt(en);
    curve[size_t(h)] = root > 1e-9 ? c / (root * e) : 0.0;
    // The magnitude decides, so a track with inverted polarity matches as well; the sign goes into
    // the event.
    if (std::fabs(curve[size_t(h)]) > bestAbs) {
      bestAbs = std::fabs(curve[size_t(h)]);
      best = h;
    }
  }
  const double g = curve[size_t(best)];
  // A maximum near either end may belong to a peak outside the range. The guard also makes sure
  // that both neighbours read below exist.
  if (!(best > edgeGuard && best < lags - edgeGuard && std::fabs(g) >= 0.05)) return;
  double delta = 0.0;
  const double ym = std::fabs(curve[size_t(best - 1)]), y0 = std::fabs(g), yp = std::fabs(curve[size_t(best + 1)]);
  // Parabola through three points: 0.6, 0.9, 0.8 give den = -0.4 and a shift of 0.25 samples
  // towards the larger neighbour.
  const double den = ym - 2.0 * y0 + yp;
  if (den != 0.0) delta = std::clamp(0.5 * (ym - yp) / den, -0.5, 0.5);
  // At 48 kHz, index 1000 with that shift becomes 40.25 samples late. The weight favours clear
  // matches of strong onsets: 0.8 correlation at half the peak gives 0.64 * 0.25 = 0.16.
  Events(k, k2).push_back({float(best - maxLag + delta), g < 0.0 ? -1.0f : 1.0f, float(std::min(std::fabs(g), 1.0)),
                           float(g * g * rel * rel)});
}

TransientEstimate TransientMatcher::TransientDelay(int a, int b, double maxLagMs) const
{
  TransientEstimate r;
  if (a < 0 || b < 0 || a >= trackCount || b >= trackCount || a == b) return r;
  const std::vector<MatchEvent>& list = Events(a, b);
  if (list.size() < 8) return r;

  const double fs = sampleRate;
  const double range = std::min(maxLagMs * 0.001 * fs, double(maxLag - 1));
  // Written as a negation so that a NaN limit is turned away too.
  if (!(range > 0.0)) return r;
  const double w = 2.0 * fs / 48000.0;
  const double sigma = 6.0 * fs / 48000.0;
  const int bins = 1 + int(std::trunc(2.0 * range / w));
  std::vector<double> hist(size_t(bins), 0.0);
  for (const MatchEvent& ev : list) {
    // Each event is shared between its two nearest bins. With range 480 and bins of 2 samples, lag
    // 3 gives x = 241.5, half each to bins 241 and 242.
    const double x = (ev.lag + range) / w;
    if (!std::isfinite(x)) continue;
    const double fl = std::floor(x);
    if (fl < -1.0 || fl > bins) continue;
    const int i = int(fl);
    const double t = x - fl;
    if (i >= 0 && i < bins) hist[size_t(i)] += ev.weight * (1.0 - t);
    if (i + 1 >= 0 && i + 1 < bins) hist[size_t(i + 1)] += ev.weight * t;
  }

  const int half = int(std::ceil(3.0 * sigma / w));
  std::vector<double> kernel(size_t(2 * half + 1));
  for (int k = -half; k <= half; ++k) {
    const double z = k * w / sigma;
    kernel[size_t(k + half)] = std::exp(-0.5 * z * z);
  }
  int modeBin = -1;
  double bestSum = 0.0;
  for (int i = 0; i < bins; ++i) {
    double s = 0.0;
    for (int k = -half; k <= half; ++k)
      if (i + k >= 0 && i + k < bins) s += kernel[size_t(k + half)] * hist[size_t(i + k)];
    if (modeBin < 0 || s > bestSum) {
      bestSum = s;
      modeBin = i;
    }
  }
  const double mode = modeBin * w - range;
  // A mode close to the end of the range is not trusted, since the true one may lie beyond it.
  if (std::fabs(mode) > range - edgeGuard) return r;

  double all = 0.0, W = 0.0, L = 0.0, S = 0.0, C = 0.0;
  int used = 0;
  for (const MatchEvent& ev : list) {
    all += ev.weight;
    // The mean over events near the mode gives a finer delay than the bin width and leaves stray
    // matches out; those only lower the fraction.
    if (std::fabs(ev.lag - mode) <= 2.0 * sigma) {
      ++used;
      W += ev.weight;
      L += double(ev.lag) * ev.weight;
      S += double(ev.sign) * ev.weight;
      C += double(ev.weight) * ev.correlation;
    }
  }
  if (used < 4 || W <= 0.0 || all <= 0.0) return r;
  r.valid = true;
  r.delaySamples = float(L / W);
  // Polarity is a weighted vote, so a few strong events can outweigh many weak ones.
  r.inverted = S < 0.0;
  r.meanCorrelation = float(C / W);
  r.fraction = float(W / all);
  r.used = used;
  return r;
}

}  // namespace zendrel
