/*
 * Holds the equaliser: default and clamping rules for bands, their calculated response, and the
 * processor that applies them to audio. Publish hands a state over under a small lock, and Process
 * picks it up through Update before it works in chunks. For each chunk ComputeDynamics turns
 * measured levels into one gain per band, which the filter path of the current mode then adds to
 * the static gain. BandResponse supplies the curve from which the linear phase path designs its
 * kernel. Prepare must run before audio at a new sample rate.
 */
#include "Eq.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace levora::eq {

namespace {

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

float Interpolate(const float* f, const float* y, int n, float frequency)
{
  // Written as a negated comparison so that NaN also ends here and gets the first value.
  if (!(frequency > f[0])) return y[0];
  // Linear in the logarithm of frequency: halfway between 40 and 120 Hz is 69.3 Hz, where the
  // attack table gives 37.5 ms. Beyond the ends the outer values hold.
  for (int i = 1; i < n; ++i)
    if (frequency <= f[i])
      return y[i - 1] + (y[i] - y[i - 1]) * std::log(frequency / f[i - 1]) / std::log(f[i] / f[i - 1]);
  return y[n - 1];
}

bool Shapes(int type) { return type == kBell || type == kLowShelf || type == kHighShelf; }

const std::array<double, 28>& BandCentres()
{
  static const std::array<double, 28> fc = [] {
    std::array<double, 28> f{};
    // Third octave steps: index 15 is 1000 Hz, index 0 is 31.25 Hz and index 27 is 16000 Hz.
    for (int i = 0; i < 28; ++i) f[size_t(i)] = 1000.0 * std::pow(2.0, (i - 15) / 3.0);
    return f;
  }();
  return fc;
}

// The 28 levels as powers, computed once per chunk rather than once per band.
void ToPowers(const float* levels, double* powers)
{
  for (int i = 0; i < 28; ++i) powers[i] = std::pow(10.0, levels[i] / 10.0);
}

// Power sum of the bands that fall into [lo, hi], in dB; -120 for silence.
float RangeLevel(const double* powers, double lo, double hi)
{
  const std::array<double, 28>& fc = BandCentres();
  double sum = 0.0;
  bool any = false;
  for (int i = 0; i < 28; ++i) {
    // The factor 1.12 is about half a band, so a band counts as soon as its edge reaches the
    // range. For 618 to 1618 Hz these are the five bands from 630 to 1587 Hz.
    if (fc[size_t(i)] * 1.12 > lo && fc[size_t(i)] / 1.12 < hi) {
      sum += powers[i];
      any = true;
    }
  }
  if (!any) {
    // Narrow ranges beyond the outermost bands match none, so the nearest one is used: a centre of
    // 20 Hz gives index -2, clamped to 0.
    const int i = std::clamp(int(std::lround(3.0 * std::log2(std::sqrt(lo * hi) / 1000.0) + 15.0)), 0, 27);
    sum = powers[i];
  }
  return sum > 1e-12 ? float(10.0 * std::log10(sum)) : -120.0f;
}

// Series for the modified Bessel function of order zero, which the Kaiser window in Prepare needs.
// Each term is derived from the one before, so no factorials are computed.
double I0(double x)
{
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

int State::BandForSource(int slot) const
{
  for (int b = 0; b < kBandCount; ++b)
    if (bands[b].used && bands[b].unmask && bands[b].sourceSlot == slot) return b;
  return -1;
}

int State::FirstFreeBand() const
{
  for (int b = 0; b < kBandCount; ++b)
    if (!bands[b].used) return b;
  return -1;
}

// The gain at full dynamic action: rangeDb is zero or negative after clamping, so a gain of 2 with
// a range of -4 gives -2.
float Band::PeakGainDb() const
{
  if (!HasGain()) return 0.0f;
  return dynamic ? gainDb + rangeDb : gainDb;
}

bool Band::IsFieldActive(int field) const
{
  switch (field) {
    case 5: return HasGain();
    case 7: return HasGain() && dynamic;
    case 8:
    case 9:
    case 10: return dynamic;
    default: return true;
  }
}

void Band::SetDynamic(bool on)
{
  if (!HasGain() || dynamic == on) return;
  dynamic = on;
  // A range close to 0 would make the dynamic band do nothing, so it is replaced by the default
  // for the frequency.
  if (on && rangeDb > -0.5f) rangeDb = DefaultRangeDb(frequencyHz);
}

bool BandCounts(const Band& b) { return b.used && b.active; }

// Brings a state from any origin into the ranges the processor relies on. Finite runs before each
// clamp because std::clamp lets NaN through.
State ClampState(const State& in)
{
  State s = in;
  s.mode = std::clamp(in.mode, 0, 2);
  s.amount = std::isfinite(in.amount) ? std::clamp(in.amount, 0.0f, 1.0f) : 1.0f;
  s.listenBand = in.listenBand >= 0 && in.listenBand < kBandCount ? in.listenBand : -1;
  for (Band& b : s.bands) {
    if (!b.used) {
      // Unused bands go back to defaults, so no old settings reappear when the band is used again.
      b = Band{};
      continue;
    }
    b.type = std::clamp(b.type, 0, 4);
    b.frequencyHz = std::clamp(Finite(b.frequencyHz, 1000.0f), 20.0f, 20000.0f);
    b.gainDb = std::clamp(Finite(b.gainDb, 0.0f), -15.0f, 15.0f);
    b.q = std::clamp(Finite(b.q, 0.71f), 0.1f, 18.0f);
    if (b.type == kHighPass || b.type == kLowPass) b.dynamic = false;
    if (b.sourceSlot < 0 || b.sourceSlot > 127) b.sourceSlot = -1;
    b.rangeDb = std::clamp(Finite(b.rangeDb, -3.0f), -30.0f, 0.0f);
    b.thresholdDb = std::clamp(Finite(b.thresholdDb, -40.0f), -70.0f, 0.0f);
    b.attackMs = std::clamp(Finite(b.attackMs, 15.0f), 0.5f, 200.0f);
    b.releaseMs = std::clamp(Finite(b.releaseMs, 150.0f), 5.0f, 2000.0f);
  }
  return s;
}

float DefaultAttackMs(float f)
{
  static const float fs[] = {40, 120, 350, 1200, 4000, 10000}, ys[] = {50, 25, 12, 8, 5, 4};
  return Interpolate(fs, ys, 6, f);
}

float DefaultReleaseMs(float f)
{
  static const float fs[] = {40, 120, 350, 1200, 4000, 10000}, ys[] = {300, 220, 160, 120, 100, 80};
  return Interpolate(fs, ys, 6, f);
}

float DefaultRangeDb(float f)
{
  static const float fs[] = {60, 200, 800, 3000, 9000}, ys[] = {-3, -4, -4, -5, -3};
  // Rounded to steps of 0.5 dB: at 2000 Hz the table gives about -4.69, which becomes -4.5.
  return std::round(Interpolate(fs, ys, 5, f) * 2.0f) / 2.0f;
}

double BandMagnitude(const Band& band, double f, double extra) { return BandResponse(band, extra).Magnitude(f); }

BandResponse::BandResponse(const Band& band, double extra)
{
  if (!BandCounts(band)) return;
  const double total = double(band.gainDb) + extra;
  // A shape with no gain changes nothing and can be skipped. High-pass and low-pass have an effect
  // whatever their gain, so they are not tested.
  if (Shapes(band.type) && std::fabs(total) < 1e-5) return;
  flat = false;
  type = band.type;
  f0 = std::max(double(band.frequencyHz), 1.0);
  invQ = 1.0 / std::max(double(band.q), 0.1);
  // A is the square root of the linear gain, since the formulas reach the full gain as A squared:
  // +6 dB gives A = 1.41 and a gain of about 2.
  A = std::pow(10.0, total / 40.0);
  sA = std::sqrt(A);
}

// |N|^2 / |D|^2 of the prototype at x = f / f0.
double BandResponse::SquaredMagnitude(double f) const
{
  if (flat) return 1.0;
  const double x = f / f0, x2 = x * x;
  auto sq = [](double re, double im) { return re * re + im * im; };
  double n = 1.0, d = 1.0;
  switch (type) {
  case kHighPass: n = x2 * x2; d = sq(1 - x2, x * invQ); break;
  case kLowPass: n = 1.0; d = sq(1 - x2, x * invQ); break;
  case kLowShelf: n = A * A * sq(A - x2, sA * x * invQ); d = sq(1 - A * x2, sA * x * invQ); break;
  case kHighShelf: n = A * A * sq(1 - A * x2, sA * x * invQ); d = sq(A - x2, sA * x * invQ); break;
  // At x = 1 the first terms vanish and n / d becomes A to the fourth, the square of the band's
  // gain.
  default: n = sq(1 - x2, A * x * invQ); d = sq(1 - x2, x * invQ / A); break;
  }
  return d > 0.0 ? n / d : 1.0;
}

double BandResponse::Magnitude(double f) const { return std::sqrt(SquaredMagnitude(f)); }

// The floor of 1e-18 keeps the logarithm finite where a high-pass reaches zero; the lowest result
// is -180 dB.
double BandResponse::Db(double f) const { return 10.0 * std::log10(std::max(SquaredMagnitude(f), 1e-18)); }

// ---- Processor --------------------------------------------------------------------------------------------------

Processor::Processor() { Prepare(48000.0); }

// Designs the half-band filter shared by both resampling steps, and clears detectors and filter
// memory.
void Processor::Prepare(double rate)
{
  sampleRate = rate;
  double sum = 0.0;
  for (int i = 0; i < kTaps; ++i) {
    const double a = i - 31;
    // The centre tap at index 31 would divide by zero, so its limit 0.5 is used. Other taps an
    // even distance from it come out as practically zero.
    const double h = a == 0 ? 0.5 : std::sin(M_PI * a / 2.0) / (M_PI * a);
    const double r = a / 31.0;
    const double w = I0(8.0 * std::sqrt(std::max(1.0 - r * r, 0.0))) / I0(8.0);
    taps[i] = float(h * w);
    sum += h * w;
  }
  // Scaled to a sum of 1, so the filter passes a constant signal at unchanged level.
  for (float& t : taps) t = float(t / sum);
  // Sized once: a later Prepare on the audio thread (a new rate or channel count) reuses them.
  if (lpInput.empty()) {
    lpInput.assign(kHalf, {});
    lpOutput.assign(kHalf, {});
    lpTail.assign(kHalf, {});
    lpWork.assign(kFftSize, {});
    lpKernel.assign(kFftSize, {});
    magnitude.assign(kHalf + 1, 1.0);
    for (auto& r : dryRing) r.assign(kFftSize, 0.0f);
  }
  for (Detector& d : detectors) d = Detector{};
  std::fill(std::begin(dynamicGain), std::end(dynamicGain), 0.0f);
  Reset();
}

// Clears audio memory but leaves detectors and dynamicGain alone, so a change of mode in Update
// does not interrupt gain reduction in progress.
void Processor::Reset()
{
  for (auto& ch : filterState)
    for (auto& s : ch) s[0] = s[1] = 0.0f;
  for (auto& h : interpHistory) std::fill(std::begin(h), std::end(h), 0.0f);
  for (auto& h : decimHistory) std::fill(std::begin(h), std::end(h), 0.0f);
  interpIndex = decimIndex = 0;
  std::fill(lpInput.begin(), lpInput.end(), std::complex<float>{});
  std::fill(lpOutput.begin(), lpOutput.end(), std::complex<float>{});
  std::fill(lpTail.begin(), lpTail.end(), std::complex<float>{});
  lpPosition = 0;
  for (auto& r : dryRing) std::fill(r.begin(), r.end(), 0.0f);
  dryPosition = 0;
  redesign = true;
}

void Processor::Publish(const State& state)
{
  // Waits for the lock, which Update holds only while it copies the state.
  while (handoffLock.exchange(1, std::memory_order_acquire) != 0) {
  }
  handoff = state;
  handoffVersion.fetch_add(1, std::memory_order_relaxed);
  handoffLock.store(0, std::memory_order_release);
}

void Processor::Update()
{
  if (handoffVersion.load(std::memory_order_acquire) == appliedVersion) return;
  // Does not wait for Publish: if the lock is taken, the old state stays in use. appliedVersion is
  // unchanged then, so the next call tries again.
  if (handoffLock.exchange(1, std::memory_order_acquire) != 0) return;
  const State next = handoff;
  appliedVersion = handoffVersion.load(std::memory_order_relaxed);
  handoffLock.store(0, std::memory_order_release);

  if (next.mode != current.mode) Reset();
  for (int b = 0; b < kBandCount; ++b) {
    const Band& o = current.bands[b];
    const Band& n = next.bands[b];
    // The memory belongs to the previous filter shape and would cause a click in the new one.
    if (o.used != n.used || o.active != n.active || o.type != n.type)
      for (auto& ch : filterState) ch[b][0] = ch[b][1] = 0.0f;
    if (o.sourceSlot != n.sourceSlot) {
      // A new source needs fresh level averages, but keeping the reduction lets the gain glide
      // from its present value instead of jumping.
      const float keep = detectors[b].reduction;
      detectors[b] = Detector{};
      detectors[b].reduction = keep;
    }
  }
  current = next;
  const float amount = std::clamp(current.amount, 0.0f, 1.0f);
  for (Band& b : current.bands) {
    // Only gain and range are scaled: an amount of 0.5 turns 6 dB into 3 dB. High-pass and
    // low-pass bands use neither and stay in full effect.
    b.gainDb *= amount;
    b.rangeDb *= amount;
  }
  redesign = true;
}

void Processor::ComputeDynamics(int frames, const float* ownLevels, const float* const* sourceLevels)
{
  const double dt = frames / sampleRate;
  // One-pole smoothing that does not depend on chunk length: after one time constant tau, about 63
  // percent of the distance is covered.
  auto follow = [dt](float& value, float x, double tau) { value += float((1.0 - std::exp(-dt / tau)) * (x - value)); };
  double ownPowers[28], sourcePowers[28];
  if (ownLevels) ToPowers(ownLevels, ownPowers);
  const float* converted = nullptr;  // bands keyed by one source share its powers
  for (int b = 0; b < kBandCount; ++b) {
    const Band& band = current.bands[b];
    Detector& d = detectors[b];
    float target = 0.0f;
    const bool eligible = band.used && band.active && band.dynamic && Shapes(band.type) && ownLevels;
    if (eligible) {
      // Converts the Q of a bell into its width in octaves, kept between 1/3 and 3. Q = 1 gives
      // 1.39 octaves, which at 1000 Hz is 618 to 1618 Hz. Shelves use one octave.
      const double w = band.type == kBell
                           ? std::clamp(2.0 / std::log(2.0) * std::asinh(1.0 / (2.0 * std::max(double(band.q), 0.05))),
                                        1.0 / 3.0, 3.0)
                           : 1.0;
      const double lo = band.frequencyHz * std::pow(2.0, -w / 2.0);
      const double hi = band.frequencyHz * std::pow(2.0, w / 2.0);
      const float O = RangeLevel(ownPowers, lo, hi);
      const float depth = -std::min(band.rangeDb, 0.0f);
      const bool keyed = band.sourceSlot >= 0;
      const float* src = sourceLevels ? sourceLevels[b] : nullptr;
      if (src && src != converted) {
        ToPowers(src, sourcePowers);
        converted = src;
      }
      const float S = src ? RangeLevel(sourcePowers, lo, hi) : -120.0f;
      const float x = keyed ? S : O;
      // Levels at or below -70 dB leave the slow average alone, so a pause does not pull the
      // automatic threshold down. The first audible level is taken as it is, without gliding up
      // from the start value.
      if (x > -70.0f) {
        if (d.slow < -150.0f)
          d.slow = x;
        else
          follow(d.slow, x, 3.0);
      }
      follow(d.fast, x, 0.005);
      follow(d.medium, x, 0.3);
      if (x > -70.0f) follow(d.excursion, std::max(d.fast - d.medium, 0.0f), 1.0);
      const float slow = d.slow < -150.0f ? -40.0f : d.slow;
      float T;
      if (!keyed) {
        T = band.autoThreshold ? std::clamp(slow, -70.0f, -6.0f) : band.thresholdDb;
        if (O > -70.0f) {
          const float over = O - T;
          // Soft knee of 3 dB on either side of the threshold, then a slope of 0.6. Both parts
          // give 1.8 dB at over = 3, and over = 6 gives 3.6 dB, before the limit by depth.
          target = over <= -3.0f ? 0.0f : over < 3.0f ? 0.6f * (over + 3.0f) * (over + 3.0f) / 12.0f : 0.6f * over;
          target = std::min(target, depth);
        }
      } else {
        T = band.autoThreshold ? std::clamp(slow - 12.0f, -70.0f, -10.0f) : band.thresholdDb;
        if (src && O > -70.0f) {
          // The source has to rise 6 dB above the threshold for full effect, with a smooth fade
          // below that; the cut grows with how much the own signal covers it. With S = -30, T =
          // -36 and O = -32, a is 1 and the target is 4 dB, if depth allows.
          const float a = std::clamp((S - T) / 6.0f, 0.0f, 1.0f);
          const float m = std::clamp(O - S + 6.0f, 0.0f, depth);
          target = a * a * (3.0f - 2.0f * a) * m;
        }
      }
      thresholdDb[b] = T;
    }
    const float attack = band.autoAttack ? DefaultAttackMs(band.frequencyHz) : band.attackMs;
    const float release =
        band.autoRelease
            ? DefaultReleaseMs(band.frequencyHz) * std::clamp(std::exp2((3.0f - d.excursion) / 6.0f), 0.5f, 2.0f)
            : band.releaseMs;
    releaseMs[b] = release;
    // A band that is no longer eligible has a target of 0, so its reduction fades out with the
    // release time.
    const float t = target > d.reduction ? attack : release;
    follow(d.reduction, target, std::max(t, 0.5f) / 1000.0);
    if (d.reduction < 1e-4f) d.reduction = 0.0f;
    // Averaged only while the band is asked to work, so pauses do not dilute the displayed value.
    if (target > 0.05f) follow(d.average, d.reduction, 2.0);
    dynamicGain[b] = -d.reduction;
    currentChangeDb[b] = -d.reduction;
    averageChangeDb[b] = -d.average;
  }
}

// Runs each band as a state variable filter directly on the buffer, one after the other.
// Coefficients are recomputed on every call because dynamicGain moves from chunk to chunk. The
// oversampled path uses it too, with doubled frames and rate.
void Processor::ProcessZeroLatency(float* const* ch, int n, int frames, double rate)
{
  for (int b = 0; b < kBandCount; ++b) {
    const Band& band = current.bands[b];
    if (!BandCounts(band)) continue;
    // The tangent grows without bound towards half the sample rate, so the frequency stays below
    // it.
    const double fc = std::min(double(band.frequencyHz), 0.49 * rate);
    double g = std::tan(M_PI * fc / rate);
    double k = 1.0 / std::max(double(band.q), 0.1);
    const double A = std::pow(10.0, (dynamicGain[b] + band.gainDb) / 40.0);
    double m0 = 1, m1 = 0, m2 = 0;
    switch (band.type) {
    case kBell:
      k = 1.0 / (std::max(double(band.q), 0.1) * A);
      m1 = k * (A * A - 1.0);
      break;
    case kHighPass: m1 = -k; m2 = -1; break;
    case kLowPass: m0 = 0; m1 = 0; m2 = 1; break;
    case kLowShelf:
      // Shifting g by the root of A puts half the shelf's dB value at the set frequency: a +6 dB
      // shelf reaches +3 dB there.
      g /= std::sqrt(A);
      m1 = k * (A - 1.0);
      m2 = A * A - 1.0;
      break;
    default:
      g *= std::sqrt(A);
      m0 = A * A;
      m1 = k * (1.0 - A) * A;
      m2 = 1.0 - A * A;
      break;
    }
    const float a1 = float(1.0 / (1.0 + g * (g + k))), a2 = float(g * a1), a3 = float(g * a2);
    const float fm0 = float(m0), fm1 = float(m1), fm2 = float(m2);
    for (int c = 0; c < n; ++c) {
      float s1 = filterState[c][b][0], s2 = filterState[c][b][1];
      float* x = ch[c];
      for (int i = 0; i < frames; ++i) {
        const float e = x[i] - s2;
        const float bp = a1 * s1 + a2 * e;
        const float lp = s2 + a2 * s1 + a3 * e;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
        x[i] = fm0 * x[i] + fm1 * bp + fm2 * lp;
      }
      // A state that became infinite or NaN is dropped here, otherwise it would spoil every later
      // block.
      filterState[c][b][0] = std::isfinite(s1) ? s1 : 0.0f;
      filterState[c][b][1] = std::isfinite(s2) ? s2 : 0.0f;
    }
  }
}

void Processor::ProcessOversampled(float* const* ch, int n, int frames)
{
  float up[2][2 * kChunk];
  for (int c = 0; c < n; ++c) {
    int p = interpIndex;
    for (int i = 0; i < frames; ++i)
      for (int half = 0; half < 2; ++half) {
        // Every second sample is a zero, which halves the level after filtering, so the real
        // sample is doubled. Each value is written twice, kTaps apart, so the window read below is
        // contiguous without wrapping.
        const float v = half == 0 ? 2.0f * ch[c][i] : 0.0f;
        interpHistory[c][p] = interpHistory[c][p + kTaps] = v;
        // The newest sample sits at p + kTaps, the oldest at p + 1.
        const float* h = &interpHistory[c][p + 1];
        float acc = 0.0f;
        for (int t = 0; t < kTaps; ++t) acc += taps[t] * h[kTaps - 1 - t];
        up[c][2 * i + half] = acc;
        p = (p + 1) % kTaps;
      }
  }
  interpIndex = (interpIndex + 2 * frames) % kTaps;
  float* upPtrs[2] = {up[0], up[1]};
  ProcessZeroLatency(upPtrs, n, 2 * frames, 2.0 * sampleRate);
  for (int c = 0; c < n; ++c) {
    int p = decimIndex;
    for (int i = 0; i < frames; ++i)
      for (int half = 0; half < 2; ++half) {
        const float v = up[c][2 * i + half];
        decimHistory[c][p] = decimHistory[c][p + kTaps] = v;
        // Both samples enter the history, but only one of two is kept, so the filter runs for that
        // one alone. The two filters together delay by 62 samples at the double rate, 31 at the
        // normal one.
        if (half == 0) {
          const float* h = &decimHistory[c][p + 1];
          float acc = 0.0f;
          for (int t = 0; t < kTaps; ++t) acc += taps[t] * h[kTaps - 1 - t];
          ch[c][i] = acc;
        }
        p = (p + 1) % kTaps;
      }
  }
  decimIndex = (decimIndex + 2 * frames) % kTaps;
}

void Processor::DesignLinearPhaseKernel()
{
  bool changed = redesign;
  // Changes up to 0.05 dB from the gains of the last kernel are ignored, which saves two
  // transforms per block while dynamics stand still.
  for (int b = 0; b < kBandCount && !changed; ++b)
    if (BandCounts(current.bands[b]) && std::fabs(dynamicGain[b] - kernelGains[b]) > 0.05f) changed = true;
  if (!changed) return;
  redesign = false;
  std::copy(std::begin(dynamicGain), std::end(dynamicGain), std::begin(kernelGains));
  for (int k = 0; k <= kHalf; ++k) {
    const double f = std::max(k * sampleRate / kFftSize, 1.0);
    double m = 1.0;
    for (int b = 0; b < kBandCount; ++b) m *= BandMagnitude(current.bands[b], f, dynamicGain[b]);
    magnitude[size_t(k)] = m;
  }
  // A real, mirrored spectrum gives a real impulse response that is symmetrical about index 0, and
  // this symmetry is what makes the phase linear.
  for (int k = 0; k < kFftSize; ++k)
    lpWork[size_t(k)] = {float(magnitude[size_t(k <= kHalf ? k : kFftSize - k)]), 0.0f};
  fft.Transform(lpWork.data(), true);
  for (int i = 0; i < kFftSize; ++i) {
    if (i > kHalf) {
      lpKernel[size_t(i)] = {};
      continue;
    }
    const double w = 0.42 - 0.5 * std::cos(2.0 * M_PI * i / kHalf) + 0.08 * std::cos(4.0 * M_PI * i / kHalf);
    // The rotation moves the centre of the response into the first kHalf + 1 values, and the
    // Blackman window fades its ends. The rest stays zero so that the convolution has room for its
    // tail.
    lpKernel[size_t(i)] = {float(lpWork[size_t((i + 3072) % kFftSize)].real() / kFftSize * w), 0.0f};
  }
  fft.Transform(lpKernel.data(), false);
}

void Processor::ProcessLinearPhase(float* const* ch, int n, int frames)
{
  for (int i = 0; i < frames; ++i) {
    const std::complex<float> out = lpOutput[size_t(lpPosition)];
    // The kernel is real in time, so one complex transform filters both channels at once, the
    // first as real part and the second as imaginary part, without mixing them.
    lpInput[size_t(lpPosition)] = {ch[0][i], n > 1 ? ch[1][i] : 0.0f};
    ch[0][i] = out.real();
    if (n > 1) ch[1][i] = out.imag();
    // Until a block of kHalf samples is full, samples are only exchanged with the result of the
    // block before. The heavy work falls on the sample that completes the block.
    if (++lpPosition < kHalf) continue;
    lpPosition = 0;
    DesignLinearPhaseKernel();
    std::copy(lpInput.begin(), lpInput.end(), lpWork.begin());
    std::fill(lpWork.begin() + kHalf, lpWork.end(), std::complex<float>{});
    fft.Transform(lpWork.data(), false);
    for (int k = 0; k < kFftSize; ++k) lpWork[size_t(k)] *= lpKernel[size_t(k)];
    fft.Transform(lpWork.data(), true);
    const float scale = 1.0f / kFftSize;
    for (int k = 0; k < kHalf; ++k) {
      // Overlap-add: the second half of each result reaches into the next block and is kept in
      // lpTail until then.
      lpOutput[size_t(k)] = lpWork[size_t(k)] * scale + lpTail[size_t(k)];
      lpTail[size_t(k)] = lpWork[size_t(k + kHalf)] * scale;
    }
  }
}

void Processor::Process(float* const* channels, int channelCount, int frames, const float* ownLevels,
                        const float* const* sourceLevels)
{
  Update();
  const int n = std::min(channelCount, 2);
  bool anyUsed = false;
  for (const Band& b : current.bands) anyUsed = anyUsed || b.used;
  // Modes 1 and 2 delay the signal even without a band in use, so only mode 0 may leave the
  // channels untouched.
  if (!anyUsed && current.mode == 0) {
    std::fill(std::begin(currentChangeDb), std::end(currentChangeDb), 0.0f);
    return;
  }
  const int latency = kModeLatency[current.mode];
  for (int offset = 0; offset < frames; offset += kChunk) {
    const int m = std::min(kChunk, frames - offset);
    float* ch[2] = {channels[0] + offset, n > 1 ? channels[1] + offset : nullptr};
    ComputeDynamics(m, ownLevels, sourceLevels);
    float dry[2][kChunk];
    for (int c = 0; c < n; ++c) {
      std::vector<float>& ring = dryRing[c];
      for (int i = 0; i < m; ++i) {
        const int w = (dryPosition + i) & (kFftSize - 1);
        ring[size_t(w)] = ch[c][i];
        // The dry copy is delayed by the latency of the mode, so that the bypass fade and
        // listening stay aligned with the filtered signal. The mask needs kFftSize to be a power
        // of two.
        dry[c][i] = ring[size_t((w - latency) & (kFftSize - 1))];
      }
    }
    dryPosition = (dryPosition + m) & (kFftSize - 1);

    if (current.mode == 0)
      ProcessZeroLatency(ch, n, m, sampleRate);
    else if (current.mode == 1)
      ProcessOversampled(ch, n, m);
    else
      ProcessLinearPhase(ch, n, m);

    const float target = bypass ? 1.0f : 0.0f;
    // Skipped only when the dry signal is fully faded out. In full bypass the mix still runs,
    // because it is what replaces the filtered signal.
    if (!(dryMix == target && target == 0.0f)) {
      // A full fade takes 50 ms, which is 2400 samples at 48000 Hz, so switching bypass does not
      // click.
      const float step = float(1.0 / std::max(0.05 * sampleRate, 1.0));
      for (int i = 0; i < m; ++i) {
        dryMix = dryMix < target ? std::min(dryMix + step, target) : std::max(dryMix - step, target);
        for (int c = 0; c < n; ++c) ch[c][i] += (dry[c][i] - ch[c][i]) * dryMix;
      }
    }

    const int lb = current.listenBand;
    if (lb >= 0 && lb < kBandCount && BandCounts(current.bands[lb])) {
      const Band& band = current.bands[lb];
      // The filter memory belongs to the band heard before, so it starts from zero when the choice
      // changes.
      if (listenInEffect != lb)
        for (auto& s : listenState) s[0] = s[1] = 0.0f;
      listenInEffect = lb;
      const double fc = std::min(0.45 * sampleRate, double(band.frequencyHz));
      const double g = std::tan(M_PI * fc / sampleRate);
      const double k = 1.0 / std::max(double(band.q), 0.3);
      const float a1 = float(1.0 / (1.0 + g * (g + k))), a2 = float(g * a1), a3 = float(g * a2);
      for (int c = 0; c < n; ++c) {
        float s1 = listenState[c][0], s2 = listenState[c][1];
        for (int i = 0; i < m; ++i) {
          // Listening replaces the output, even in bypass, with the part of the unprocessed signal
          // that the band acts on: below the frequency for a high-pass or low shelf, above it for
          // a low-pass or high shelf, around it for a bell.
          const float x = dry[c][i];
          const float e = x - s2;
          const float bp = a1 * s1 + a2 * e;
          const float lp = s2 + a2 * s1 + a3 * e;
          s1 = 2.0f * bp - s1;
          s2 = 2.0f * lp - s2;
          const float hp = x - float(k) * bp - lp;
          ch[c][i] = band.type == kHighPass || band.type == kLowShelf   ? lp
                     : band.type == kLowPass || band.type == kHighShelf ? hp
                                                                        : bp * float(k);
        }
        listenState[c][0] = std::isfinite(s1) ? s1 : 0.0f;
        listenState[c][1] = std::isfinite(s2) ? s2 : 0.0f;
      }
    } else {
      listenInEffect = -1;
    }
  }
}

}  // namespace levora::eq
