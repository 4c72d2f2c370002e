/*
 * Finds the time shift between two recordings in two independent steps. The coarse step correlates
 * six pairs of onset envelopes through the FFT, averages their scores per lag, picks the best lag
 * with enough overlap, and then tests that lag again with plain Pearson correlation. The fine step
 * starts from an offset in seconds, compares the loudest transients of the raw samples around it,
 * and hands the same offset back when the evidence is too weak. Positive lags mean the version
 * comes later: reference frame i is compared with version frame i + lag.
 */
#include "Alignment.h"

#include <algorithm>
#include <cmath>

#include "LoudnessAnalysis.h"
#include "shared/Fft.h"

namespace kelvara {
namespace {

int64_t Length(const OnsetView& v) { return static_cast<int64_t>((*v.envelopes)[0].size()); }

}  // namespace

namespace {

// The cross-correlation with a plan the caller keeps for all envelope pairs of one alignment.
std::vector<double> CrossCorrelate(Fft& fft, const std::vector<float>& a, const std::vector<float>& b, int64_t maxLag,
                                   double exponent)
{
  const int64_t L = std::max<int64_t>(maxLag, 0);
  std::vector<double> out(static_cast<size_t>(2 * L + 1), 0.0);
  const size_t na = a.size(), nb = b.size();
  if (na < 2 || nb < 2) return out;
  // A circular correlation wraps around, so the transform must hold both lengths together. Two
  // envelopes of 3000 frames need 6000 places and get 8192.
  size_t N = 2;
  while (N < na + nb) N <<= 1;
  if (static_cast<size_t>(fft.Size()) != N) fft.Init(static_cast<int>(N));

  auto mean = [](const std::vector<float>& x) {
    double s = 0.0;
    for (float v : x) s += v;
    return s / static_cast<double>(x.size());
  };
  // Without removing the means, the score would mostly follow how much the envelopes overlap, not
  // whether their onsets coincide.
  const double ma = mean(a), mb = mean(b);
  // A flat envelope has no cross spectrum at all; the shared transform below would leave rounding noise in it.
  auto flat = [](const std::vector<float>& x, double m) {
    return std::all_of(x.begin(), x.end(), [m](float v) { return v - m == 0.0; });
  };
  if (flat(a, ma) || flat(b, mb)) return out;
  // Both real envelopes in one transform: a in the real, b in the imaginary part.
  std::vector<std::complex<float>> Z(N), Q(N);
  for (size_t t = 0; t < na; ++t) Z[t].real(static_cast<float>(a[t] - ma));
  for (size_t t = 0; t < nb; ++t) Z[t].imag(static_cast<float>(b[t] - mb));
  fft.Transform(Z.data(), false);
  for (size_t k = 0; k < N; ++k) {
    // The spectrum of a real signal mirrors itself as a conjugate, so bins k and N - k together
    // give both envelopes back: half the sum is a, half the difference times -i is b. The modulo
    // pairs bin 0 with itself.
    const std::complex<double> z(Z[k]), zc = std::conj(std::complex<double>(Z[(N - k) % N]));
    const std::complex<double> A = (z + zc) * 0.5;
    const std::complex<double> B = (z - zc) * std::complex<double>(0.0, -0.5);
    const std::complex<double> q = std::conj(A) * B;
    const double mag = std::abs(q);
    // Flattens the magnitudes so that a few strong frequencies don't blur the peak: an exponent of
    // 0 is plain correlation, 1 keeps phase alone. At 0.9 a magnitude of 100 becomes about 1.6.
    // Near-empty bins are dropped because the negative power would blow them up.
    Q[k] = mag > 1e-12 ? std::complex<float>(q * std::pow(mag, -exponent)) : std::complex<float>{};
  }
  fft.Transform(Q.data(), true);  // unscaled; the standardisation below removes any scale

  double sum = 0.0, sumSq = 0.0;
  for (int64_t k = -L; k <= L; ++k) {
    // Lags beyond the transform would wrap onto other lags; they cannot occur for L below na + nb.
    const size_t index = static_cast<size_t>(((k % int64_t(N)) + int64_t(N)) % int64_t(N));
    const double x = Q[index].real();
    out[static_cast<size_t>(k + L)] = x;
    sum += x;
    sumSq += x * x;
  }
  const double count = static_cast<double>(out.size());
  const double m = sum / count;
  // Rounding can push the variance slightly below zero, hence the max. Without any spread, as with
  // the single lag of L = 0, all scores become 0, which AlignOnsets treats as a pair without
  // information.
  const double sd = std::sqrt(std::max(0.0, sumSq / count - m * m));
  for (double& x : out) x = sd > 0.0 ? (x - m) / sd : 0.0;
  return out;
}

}  // namespace

std::vector<double> OnsetCrossCorrelation(const std::vector<float>& a, const std::vector<float>& b, int64_t maxLag,
                                          double exponent)
{
  Fft fft;
  return CrossCorrelate(fft, a, b, maxLag, exponent);
}

double OnsetCorrelation(const OnsetView& reference, const OnsetView& version, int64_t first, int64_t end, int64_t lag)
{
  if (first >= end) return -1.0;
  double total = 0.0;
  int counted = 0;
  for (size_t e = 0; e < 6; ++e) {
    const auto& r = (*reference.envelopes)[e];
    const auto& v = (*version.envelopes)[e];
    // Clips the range so that both i and i + lag stay inside their envelopes: at lag -5 the first
    // usable frame is 5. Pairs with fewer than 8 common frames don't count.
    const int64_t from = std::max({first, int64_t{0}, -lag});
    const int64_t to = std::min({end, static_cast<int64_t>(r.size()), static_cast<int64_t>(v.size()) - lag});
    if (to - from < 8) continue;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int64_t i = from; i < to; ++i) {
      const double x = r[static_cast<size_t>(i)], y = v[static_cast<size_t>(i + lag)];
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    const double k = static_cast<double>(to - from);
    const double vx = sxx - sx * sx / k, vy = syy - sy * sy / k;
    // Near-constant stretches have no meaningful correlation and would divide by almost zero. The
    // negated comparisons also skip NaN.
    if (!(vx > k * 1e-9) || !(vy > k * 1e-9)) continue;
    total += (sxy - sx * sy / k) / std::sqrt(vx * vy);
    ++counted;
  }
  return counted > 0 ? total / counted : -1.0;
}

AlignmentResult AlignOnsets(const OnsetView& reference, const OnsetView& version, double maxLagSeconds)
{
  AlignmentResult none;
  const double h = reference.step;
  if (reference.envelopes == nullptr || version.envelopes == nullptr) return none;
  if (!(h > 0.0) || !(std::abs(h - version.step) <= 1e-12)) return none;
  if (!std::isfinite(maxLagSeconds) || maxLagSeconds < 0.0) return none;

  // Six seconds in frames, 600 at a step of 0.01. The small subtraction keeps a rounding error in
  // the division from adding a frame.
  const int64_t c = static_cast<int64_t>(std::ceil(6.0 / h - 1e-9));
  const int64_t e = Length(reference), n = Length(version);
  if (e < c || n < c) return none;
  // Least overlap a lag needs: six seconds or half the shorter file, whichever is more. Short
  // overlaps could otherwise win by chance. Lengths of 3000 and 4000 frames give 1500.
  const int64_t g = std::max(c, std::min(n, e) / 2);
  const int64_t L = static_cast<int64_t>(std::min<double>(static_cast<double>(std::max(n, e)), maxLagSeconds / h));

  std::vector<double> S(static_cast<size_t>(2 * L + 1), 0.0);
  int used = 0;
  Fft fft;
  for (size_t i = 0; i < 6; ++i) {
    const auto z = CrossCorrelate(fft, (*reference.envelopes)[i], (*version.envelopes)[i], L, 0.9);
    // Flat pairs return all zeros and are left out of the average, so they don't dilute the score
    // that is later held against fixed limits.
    if (std::all_of(z.begin(), z.end(), [](double v) { return v == 0.0; })) continue;
    for (size_t k = 0; k < z.size(); ++k) S[k] += z[k];
    ++used;
  }
  if (used == 0) return none;
  for (double& v : S) v /= used;
  auto score = [&](int64_t k) { return S[static_cast<size_t>(k + L)]; };
  // Number of reference frames that have a partner at lag k. With e = 1000 and n = 800, lag 300
  // leaves 500 frames and lag -300 leaves 700.
  auto overlap = [&](int64_t k) { return std::min(n - k, e) - std::max<int64_t>(0, -k); };

  int64_t r = 0;
  double best = -1e300;
  bool found = false;
  for (int64_t k = -L; k <= L; ++k) {
    if (overlap(k) >= g && score(k) > best) {
      best = score(k);
      r = k;
      found = true;
    }
  }
  if (!found) return none;

  // The strongest rival is sought outside 0.1 s around the winner (10 frames at a step of 0.01),
  // since the flanks of the same peak are no competing match.
  const int64_t R0 = std::max<int64_t>(2, static_cast<int64_t>(0.1 / h));
  double w = 0.0;
  for (int64_t l = -L; l <= L; ++l)
    if (overlap(l) >= g && std::abs(l - r) > R0) w = std::max(w, score(l));

  // Fits a parabola through the peak and its neighbours to get a fraction of a frame. Scores 6, 8,
  // 7 give F = -3 and delta = 0.17, towards the higher neighbour. A peak at the edge of the search
  // has no two neighbours and stays whole.
  double delta = 0.0;
  if (-L < r && r < L) {
    const double F = score(r - 1) - 2.0 * score(r) + score(r + 1);
    if (F < 0.0) delta = std::clamp(0.5 * (score(r - 1) - score(r + 1)) / F, -0.5, 0.5);
  }

  const int64_t first = std::max<int64_t>(0, -r), end = std::min(e, n - r);
  const double C = OnsetCorrelation(reference, version, first, end, r);
  const int64_t m = end - first;
  int thirds = 0;
  // A true match holds throughout the overlap, a chance one often in one part. A third agrees when
  // it reaches half the overall correlation and at least 0.05; a third that can't be measured
  // returns -1 and fails.
  for (int64_t j = 0; j < 3; ++j) {
    const double part = OnsetCorrelation(reference, version, first + m * j / 3, first + m * (j + 1) / 3, r);
    if (part >= std::max(0.5 * C, 0.05)) ++thirds;
  }

  AlignmentResult result;
  result.contrast = w > 0.0 ? score(r) / w - 1.0 : score(r);
  // Sure needs all four conditions at once; otherwise the lag is still reported, as uncertain. A
  // score of 9 against a rival of 4.5 has contrast 1.
  result.status = score(r) >= 6.0 && result.contrast >= 0.6 && C >= 0.1 && thirds == 3 ? 2 : 1;
  result.offset = (static_cast<double>(r) + delta) * h;
  result.correlation = C;
  result.agreeingThirds = thirds;
  return result;
}

namespace {

constexpr int64_t kWindow = 2048;

// Second difference of the mid signal, which stresses transients; computed where needed, since whole-file copies
// of a long file would cost more than the search itself.
struct Transients {
  const std::vector<float>& left;
  const std::vector<float>& right;
  int64_t n;

  double Mid(int64_t i) const
  {
    return i >= 0 && i < n ? (static_cast<double>(left[static_cast<size_t>(i)]) + right[static_cast<size_t>(i)]) * 0.5
                           : 0.0;
  }
  // Values over [from, from + count).
  void Fill(int64_t from, int64_t count, double* out) const
  {
    // Starting from the two samples before the range makes neighbouring blocks join without a
    // seam. Mids 0, 0, 1, 1, 1 give 1, -1, 0 from the jump on. Positions outside the file read as
    // silence.
    double m2 = Mid(from - 2), m1 = Mid(from - 1);
    for (int64_t k = 0; k < count; ++k) {
      const double m = Mid(from + k);
      out[k] = m - 2.0 * m1 + m2;
      m2 = m1;
      m1 = m;
    }
  }
};

}  // namespace

double RefineOffset(const std::vector<float>& refLeft, const std::vector<float>& refRight,
                    const std::vector<float>& verLeft, const std::vector<float>& verRight, double fs,
                    double coarseOffset, double radiusSeconds)
{
  const double o = coarseOffset;
  const int64_t nr = static_cast<int64_t>(std::min(refLeft.size(), refRight.size()));
  const int64_t nv = static_cast<int64_t>(std::min(verLeft.size(), verRight.size()));
  if (nr < 8192 || nv < 8192 || !(fs > 0.0) || !std::isfinite(o) || !std::isfinite(radiusSeconds)) return o;

  const int64_t b = NearestInt(fs * o);
  // The radius only ever spans milliseconds; a huge one would make the lag scan endless.
  const int64_t c = std::max<int64_t>(1, static_cast<int64_t>(std::min(fs * radiusSeconds, 1e6)));
  // The reference is searched in stretches of two seconds, one candidate from each, so the windows
  // spread over the piece instead of crowding around one loud spot.
  const int64_t D = std::max<int64_t>(kWindow, static_cast<int64_t>(std::min(2.0 * fs, 1e9)));
  // Starts late enough that P + b - c, the earliest version sample compared, is not negative.
  const int64_t s0 = std::max<int64_t>(0, -b) + c;
  const int64_t end = std::min(nv - b, nr);
  if (D + 2 * c + kWindow + std::max<int64_t>(0, -b) >= end) return o;

  const Transients ref{refLeft, refRight, nr};
  const Transients ver{verLeft, verRight, nv};
  struct Candidate {
    double energy;
    int64_t position;
  };
  std::vector<Candidate> candidates;
  // Windows of 2048 at a hop of 1024: each window's energy is the sum of two half-window energies.
  constexpr int64_t kHalf = kWindow / 2;
  std::vector<double> d(kHalf);
  for (int64_t s = s0;; s += D) {
    Candidate best{-1.0, s};
    double previousHalf = -1.0;
    for (int64_t h = s; h + kHalf <= nr && h < s + D + kHalf; h += kHalf) {
      ref.Fill(h, kHalf, d.data());
      double half = 0.0;
      for (double v : d) half += v * v;
      const int64_t w = h - kHalf;  // the window that ends with this half
      // The first half of a stretch has no predecessor, which the -1 marks; a window is complete
      // from the second half on.
      if (previousHalf >= 0.0 && w < s + D && previousHalf + half > best.energy) best = {previousHalf + half, w};
      previousHalf = half;
    }
    if (best.energy >= 0.0) candidates.push_back(best);
    if (!(s + kWindow + c + 2 * D < end)) break;
  }
  // Loudest windows first; equal energies keep their order in time, so the result is repeatable.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.energy > y.energy; });
  if (candidates.size() > 6) candidates.resize(6);
  if (candidates.size() < 3) return o;

  const int64_t lags = 2 * c + 1;
  std::vector<double> accumulated(static_cast<size_t>(lags), 0.0);
  std::vector<double> a(kWindow);
  // Holds the version samples for all lags at once: lag index j reads kWindow values from j, and j
  // = c is the coarse offset itself.
  std::vector<double> v(static_cast<size_t>(2 * c + kWindow));
  int good = 0;
  bool consistent = true;
  int64_t firstGoodLag = -1;
  for (const Candidate& cand : candidates) {
    const int64_t P = cand.position;
    ref.Fill(P, kWindow, a.data());
    double Ea = 0.0;
    for (double x : a) Ea += x * x;
    // A silent window is skipped but still counts in the final average, which makes acceptance
    // harder.
    if (!(Ea > 1e-12)) continue;
    ver.Fill(P + b - c, static_cast<int64_t>(v.size()), v.data());
    double Ev = 0.0;
    for (int64_t k = 0; k < kWindow; ++k) Ev += v[static_cast<size_t>(k)] * v[static_cast<size_t>(k)];
    double bestNcc = -2.0;
    int64_t bestLag = 0;
    for (int64_t j = 0; j < lags; ++j) {
      if (j > 0) {
        // Slides the window's energy by one sample instead of summing 2048 squares again for each
        // lag.
        const double leaving = v[static_cast<size_t>(j - 1)], entering = v[static_cast<size_t>(j + kWindow - 1)];
        Ev += entering * entering - leaving * leaving;
      }
      double ncc = 0.0;
      if (Ev > 1e-12) {
        // Four running sums keep the multiply-adds independent of each other.
        double dot[4] = {0.0, 0.0, 0.0, 0.0};
        const double* vj = &v[static_cast<size_t>(j)];
        const double* ak = a.data();
        for (int64_t k = 0; k < kWindow; k += 4)
          for (int u = 0; u < 4; ++u) dot[u] += vj[k + u] * ak[k + u];
        ncc = (dot[0] + dot[1] + dot[2] + dot[3]) / std::sqrt(Ev * Ea);
      }
      accumulated[static_cast<size_t>(j)] += ncc;
      if (ncc > bestNcc) {
        bestNcc = ncc;
        bestLag = j;
      }
    }
    // Windows that match well must agree with the first such window to within 2 samples; one that
    // doesn't rejects the whole refinement.
    if (bestNcc >= 0.3) {
      ++good;
      if (firstGoodLag < 0)
        firstGoodLag = bestLag;
      else if (std::abs(bestLag - firstGoodLag) > 2)
        consistent = false;
    }
  }
  int64_t J = 0;
  double top = -1e9;
  for (int64_t j = 0; j < lags; ++j)
    if (accumulated[static_cast<size_t>(j)] > top) {
      top = accumulated[static_cast<size_t>(j)];
      J = j;
    }
  const double kept = static_cast<double>(candidates.size());
  // Accepts the common best lag when the mean correlation reaches 0.3, at least half the windows
  // match and they agree. With b = 4800, c = 240 and J = 250 the offset is 4810 samples.
  if (top / kept >= 0.3 && 2 * good >= static_cast<int>(candidates.size()) && consistent)
    return static_cast<double>(b - c + J) / fs;
  return o;
}

}  // namespace kelvara
