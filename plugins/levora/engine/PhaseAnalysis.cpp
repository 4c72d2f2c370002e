/*
 * Measures how a member signal lags, flips and drifts in phase against a reference, and predicts
 * what compensation gains. Accepted frames add to running cross and auto spectra; a second,
 * short-lived cross spectrum yields a delay every few seconds, whose scatter shows whether the
 * source moves. Evaluation takes the delay from the long spectrum first, then removes that delay
 * and the polarity to get the phase left in each band. The fit and the power prediction work from
 * that result alone. The rate given at reset must be that of the frames, since bins and lags are
 * converted with it.
 */
#include "PhaseAnalysis.h"

#include <algorithm>
#include <cmath>

#include "shared/BandFit.h"

namespace levora {

namespace {

int Nearest(double x) { return int(std::lround(x)); }
double Fc(int i) { return 1000.0 * std::pow(2.0, (i - 15) / 3.0); }

}  // namespace

PhaseAnalyzer::PhaseAnalyzer()
    : window(kFrame), work(kFrame), longCross(kBins), recentCross(kBins), refAuto(kBins), memAuto(kBins)
{
  for (int n = 0; n < kFrame; ++n) window[size_t(n)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (n + 0.5) / kFrame));
  Reset(48000.0);
}

// Drops all accumulated signal but keeps gateDb, which the caller sets separately.
void PhaseAnalyzer::Reset(double rate)
{
  sampleRate = rate;
  std::fill(longCross.begin(), longCross.end(), std::complex<double>{});
  std::fill(recentCross.begin(), recentCross.end(), std::complex<double>{});
  std::fill(refAuto.begin(), refAuto.end(), 0.0);
  std::fill(memAuto.begin(), memAuto.end(), 0.0);
  frames = recentFrames = 0;
  memberPeak = 0.0;
  delayHistory.clear();
}

// Returns false for a frame that is too quiet or gated, and then adds nothing to the spectra.
bool PhaseAnalyzer::Accumulate(const float* reference, const float* member)
{
  double rs = 0.0, ms = 0.0;
  for (int n = 0; n < kFrame; ++n) {
    rs += double(reference[n]) * reference[n];
    ms += double(member[n]) * member[n];
  }
  const double r = std::sqrt(rs / kFrame), m = std::sqrt(ms / kFrame);
  // Written as negated comparisons so that a NaN level is rejected too.
  if (!(r >= 3e-4) || !(m >= 1e-4)) return false;
  if (gateDb < 0.0f) {
    // The peak decays a little with each frame that reaches this point, even a rejected one, so a
    // single loud hit cannot shut the gate for good. With -12 dB and a peak of 0.4 a frame needs
    // about 0.1.
    memberPeak = std::max(memberPeak * 0.9995, m);
    if (m < std::pow(10.0, gateDb / 20.0) * memberPeak) return false;
  }
  // Both signals are real, so one complex transform carries the reference in the real part and the
  // member in the imaginary part; the loop below separates them by conjugate symmetry.
  for (int n = 0; n < kFrame; ++n) work[size_t(n)] = {reference[n] * window[size_t(n)], member[n] * window[size_t(n)]};
  fft.Transform(work.data(), false);
  // Dividing by both levels gives quiet and loud frames the same weight.
  const double s = 1.0 / (r * m * kFrame);
  for (int k = 0; k < kBins; ++k) {
    const std::complex<double> X(work[size_t(k)]);
    const std::complex<double> Y = std::conj(std::complex<double>(work[size_t((kFrame - k) % kFrame)]));
    const std::complex<double> A = (X + Y) / 2.0;
    const std::complex<double> B = (X - Y) / std::complex<double>(0.0, 2.0);
    // The conjugate is on the reference, so a later member gives a correlation peak at a positive
    // lag.
    const std::complex<double> c = std::conj(A) * B * s;
    longCross[size_t(k)] += c;
    recentCross[size_t(k)] += c;
    refAuto[size_t(k)] += std::norm(A) / (r * r * kFrame);
    memAuto[size_t(k)] += std::norm(B) / (m * m * kFrame);
  }
  ++frames;
  ++recentFrames;
  // About five seconds of frames at a hop of 4096: 59 at 48 kHz. The short spectrum is then
  // cleared even if its estimate was too ambiguous to keep.
  if (recentFrames >= std::max(8, Nearest(5.0 * sampleRate / 4096.0))) {
    const Estimate e = EstimateDelay(recentCross, nullptr, nullptr, nullptr, 10.0);
    if (e.peakRatio > (gateDb < 0.0f ? 2.0f : 1.2f)) delayHistory.push_back(e.delay);
    std::fill(recentCross.begin(), recentCross.end(), std::complex<double>{});
    recentFrames = 0;
  }
  return true;
}

// Phase-weighted correlation: each bin is reduced to its phase, then weighted by coherence when
// the auto spectra are given, so that strong bins do not blur the peak.
PhaseAnalyzer::Estimate PhaseAnalyzer::EstimateDelay(const std::vector<std::complex<double>>& cross,
                                                     const std::vector<double>* ra, const std::vector<double>* ma,
                                                     std::vector<float>* correlation, double maxLagMs)
{
  const int lo = std::clamp(Nearest(40.0 * kFrame / sampleRate), 0, kBins - 1);
  const int hi = std::clamp(Nearest(std::min(0.45 * sampleRate, 16000.0) * kFrame / sampleRate), 0, kBins - 1);
  std::vector<std::complex<float>> x(kFrame);
  for (int k = lo; k <= hi; ++k) {
    const std::complex<double> C = cross[size_t(k)];
    const double mag = std::abs(C);
    if (mag == 0.0) continue;
    double weight = 1.0;
    if (ra && ma) {
      const double p = (*ra)[size_t(k)] * (*ma)[size_t(k)];
      // The squared coherence of the bin, capped at 1; a bin without power in either signal drops
      // out.
      weight = p > 0.0 ? std::min(std::norm(C) / p, 1.0) : 0.0;
      if (gateDb < 0.0f) weight *= std::sqrt((*ma)[size_t(k)]);
    }
    x[size_t(k)] = std::complex<float>(C / mag * weight);
  }
  // Mirrored conjugates make the inverse transform real. Bin 0 and the middle bin are their own
  // mirrors and are left out.
  for (int k = 1; k < kBins - 1; ++k) x[size_t(kFrame - k)] = std::conj(x[size_t(k)]);
  fft.Transform(x.data(), true);
  auto c = [&](int n) { return double(x[size_t((n + kFrame) % kFrame)].real()) / kFrame; };
  // The cap keeps the neighbours n - 1 and n + 1 within half a frame, where positive and negative
  // lags do not collide.
  const int L = std::min(Nearest(maxLagMs * sampleRate / 1000.0), 4094);
  if (correlation) {
    correlation->resize(size_t(2 * L + 1));
    for (int n = -L; n <= L; ++n) (*correlation)[size_t(n + L)] = float(c(n));
  }
  // Magnitudes are compared, so a negative peak from flipped polarity can win.
  int u = -L;
  for (int n = -L; n <= L; ++n)
    if (std::fabs(c(n)) > std::fabs(c(u))) u = n;
  const double peak = std::fabs(c(u));
  // Prefers a local peak nearer to zero lag if it reaches 95% of the strongest: with 1.0 at lag
  // 200 and 0.96 at lag 40, 40 is taken.
  for (int n = -L; n <= L; ++n) {
    const double v = std::fabs(c(n));
    if (std::abs(n) < std::abs(u) && v >= 0.95 * peak && v >= std::fabs(c(n - 1)) && v >= std::fabs(c(n + 1))) u = n;
  }
  Estimate e;
  const double sign = c(u) < 0.0 ? -1.0 : 1.0;
  e.inverted = c(u) < 0.0;
  const double y0 = sign * c(u - 1), y1 = sign * c(u), y2 = sign * c(u + 1);
  const double d = y2 + y0 - 2.0 * y1;
  // Parabola through the peak and its neighbours: 0.8, 1.0 and 0.9 move the delay by +0.17
  // samples. A flat top gets no shift.
  const double delta = std::fabs(d) > 1e-12 ? std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5) : 0.0;
  e.delay = float(u + delta);
  // Lags this close belong to the main peak and cannot be its rival; 14 samples at 48 kHz.
  int E = Nearest(0.0003 * sampleRate);
  if (E < 5) E = 4;
  double second = 0.0;
  for (int n = -L; n <= L; ++n) {
    const double v = std::fabs(c(n));
    if (std::abs(n - u) > E && v >= std::fabs(c(n - 1)) && v >= std::fabs(c(n + 1))) second = std::max(second, v);
  }
  e.peakRatio = second > 0.0 ? float(std::fabs(c(u)) / second) : 100.0f;
  return e;
}

PhaseResult PhaseAnalyzer::Evaluate(double maxLagMs)
{
  PhaseResult res;
  res.seconds = float(frames * 4096.0 / sampleRate);
  // With so few frames coherence is high whatever the signals are (a single frame always gives 1),
  // so the result stays invalid with only its seconds set.
  if (frames <= 3) return res;
  const Estimate e = EstimateDelay(longCross, &refAuto, &memAuto, nullptr, maxLagMs);
  res.delay = e.delay;
  res.inverted = e.inverted;
  res.peakRatio = e.peakRatio;

  const int c0 = std::clamp(Nearest(200.0 * kFrame / sampleRate), 0, kBins - 1);
  const int c1 = std::clamp(Nearest(5000.0 * kFrame / sampleRate), 0, kBins - 1);
  double sum = 0.0;
  int count = 0;
  for (int k = c0; k <= c1; ++k) {
    const double p = refAuto[size_t(k)] * memAuto[size_t(k)];
    if (p > 0.0) {
      sum += std::norm(longCross[size_t(k)]) / p;
      ++count;
    }
  }
  res.coherence = count > 0 ? float(sum / count) : 0.0f;

  double plain = 0.0, compensated = 0.0;
  const double p = res.inverted ? -1.0 : 1.0;
  for (int i = 0; i < 28; ++i) {
    const int k0 = std::max(Nearest(Fc(i) / std::pow(2.0, 1.0 / 6.0) * kFrame / sampleRate), 1);
    const int k1 = std::min(Nearest(Fc(i) * std::pow(2.0, 1.0 / 6.0) * kFrame / sampleRate), kBins - 1);
    std::complex<double> S;
    double pr = 0.0, pm = 0.0, re = 0.0;
    for (int k = k0; k <= k1; ++k) {
      // Turns each bin back by the delay so only the residual phase adds up. A delay of 4 samples
      // puts bin 512 at -90 degrees, and the factor adds 90.
      S += p * longCross[size_t(k)] * std::polar(1.0, 2.0 * M_PI * k * res.delay / kFrame);
      pr += refAuto[size_t(k)];
      pm += memAuto[size_t(k)];
      re += longCross[size_t(k)].real();
    }
    res.bandPhase[i] = float(std::atan2(S.imag(), S.real()));
    res.bandCoherence[i] = pr * pm > 0.0 ? float(std::abs(S) / std::sqrt(pr * pm)) : 0.0f;
    res.bandPowerRef[i] = float(pr);
    res.bandPowerMem[i] = float(pm);
    // Power of the two signals summed as they are, against the sum after delay and polarity are
    // corrected.
    plain += pr + pm + 2.0 * re;
    compensated += pr + pm + 2.0 * std::abs(S) * std::cos(res.bandPhase[i]);
  }
  res.summedGainDb = plain > 0.0 && compensated > 0.0 ? float(10.0 * std::log10(compensated / plain)) : 0.0f;
  // With fewer than two short estimates the spread stays 0 and passes the limit below. At 48 kHz a
  // range of 4 samples is 0.083 ms and passes, 5 samples is 0.104 ms and does not.
  if (delayHistory.size() >= 2) {
    const auto [mn, mx] = std::minmax_element(delayHistory.begin(), delayHistory.end());
    res.spread = float((*mx - *mn) * 1000.0 / sampleRate);
  }
  res.valid = true;
  const double enough = gateDb < 0.0f ? 6.0 : 20.0;
  if (res.peakRatio >= 1.6f && res.coherence >= 0.3f && res.spread <= 0.1f && res.seconds >= enough)
    res.quality = 2;
  else if (res.peakRatio >= 1.2f && res.coherence >= 0.12f)
    res.quality = 1;
  return res;
}

// Adds both band powers and their interference term; only the coherent share of the signals can
// reinforce or cancel.
double PhaseSummedPower(const PhaseResult& r, const std::vector<AllPassBand>& bands, double rate)
{
  double total = 0.0;
  for (int i = 0; i < 28 && Fc(i) <= 0.45 * rate; ++i) {
    double phi = r.bandPhase[i];
    for (const AllPassBand& b : bands) {
      const double w0 = 2.0 * M_PI * b.frequency / rate;
      const double alpha = std::sin(w0) / (2.0 * b.q);
      const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * Fc(i) / rate);
      const std::complex<double> H = ((1 - alpha) - 2 * std::cos(w0) * z1 + (1 + alpha) * z1 * z1) /
                                     ((1 + alpha) - 2 * std::cos(w0) * z1 + (1 - alpha) * z1 * z1);
      // The band phase is member minus reference, so turning the reference lowers it.
      phi += (b.side == 1 ? -1.0 : 1.0) * std::arg(H);
    }
    total += r.bandPowerRef[i] + r.bandPowerMem[i] +
             2.0 * std::sqrt(double(r.bandPowerRef[i]) * r.bandPowerMem[i]) * r.bandCoherence[i] * std::cos(phi);
  }
  return total;
}

AllPassFit FitAllPassBands(const PhaseResult& r, double rate, bool twoMembers)
{
  AllPassFit fit;
  if (!r.valid) return fit;
  kelvara::PhaseResult k;
  k.valid = true;
  k.delaySamples = r.delay;
  k.inverted = r.inverted;
  k.peakRatio = r.peakRatio;
  k.coherence = r.coherence;
  k.spreadMs = r.spread;
  k.seconds = r.seconds;
  k.quality = r.quality;
  for (int i = 0; i < 28; ++i) {
    k.bandPhase[size_t(i)] = r.bandPhase[i];
    k.bandCoherence[size_t(i)] = r.bandCoherence[i];
    k.bandPowerA[size_t(i)] = r.bandPowerRef[i];
    k.bandPowerB[size_t(i)] = r.bandPowerMem[i];
  }
  for (const kelvara::FittedBand& b : kelvara::AllPassFit::FitBands(k, rate, twoMembers).bands)
    fit.bands.push_back({b.frequency, b.q, b.side});
  // The same prediction with and without the bands, so the gain shows the bands' effect alone.
  const double with = PhaseSummedPower(r, fit.bands, rate), without = PhaseSummedPower(r, {}, rate);
  fit.gainDb = with > 0.0 && without > 0.0 ? float(10.0 * std::log10(with / without)) : 0.0f;
  return fit;
}

std::vector<float> AlignDelays(const std::vector<float>& delays)
{
  // Starting at 0 keeps every correction at or above zero: delays 0, 12 and -5 become 12, 0 and
  // 17.
  float largest = 0.0f;
  for (float d : delays) largest = std::max(largest, d);
  std::vector<float> out;
  out.reserve(delays.size());
  for (float d : delays) out.push_back(largest - d);
  return out;
}

}  // namespace levora
