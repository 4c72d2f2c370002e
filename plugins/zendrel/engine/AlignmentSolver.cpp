/*
 * Turns delay measurements between pairs of tracks into a delay, a polarity and optional all-pass
 * bands for each track. Run measures the pairs, ranks the reliable ones and joins the tracks into
 * trees, one tree per group, whose edges give provisional delays. Each group then gets a
 * reference, its members are measured again from there where possible, and the results become
 * settings that line the group up with its latest track. The edges point into the sorted list of
 * records, so that list must not change once the trees are built.
 */
#include "AlignmentSolver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "shared/BandFit.h"

namespace zendrel {

// Gives the result as if A and B had been exchanged: a delay of 12 becomes -12, the band phases
// change sign and the two powers swap places. Polarity, coherence and quality do not depend on the
// order and are copied as they are.
kelvara::PhaseResult MirrorPhaseResult(const kelvara::PhaseResult& r)
{
  kelvara::PhaseResult m = r;
  m.delaySamples = -r.delaySamples;
  for (float& p : m.bandPhase) p = -p;
  m.bandPowerA = r.bandPowerB;
  m.bandPowerB = r.bandPowerA;
  return m;
}

namespace {

// One direction of a tree link. The record keeps its own A and B order, so whoever follows the
// link has to check which end it starts from.
struct Edge {
  int other;
  const PairRecord* record;
};

class Solver {
public:
  Solver(const SessionAnalysis& a, const SolverSettings& s, const SolverTrackInfo& info)
  : analysis(a), settings(s), n(a.trackCount), fs(a.sampleRate)
  {
    // A list shorter than the track count is ignored as a whole: its flag stays false and zeros
    // stand in, so indexing by track remains valid.
    hasRoles = int(info.micRole.size()) >= n;
    hasPairs = int(info.pairOfTrack.size()) >= n;
    hasParts = int(info.drumPart.size()) >= n;
    roles = hasRoles ? info.micRole : std::vector<int32_t>(size_t(n), 0);
    pairOf = hasPairs ? info.pairOfTrack : std::vector<int32_t>(size_t(n), 0);
    parts = hasParts ? info.drumPart : std::vector<int32_t>(size_t(n), 0);
    forced = info.forcedReference;
    direct.resize(size_t(n) * size_t(n));
  }

  std::vector<TrackAlignment> Run();

private:
  // Decides which pairs may join tracks into a group. A transient estimate gets no exemption from
  // the limits here.
  bool Reliable(const kelvara::PhaseResult& r) const
  {
    return r.valid && r.peakRatio >= settings.minPeakRatio && r.coherence >= settings.minCoherence &&
           r.seconds >= settings.minSeconds;
  }
  // Looser than Reliable: a valid transient estimate passes without the limits. It is used once a
  // group exists and a member is measured from a chosen track.
  bool Usable(const kelvara::PhaseResult& r) const
  {
    return r.valid && (r.transientEstimate || (r.peakRatio >= settings.minPeakRatio &&
                                               r.coherence >= settings.minCoherence &&
                                               r.seconds >= settings.minSeconds));
  }
  // Pair (a, b) with A = a, transients allowed; measured once per solve.
  const kelvara::PhaseResult& Direct(int a, int b)
  {
    // Each order of a pair has its own slot. The measurement runs with the lower index first and
    // is mirrored when a is the higher one. The returned reference stays valid because the table
    // is sized once in the constructor. a and b must differ.
    auto& slot = direct[size_t(a * n + b)];
    if (!slot) {
      const int l = std::min(a, b), m = std::max(a, b);
      const kelvara::PhaseResult r = analysis.EvaluatePair(l, m, settings.maxLagMs, roles, true);
      slot = a < b ? r : MirrorPhaseResult(r);
    }
    return *slot;
  }
  double ReferenceScore(int c, const std::vector<int>& members);

  const SessionAnalysis& analysis;
  const SolverSettings& settings;
  const int n;
  const double fs;
  bool hasRoles = false, hasPairs = false, hasParts = false;
  std::vector<int32_t> roles, pairOf, parts;
  int forced = -1;
  std::vector<std::optional<kelvara::PhaseResult>> direct;
  std::vector<PairRecord> records;
};

// Rates how well c can serve as reference: the coherence of its measurements to the other members,
// then a bonus or penalty for how well these agree with the pair records.
double Solver::ReferenceScore(int c, const std::vector<int>& members)
{
  double score = 0.0;
  std::map<int, kelvara::PhaseResult> counted;
  for (int b : members) {
    if (b == c) continue;
    const kelvara::PhaseResult& r = Direct(c, b);
    if (!r.valid) continue;
    if (r.transientEstimate) {
      // A transient estimate counts in proportion to its peak: a ratio of 3 gives half its
      // coherence, and from 5 on it counts in full.
      score += std::min((r.peakRatio - 1.0) * 0.25, 1.0) * r.coherence;
      counted[b] = r;
    } else if (r.peakRatio >= settings.minPeakRatio && r.coherence >= settings.minCoherence) {
      score += r.coherence;
      counted[b] = r;
    }
  }
  for (const PairRecord& rec : records) {
    const int p = rec.trackA, o = rec.trackB;
    if (p == c || o == c || !counted.count(p) || !counted.count(o)) continue;
    const kelvara::PhaseResult& rp = counted[p];
    const kelvara::PhaseResult& ro = counted[o];
    // Two members seen from c must differ by what their own record says, within 12 samples at 48
    // kHz, that is 0.25 ms. With p at 10, o at 30 and a record of 22 the gap is 2, which agrees.
    // The polarities must match in the same way.
    const bool consistent =
        std::fabs((double(ro.delaySamples) - rp.delaySamples) - rec.result.delaySamples) <= fs * 12.0 / 48000.0 &&
        (ro.inverted != rp.inverted) == rec.result.inverted;
    score += (consistent ? 0.5 : -0.5) * rec.score;
  }
  return score;
}

std::vector<TrackAlignment> Solver::Run()
{
  const size_t N = size_t(std::max(n, 0));
  std::vector<TrackAlignment> out(N);
  // A single track has nothing to be aligned with and keeps the default result.
  if (n < 2) return out;

  std::vector<kelvara::PhaseResult> M(N * N);
  for (int l = 0; l < n; ++l)
    for (int m = l + 1; m < n; ++m) {
      // Measured without transient estimates and stored in both directions, so that step h can
      // read any pair with the reference as A.
      const kelvara::PhaseResult r = analysis.EvaluatePair(l, m, settings.maxLagMs, roles, false);
      M[size_t(l * n + m)] = r;
      M[size_t(m * n + l)] = MirrorPhaseResult(r);
      // The ratio is capped at 10, so a very sharp peak cannot hide poor coherence: 40 at 0.5
      // scores 5, less than 10 at 0.9, which scores 9.
      if (Reliable(r)) records.push_back({l, m, r, double(std::min(r.peakRatio, 10.0f)) * r.coherence});
    }
  // Stable, so pairs with equal scores keep their index order and the same input gives the same
  // trees.
  std::stable_sort(records.begin(), records.end(),
                   [](const PairRecord& a, const PairRecord& b) { return a.score > b.score; });

  std::vector<int> parent(N);
  for (int i = 0; i < n; ++i) parent[size_t(i)] = i;
  auto find = [&](int x) {
    while (parent[size_t(x)] != x) {
      // Halves the path on the way up, which keeps later lookups short.
      parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
      x = parent[size_t(x)];
    }
    return x;
  };
  std::vector<std::vector<Edge>> edges(N);
  for (const PairRecord& rec : records) {
    const int ra = find(rec.trackA), rb = find(rec.trackB);
    // Both tracks are already connected by better pairs. Skipping this one keeps the group a tree,
    // with exactly one path between two tracks.
    if (ra == rb) continue;
    parent[size_t(ra)] = rb;
    edges[size_t(rec.trackA)].push_back({rec.trackB, &rec});
    edges[size_t(rec.trackB)].push_back({rec.trackA, &rec});
  }

  std::vector<double> delay(N, 0.0);
  std::vector<int> polarity(N, 1), quality(N, 2), group(N, -1), pairCount(N, 0);
  std::vector<double> scoreSum(N, 0.0);
  // Z's delay and polarity from Y through the pair record.
  auto follow = [](std::vector<double>& d, std::vector<int>& p, int Y, int Z, const PairRecord& rec) {
    d[size_t(Z)] = Y == rec.trackA ? d[size_t(Y)] + rec.result.delaySamples : d[size_t(Y)] - rec.result.delaySamples;
    p[size_t(Z)] = rec.result.inverted ? -p[size_t(Y)] : p[size_t(Y)];
  };

  int groupCount = 0;
  for (int i = 0; i < n; ++i) {
    // A track without a reliable pair stays in group -1 and keeps the default output.
    if (group[size_t(i)] >= 0 || edges[size_t(i)].empty()) continue;
    const int g = groupCount++;
    group[size_t(i)] = g;
    bool firstFromStart = true;
    std::vector<int> stack{i};
    while (!stack.empty()) {
      const int Y = stack.back();
      stack.pop_back();
      for (const Edge& e : edges[size_t(Y)]) {
        if (group[size_t(e.other)] >= 0) continue;
        follow(delay, polarity, Y, e.other, *e.record);
        group[size_t(e.other)] = g;
        quality[size_t(e.other)] = e.record->result.quality;
        // No link leads to the start track, so it takes its quality from the first link that
        // leaves it.
        if (Y == i && firstFromStart) {
          quality[size_t(i)] = e.record->result.quality;
          firstFromStart = false;
        }
        stack.push_back(e.other);
      }
    }
  }

  // Counts the reliable pairs and not only the tree links; the choice of the reference relies on
  // these totals.
  for (const PairRecord& rec : records) {
    if (group[size_t(rec.trackA)] < 0 || group[size_t(rec.trackA)] != group[size_t(rec.trackB)]) continue;
    for (int t : {rec.trackA, rec.trackB}) {
      pairCount[size_t(t)] += 1;
      scoreSum[size_t(t)] += rec.score;
    }
  }

  for (int g = 0; g < groupCount; ++g) {
    std::vector<int> members;
    for (int i = 0; i < n; ++i)
      if (group[size_t(i)] == g) members.push_back(i);

    // a. Reference.
    std::map<int, double> scoreCache;
    // The current best is compared again and again, and each score may cost new measurements, so
    // scores are kept per track.
    auto refScore = [&](int c) {
      auto it = scoreCache.find(c);
      if (it == scoreCache.end()) it = scoreCache.emplace(c, ReferenceScore(c, members)).first;
      return it->second;
    };
    // One pass with a running best: role 2 beats the other roles, and two tracks of role 2 are
    // compared by score. Otherwise the number of reliable pairs decides, then their total score.
    int d = members.front();
    for (int Y : members) {
      if (Y == d) continue;
      const bool yOver = hasRoles && roles[size_t(Y)] == 2, dOver = hasRoles && roles[size_t(d)] == 2;
      if (yOver != dOver) {
        if (yOver) d = Y;
      } else if (yOver && dOver) {
        if (refScore(Y) > refScore(d)) d = Y;
      } else if (pairCount[size_t(Y)] > pairCount[size_t(d)]) {
        d = Y;
      } else if (pairCount[size_t(Y)] == pairCount[size_t(d)]) {
        const double sy = scoreSum[size_t(Y)], sd = scoreSum[size_t(d)];
        // Totals within 5 % count as equal, and the smaller delay wins: with 10 for d and 10.3 for
        // Y, Y takes over only if it is earlier.
        if (sy > 1.05 * sd) d = Y;
        else if (std::fabs(sy - sd) <= 0.05 * sd && delay[size_t(d)] > delay[size_t(Y)]) d = Y;
      }
    }
    // A forced reference counts only in the group that holds it; other groups keep their own
    // choice.
    if (forced >= 0 && forced < n && group[size_t(forced)] == g) d = forced;

    // b. Re-measure from the reference.
    std::vector<double> wd = delay;
    std::vector<int> wp = polarity;
    std::vector<bool> visited(N, false), isDirect(N, false);
    visited[size_t(d)] = true;
    std::vector<int> stack{d};
    while (!stack.empty()) {
      const int Y = stack.back();
      stack.pop_back();
      for (const Edge& e : edges[size_t(Y)]) {
        const int Z = e.other;
        if (visited[size_t(Z)]) continue;
        visited[size_t(Z)] = true;
        stack.push_back(Z);
        // Neighbours of the reference already have a reliable record with it, so no new
        // measurement is needed.
        if (Y == d) {
          follow(wd, wp, Y, Z, *e.record);
          isDirect[size_t(Z)] = true;
          continue;
        }
        // Measuring straight from the reference avoids adding up the errors along the tree. If
        // that fails, the link from Y is used; Y was settled before it was put on the stack, so
        // its value is final.
        const kelvara::PhaseResult& R = Direct(d, Z);
        if (Usable(R)) {
          wd[size_t(Z)] = wd[size_t(d)] + R.delaySamples;
          wp[size_t(Z)] = R.inverted ? -wp[size_t(d)] : wp[size_t(d)];
          quality[size_t(Z)] = R.quality;
          isDirect[size_t(Z)] = true;
        } else {
          follow(wd, wp, Y, Z, *e.record);
        }
      }
    }

    // c. Through the reference's stereo partner.
    if (hasPairs && pairOf[size_t(d)] > 0) {
      // A member that could not be measured from the reference is tried from the reference's
      // stereo partner, provided the partner itself is direct. The quality is the worse of the two
      // steps.
      for (int Y : members) {
        if (Y == d || isDirect[size_t(Y)] || pairOf[size_t(Y)] == pairOf[size_t(d)]) continue;
        for (int a : members) {
          if (a == d || a == Y || !isDirect[size_t(a)] || pairOf[size_t(a)] != pairOf[size_t(d)]) continue;
          const kelvara::PhaseResult& R = Direct(a, Y);
          if (!Usable(R)) continue;
          wd[size_t(Y)] = wd[size_t(a)] + R.delaySamples;
          wp[size_t(Y)] = R.inverted ? -wp[size_t(a)] : wp[size_t(a)];
          quality[size_t(Y)] = std::min(R.quality, quality[size_t(a)]);
          isDirect[size_t(Y)] = true;
          break;
        }
      }
    }

    // d. Through a direct track of the same drum part.
    if (hasParts) {
      for (int p : members) {
        const int f = parts[size_t(p)];
        if (p == d || isDirect[size_t(p)] || f <= 0) continue;
        // The records are sorted by score, so the first match is the strongest. The track is not
        // marked as direct, so it cannot carry others in turn.
        for (const PairRecord& rec : records) {
          const int q = rec.trackA == p ? rec.trackB : rec.trackB == p ? rec.trackA : -1;
          if (q < 0 || !isDirect[size_t(q)] || parts[size_t(q)] != f) continue;
          wd[size_t(p)] = p == rec.trackA ? wd[size_t(q)] - rec.result.delaySamples
                                          : wd[size_t(q)] + rec.result.delaySamples;
          wp[size_t(p)] = rec.result.inverted ? -wp[size_t(q)] : wp[size_t(q)];
          quality[size_t(p)] = std::min(rec.result.quality, quality[size_t(q)]);
          break;
        }
      }
    }

    // e.
    for (int Y : members) {
      delay[size_t(Y)] = wd[size_t(Y)];
      polarity[size_t(Y)] = wp[size_t(Y)];
    }

    // f. Stereo pairs share one correction.
    if (hasPairs) {
      for (int Z : members) {
        const int p = pairOf[size_t(Z)];
        if (p <= 0) continue;
        int choice = -1;
        for (int Y : members) {
          if (pairOf[size_t(Y)] != p) continue;
          // The reference wins within its own pair; otherwise the member with more reliable pairs
          // does, and the first one on a tie. The choice does not look at the delays, so both
          // members arrive at the same one even though the loop overwrites delays as it goes.
          if (choice < 0 || Y == d || (choice != d && pairCount[size_t(Y)] > pairCount[size_t(choice)])) choice = Y;
        }
        if (choice != Z) {
          delay[size_t(Z)] = delay[size_t(choice)];
          polarity[size_t(Z)] = polarity[size_t(choice)];
        }
      }
    }

    // g.
    double W = 0.0;
    int groupQuality = 2;
    for (int Y : members) {
      // The reference itself contributes 0, so W is never negative. The weakest member sets the
      // quality of the whole group.
      W = std::max(W, delay[size_t(Y)] - delay[size_t(d)]);
      groupQuality = std::min(groupQuality, quality[size_t(Y)]);
    }

    // h. All-pass bands for the residual phase.
    std::map<int, kelvara::BandFit> fits;
    bool spectral = false;
    if (settings.fitBands) {
      double gainSum = 0.0;
      for (int a : members) {
        // The reference needs no fit against itself, and its stereo partner shares its correction.
        if (a == d || (hasPairs && pairOf[size_t(a)] >= 1 && pairOf[size_t(a)] == pairOf[size_t(d)])) continue;
        const kelvara::PhaseResult& R = M[size_t(d * n + a)];
        if (!R.valid || R.transientEstimate || R.quality <= 0) continue;
        // The band phases belong to the delay they were measured with. If the final delay is more
        // than half a sample away, or the polarity differs, they no longer describe what is left
        // over.
        if (std::fabs(R.delaySamples - (delay[size_t(a)] - delay[size_t(d)])) > 0.5) continue;
        if (R.inverted != (polarity[size_t(a)] != polarity[size_t(d)])) continue;
        // The flag is true for a group of two, the one case in which step i hands bands of side 1
        // to the reference.
        fits[a] = kelvara::AllPassFit::FitBands(R, fs, members.size() == 2);
        gainSum += fits[a].gainDb;
      }
      // The average gain decides for the whole group. The empty check comes first and prevents a
      // division by zero.
      spectral = !fits.empty() && gainSum / double(fits.size()) >= settings.minBandGainDb;
    }

    // i.
    for (int Z : members) {
      TrackAlignment& t = out[size_t(Z)];
      t.groupIndex = g;
      t.isReference = Z == d;
      t.relativeDelay = float(delay[size_t(Z)] - delay[size_t(d)]);
      t.groupQuality = groupQuality;
      t.settings.enabled = groupQuality >= 1;
      // Earlier tracks wait for the latest one: relative delays of 0, 5 and 12 give W = 12 and
      // settings of 12, 7 and 0.
      t.settings.delaySamples = float(std::max(W - double(t.relativeDelay), 0.0));
      t.settings.invertPolarity = polarity[size_t(Z)] != polarity[size_t(d)];
      t.settings.spectralEnabled = spectral;
      int count = 0;
      auto add = [&](const kelvara::FittedBand& b) {
        // Four bands at most; further ones are dropped in the order of the fit.
        if (count >= 4) return;
        t.settings.bands[count++] = {b.frequency, b.q, 0.0f};
      };
      if (Z != d) {
        if (auto it = fits.find(Z); it != fits.end())
          for (const kelvara::FittedBand& b : it->second.bands)
            if (b.side == 0) add(b);
      } else if (members.size() == 2) {
        // The reference has no fit of its own, so it takes its bands from the fit of the only
        // other member.
        const int other = members[0] == d ? members[1] : members[0];
        if (auto it = fits.find(other); it != fits.end())
          for (const kelvara::FittedBand& b : it->second.bands)
            if (b.side == 1) add(b);
      }
      t.settings.bandCount = count;
    }
  }
  return out;
}

}  // namespace

// Returns one entry per track, in track order. The solver only refers to the analysis and the
// settings, and it lives no longer than this call.
std::vector<TrackAlignment> SolveAlignment(const SessionAnalysis& analysis, const SolverSettings& settings,
                                           const SolverTrackInfo& trackInfo)
{
  return Solver(analysis, settings, trackInfo).Run();
}

}  // namespace zendrel
