/*
 * Works out how late, and with which polarity, the selected tracks hear the same sound, and turns
 * that into an advance, a polarity and a few all-pass bands per track. SolvePhase walks a limited
 * number of windows over the shared timeline and feeds them to one PairAnalysis per pair, and to
 * GroupPairSet for pairs of the same drum. The verdicts become scored edges, the best of which
 * link tracks into trees, and walking a tree sums its delays into arrival times. GroupPairSet
 * needs Init first, then Accumulate per window, and Match only after the last window.
 */
#include "PhaseSolver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>

#include "shared/BandFit.h"
#include "shared/BlockAnalysis.h"
#include "shared/PairAnalysis.h"

namespace brakkor {

namespace {
constexpr int kBlock = kelvara::kAnalysisBlockSize;
constexpr int kHop = kelvara::kAnalysisHop;
constexpr double kMaxLagMs = 20.0;
}  // namespace

// ---- Drum-group pairs ----------------------------------------------------------------------------------------------

void GroupPairSet::Init(const std::vector<PhaseJob>& jobs, const std::vector<int>& selected, double fs)
{
  sampleRate = fs;
  pairs.clear();
  inPair.assign(selected.size(), false);
  for (size_t a = 0; a < selected.size(); ++a)
    for (size_t b = a + 1; b < selected.size(); ++b) {
      const int32_t ga = jobs[size_t(selected[a])].drumGroup, gb = jobs[size_t(selected[b])].drumGroup;
      if (ga <= 0 || ga != gb) continue;
      // The loops make a < b in each stored pair, and FindPair matches that order only, so callers
      // must ask with the lower index first.
      pairs.push_back({int(a), int(b), std::vector<std::complex<double>>(kelvara::kAnalysisBinCount), 0});
      inPair[a] = inPair[b] = true;
    }
  // Without pairs the transform and buffers stay unprepared; Accumulate returns on the same test
  // before touching them.
  if (pairs.empty()) return;
  fft.Init(kBlock);
  window.resize(kBlock);
  for (int i = 0; i < kBlock; ++i) window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / kBlock));
  spectra.assign(selected.size(), std::vector<std::complex<float>>(kBlock));
  scratch.resize(kBlock);
}

void GroupPairSet::Accumulate(const std::vector<const float*>& windows)
{
  if (pairs.empty()) return;
  for (size_t t = 0; t < spectra.size(); ++t) {
    // An absent track keeps its spectrum from an earlier window, so the pair loop below tests both
    // windows again before using it.
    if (!inPair[t] || !windows[t]) continue;
    for (int i = 0; i < kBlock; ++i) spectra[t][size_t(i)] = {windows[t][i] * window[size_t(i)], 0.0f};
    fft.Transform(spectra[t].data(), false);
  }
  // Only bins from 30 Hz to 8 kHz, or to 0.45 of a low sample rate, are summed; the others stay
  // zero in the correlation. At 48 kHz and 8192 samples that is bins 5 to 1365.
  const long kLo = std::clamp(std::lround(30.0 * kBlock / sampleRate), 1L, 4096L);
  const long kHi = std::clamp(std::lround(std::min(0.45 * sampleRate, 8000.0) * kBlock / sampleRate), 1L, 4096L);
  for (Pair& p : pairs) {
    if (!windows[size_t(p.a)] || !windows[size_t(p.b)]) continue;
    const std::vector<std::complex<float>>& xa = spectra[size_t(p.a)];
    const std::vector<std::complex<float>>& xb = spectra[size_t(p.b)];
    for (long k = kLo; k <= kHi; ++k) {
      const std::complex<double> a(xa[size_t(k)]), b(xb[size_t(k)]);
      // With a conjugated, a sound that reaches b later than a puts the correlation peak at a
      // positive lag.
      p.cross[size_t(k)] += std::conj(a) * b;
    }
    ++p.windows;
  }
}

const GroupPairSet::Pair* GroupPairSet::FindPair(int a, int b) const
{
  for (const Pair& p : pairs)
    if (p.a == a && p.b == b) return &p;
  return nullptr;
}

void GroupPairSet::Match(int a, int b, double maxLagMs, kelvara::PhaseResult& r) const
{
  const Pair* p = FindPair(a, b);
  if (!p || p->windows < 8) {
    r.valid = false;
    return;
  }
  // Scaled to the largest bin so that the single-precision transform neither overflows nor loses the small bins.
  double peak = 0.0;
  for (const auto& c : p->cross) peak = std::max(peak, std::abs(c));
  const double scale = peak > 0.0 && std::isfinite(peak) ? 1.0 / peak : 0.0;
  scratch.assign(kBlock, {});
  for (int k = 0; k <= kBlock / 2; ++k) scratch[size_t(k)] = std::complex<float>(p->cross[size_t(k)] * scale);
  // The upper half mirrors the lower as conjugates, which makes the inverse transform real, so
  // reading only the real part loses nothing.
  for (int k = kBlock / 2 + 1; k < kBlock; ++k) scratch[size_t(k)] = std::conj(scratch[size_t(kBlock - k)]);
  fft.Transform(scratch.data(), true);
  // Negative lags sit at the end of the circular result: lag -3 is read from index 8189 of 8192.
  const auto y = [&](long lag) { return double(scratch[size_t(((lag % kBlock) + kBlock) % kBlock)].real()); };

  // The cap at 4094 keeps best - 1 and best + 1 within half a block, where positive and negative
  // lags do not meet. At 48 kHz, 20 ms gives 960.
  const long maxLag = std::min(std::lround(maxLagMs * sampleRate / 1000.0), 4094L);
  long best = -maxLag;
  for (long lag = -maxLag; lag <= maxLag; ++lag)
    if (std::fabs(y(lag)) > std::fabs(y(best))) best = lag;
  // The search took the largest magnitude, so a negative peak means opposite polarity. Multiplying
  // by sigma turns it upright for the parabola through three points: 0.6, 1.0, 0.8 has curvature
  // -0.6 and moves the peak by 0.17 samples towards the larger neighbour.
  const double sigma = y(best) < 0.0 ? -1.0 : 1.0;
  const double ym = sigma * y(best - 1), y0 = sigma * y(best), yp = sigma * y(best + 1);
  const double curvature = ym - 2.0 * y0 + yp;
  const double offset = std::fabs(curvature) > 1e-12 ? std::clamp(0.5 * (ym - yp) / curvature, -0.5, 0.5) : 0.0;
  r.valid = true;
  r.delaySamples = float(double(best) + offset);
  r.inverted = sigma < 0.0;
  // At least 1, since SolvePhase drops the advance and polarity of tracks whose quality is below
  // 1.
  r.quality = std::max(r.quality, 1);
}

// ---- The solve -----------------------------------------------------------------------------------------------------

namespace {

struct PhaseEdge {
  int a = 0, b = 0;
  kelvara::PhaseResult result;
  double score = 0.0;
};

// Index of the unordered pair (a < b) among n tracks.
size_t PairIndex(int a, int b, int n) { return size_t(a * n - a * (a + 1) / 2 + (b - a - 1)); }

// Finds the representative of i's tree and halves the path on the way, so later lookups get
// shorter.
int Root(std::vector<int>& parent, int i)
{
  while (parent[size_t(i)] != i) {
    parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    i = parent[size_t(i)];
  }
  return i;
}

// The pair's verdict with A = o and B = p, whichever order the pair was accumulated in.
kelvara::PhaseResult Oriented(const std::vector<kelvara::PairAnalysis>& pairs, int o, int p, int n)
{
  kelvara::PhaseResult r;
  pairs[PairIndex(std::min(o, p), std::max(o, p), n)].Evaluate(r, kMaxLagMs);
  if (o > p) {
    r.delaySamples = -r.delaySamples;
    for (float& phase : r.bandPhase) phase = -phase;
    std::swap(r.bandPowerA, r.bandPowerB);
  }
  return r;
}

}  // namespace

std::vector<TrackPhaseSettings> SolvePhase(const std::vector<PhaseJob>& jobs, double fs,
                                           const std::atomic<bool>& cancel, std::atomic<float>& progress)
{
  std::vector<TrackPhaseSettings> results(jobs.size());
  std::vector<int> selected;
  // Takes the first 16 usable tracks in job order. The rest keep their default result, as do
  // triggers and tracks no longer than one block.
  for (size_t j = 0; j < jobs.size() && selected.size() < kMaxPhaseTracks; ++j)
    if (!jobs[j].trigger && jobs[j].length > kBlock && !jobs[j].channels.empty()) selected.push_back(int(j));
  const int n = int(selected.size());
  if (n < 2) return results;

  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (int j : selected) {
    lo = std::min(lo, jobs[size_t(j)].timelinePosition);
    hi = std::max(hi, jobs[size_t(j)].timelinePosition + jobs[size_t(j)].length);
  }
  // Index of the last whole window; the difference is positive because each selected track is
  // longer than a block.
  const int64_t lastHop = (hi - lo - kBlock) / kHop;
  if (lastHop + 1 < 4) return results;
  const int64_t windows = std::min<int64_t>(lastHop + 1, kMaxPhaseWindows);

  std::vector<kelvara::PairAnalysis> pairs(size_t(n * (n - 1) / 2));
  for (auto& p : pairs) p.Reset(fs);
  kelvara::BlockAnalyzer analyzer;
  std::vector<kelvara::SpectrumFrame> frames(static_cast<size_t>(n));
  std::vector<std::vector<float>> mix(static_cast<size_t>(n), std::vector<float>(kBlock));
  std::vector<const float*> present(static_cast<size_t>(n));
  GroupPairSet groupPairs;
  groupPairs.Init(jobs, selected, fs);

  for (int64_t j = 0; j < windows; ++j) {
    // The empty list tells a cancelled run from one that found nothing, which still returns one
    // result per job.
    if (cancel.load(std::memory_order_relaxed)) return {};
    int64_t hop = j;
    // Windows come in runs of eight neighbouring hops, with the runs spread over the timeline.
    // With lastHop 20000 and 1600 windows there are 200 runs, 100 hops apart, the last ending at
    // hop 19907. When all hops fit, the stride is 8 and hop equals j.
    if (windows >= 9) {
      const int64_t gaps = std::max<int64_t>(1, (windows + 7) / 8 - 1);
      const int64_t stride = std::max<int64_t>(8, (lastHop - 7) / gaps);
      hop = (j / 8) * stride + j % 8;
    }
    const int64_t start = lo + std::min(hop, lastHop) * kHop;
    int count = 0;
    for (int t = 0; t < n; ++t) {
      const PhaseJob& job = jobs[size_t(selected[size_t(t)])];
      const int64_t d = start - job.timelinePosition;
      present[size_t(t)] = nullptr;
      // A track must cover the whole window; one that starts or ends inside it counts as absent.
      if (d < 0 || d + kBlock > job.length) continue;
      float* out = mix[size_t(t)].data();
      std::fill(out, out + kBlock, 0.0f);
      for (const float* channel : job.channels)
        for (int i = 0; i < kBlock; ++i) out[i] += channel[d + i];
      present[size_t(t)] = out;
      ++count;
    }
    if (count >= 2) {
      for (int t = 0; t < n; ++t) analyzer.Analyze(present[size_t(t)], frames[size_t(t)]);
      for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) pairs[PairIndex(a, b, n)].Accumulate(frames[size_t(a)], frames[size_t(b)]);
      groupPairs.Accumulate(present);
    }
    progress.store(0.95f * float(j + 1) / float(windows), std::memory_order_relaxed);
  }

  std::vector<PhaseEdge> edges;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      PhaseEdge e{a, b, {}, 0.0};
      pairs[PairIndex(a, b, n)].Evaluate(e.result, kMaxLagMs);
      // A reference, so the checks below see what Match writes into e.result. Match replaces delay
      // and polarity but leaves the peak ratio and coherence of the pair analysis.
      const kelvara::PhaseResult& r = e.result;
      if (groupPairs.HasPair(a, b)) {
        groupPairs.Match(a, b, kMaxLagMs, e.result);
        if (!r.valid) continue;
        // The added 1000 sorts pairs of one drum ahead of the others, whose peak ratio is capped
        // at 10; they also skip the thresholds of the other branch.
        e.score = std::min(double(r.peakRatio), 10.0) * r.coherence + 1000.0;
      } else {
        if (!r.valid || r.peakRatio < 1.4f || r.coherence < 0.15f || r.seconds < 3.0f) continue;
        e.score = std::min(double(r.peakRatio), 10.0) * r.coherence;
      }
      edges.push_back(e);
    }
  // Stable, so equal scores keep their pair order and the same input links the same way.
  std::stable_sort(edges.begin(), edges.end(), [](const PhaseEdge& x, const PhaseEdge& y) { return x.score > y.score; });

  std::vector<int> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<std::vector<const PhaseEdge*>> links(static_cast<size_t>(n));
  for (const PhaseEdge& e : edges) {
    const int ra = Root(parent, e.a), rb = Root(parent, e.b);
    // Both tracks are already linked through better edges; another edge would close a loop and
    // could contradict their summed delays.
    if (ra == rb) continue;
    parent[size_t(ra)] = rb;
    // Links point into edges, which must not be sorted or grown from here on.
    links[size_t(e.a)].push_back(&e);
    links[size_t(e.b)].push_back(&e);
  }

  std::vector<double> arrival(static_cast<size_t>(n), 0.0), sign(static_cast<size_t>(n), 1.0), coherence(static_cast<size_t>(n), 0.0);
  std::vector<int> light(static_cast<size_t>(n), 2), set(static_cast<size_t>(n), -1);
  std::vector<std::vector<int>> sets;
  for (int k = 0; k < n; ++k) {
    if (links[size_t(k)].empty() || set[size_t(k)] >= 0) continue;
    const int id = int(sets.size());
    std::vector<int>& members = sets.emplace_back();
    std::vector<int> stack{k};
    set[size_t(k)] = id;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      members.push_back(p);
      for (const PhaseEdge* l : links[size_t(p)]) {
        const int q = l->a == p ? l->b : l->a;
        if (set[size_t(q)] >= 0) continue;
        set[size_t(q)] = id;
        // The delay is that of b against a, so it is subtracted when walking from b to a. If track
        // 0 to track 2 is 12 samples and track 1 to track 2 is 5, starting at track 0 gives
        // arrivals of 12 for track 2 and 7 for track 1.
        arrival[size_t(q)] = l->a == p ? arrival[size_t(p)] + l->result.delaySamples
                                       : arrival[size_t(p)] - l->result.delaySamples;
        sign[size_t(q)] = l->result.inverted ? -sign[size_t(p)] : sign[size_t(p)];
        coherence[size_t(q)] = l->result.coherence;
        light[size_t(q)] = l->result.quality;
        // The track the walk began at was reached by no link, so it takes coherence and quality
        // from the first one followed.
        if (coherence[size_t(p)] == 0.0) {
          coherence[size_t(p)] = l->result.coherence;
          light[size_t(p)] = l->result.quality;
        }
        stack.push_back(q);
      }
    }
    std::sort(members.begin(), members.end());
  }

  for (size_t id = 0; id < sets.size(); ++id) {
    const std::vector<int>& members = sets[id];
    // The earliest arrival is the reference, so no advance is negative; on a tie the lowest index
    // wins, as members are sorted.
    int o = members.front();
    for (int k : members)
      if (arrival[size_t(k)] < arrival[size_t(o)]) o = k;
    for (int k : members) {
      TrackPhaseSettings& s = results[size_t(selected[size_t(k)])];
      s.status = k == o ? 2 : 3;
      s.group = int32_t(id);
      s.advanceSamples = float(std::max(0.0, arrival[size_t(k)] - arrival[size_t(o)]));
      s.invertPolarity = sign[size_t(k)] != sign[size_t(o)];
      s.light = light[size_t(k)];
      s.coherence = float(coherence[size_t(k)]);
      // The link is too weak to act on; the track stays in its set with its status but is not
      // moved or inverted.
      if (s.light < 1) {
        s.advanceSamples = 0.0f;
        s.invertPolarity = false;
      }
    }

    double gainSum = 0.0;
    int fits = 0;
    TrackPhaseSettings& reference = results[size_t(selected[size_t(o)])];
    for (int p : members) {
      if (p == o) continue;
      const kelvara::PhaseResult r = Oriented(pairs, o, p, n);
      const bool flipped = sign[size_t(o)] != sign[size_t(p)];
      // Bands are fitted only where the direct comparison with the reference agrees with the tree
      // to half a sample and in polarity; otherwise the residual phase belongs to another
      // alignment.
      if (!r.valid || r.quality < 1 || std::fabs(r.delaySamples - (arrival[size_t(p)] - arrival[size_t(o)])) > 0.5 ||
          r.inverted != flipped)
        continue;
      const kelvara::BandFit fit = kelvara::AllPassFit::FitBands(r, fs, members.size() == 2);
      TrackPhaseSettings& track = results[size_t(selected[size_t(p)])];
      for (const kelvara::FittedBand& band : fit.bands) {
        // Bands for the other side go to the reference, which gathers them from all its partners
        // until its four places are full.
        TrackPhaseSettings& owner = band.side == 0 ? track : reference;
        if (owner.bandCount < 4) owner.bands[owner.bandCount++] = {band.frequency, band.q, 0.0f};
      }
      track.spectralGainDb = fit.gainDb;
      gainSum += fit.gainDb;
      ++fits;
    }
    // Decided for the set as a whole by the mean gain: fits of 0.5 and 0.2 dB average 0.35 and
    // switch the bands on.
    const bool useBands = fits > 0 && gainSum / fits >= 0.3;
    for (int k : members) {
      TrackPhaseSettings& s = results[size_t(selected[size_t(k)])];
      if (s.light < 1) s.bandCount = 0;
      s.spectral = useBands && s.bandCount > 0;
    }
  }

  // Status 1 marks a track that was measured but linked to none; 2 is a set's reference and 3 its
  // other members.
  for (int k = 0; k < n; ++k)
    if (set[size_t(k)] < 0) results[size_t(selected[size_t(k)])].status = 1;
  progress.store(1.0f, std::memory_order_relaxed);
  return results;
}

}  // namespace brakkor
