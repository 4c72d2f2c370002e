#include "MatrixEngine.h"

#include "kit/core/CpuClones.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vrenn {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFlushFloor = 1e-30;

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

// Quarter-cosine law of pans and balance: the far side fades, the near side stays at unity.
double FarSide(double p) { return std::cos(std::fabs(p) * kPi / 2.0); }

// Flushes denormal-range values to zero, and non-finite ones too: one bad input sample must not poison a recursive
// state until the next reset. One compare of the magnitude's bits, taken as a branch that is practically never
// taken, so the recursions that pass through it do not wait for it.
inline double Flushed(double v)
{
  constexpr uint64_t kFloorBits = std::bit_cast<uint64_t>(kFlushFloor);
  constexpr uint64_t kInfinityBits = 0x7FF0000000000000u;
  const uint64_t magnitude = std::bit_cast<uint64_t>(v) & ~(uint64_t(1) << 63);
  if (__builtin_expect(magnitude - kFloorBits >= kInfinityBits - kFloorBits, 0)) return 0.0;
  return v;
}

struct MeterState {
  double z, eL, eR, eLR, peak;
};

// Eight samples' coefficients side by side: a ramp folds its samples eight at a time, in one AVX-512 operation, two
// AVX2 or four SSE2 ones, whichever the processor has.
using Lanes = double __attribute__((vector_size(64)));
constexpr int kLanes = 8;
// Samples per pass: the straight stages run over a pass as loops the compiler vectorizes, the recursive ones (the
// mono-bass filter and the meters) as short scalar loops with nothing else in them.
constexpr int kChunk = 32;

// The matrix of one set of coefficients, folded: every stage but the mono-bass filter is linear, so the input
// stage, encoding, gains, width and rotation make one 2 x 2 matrix onto (Mr, Sr), and pans, swap, mono check,
// output format and gain, solos, balance and mutes another onto the outputs from (Mr, S2).
template <typename T>
struct MixOf {
  T q11, q12, q21, q22;  // (x1, x2) -> (Mr, Sr)
  T h;                   // mono-bass filter gain g / (1 + g)
  T monoBass;            // c6
  T p1M, p1S, p2M, p2S;  // (Mr, S2) -> (out1, out2)
  T dry;                 // bypass share of the untouched input
  T k;                   // M/S share of the metered pair
};
using Mix = MixOf<double>;

template <typename T>
[[gnu::always_inline]] inline MixOf<T> Fold(const T* c)
{
  MixOf<T> m;
  // Input gain, polarity and swap: A = A1 x1 + A2 x2, B = B1 x1 + B2 x2.
  const T is = c[cInputSwap];
  const T A1 = (1.0 - is) * c[cInputGain1], A2 = is * c[cInputGain2];
  const T B1 = is * c[cInputGain1], B2 = (1.0 - is) * c[cInputGain2];
  // Encoding with mid and side gains and width.
  const T inMS = c[cInputIsMS];
  const T e = (1.0 - inMS) * 0.5;
  const T sideGain = c[cSideGain] * c[cWidth];
  const T mA = c[cMidGain] * (e + inMS), mB = c[cMidGain] * e;
  const T sA = sideGain * e, sB = sideGain * (inMS - e);
  const T Mx1 = mA * A1 + mB * B1, Mx2 = mA * A2 + mB * B2;
  const T Sx1 = sA * A1 + sB * B1, Sx2 = sA * A2 + sB * B2;
  // Rotation.
  const T cs = c[cRotationCos], sn = c[cRotationSin];
  m.q11 = cs * Mx1 + sn * Sx1;
  m.q12 = cs * Mx2 + sn * Sx2;
  m.q21 = cs * Sx1 - sn * Mx1;
  m.q22 = cs * Sx2 - sn * Mx2;

  const T g = c[cMonoBassFilter];
  m.h = g / (1.0 + g);
  m.monoBass = c[cMonoBassOn];

  // Decoding with pans, output swap and mono check, as (Mr, S2) -> (L3, R3).
  const T sideRight = c[cSideToRight] * c[cSideSignRight];
  const T sw = c[cOutputSwap], mo = c[cMonoCheck];
  const T L2M = (1.0 - sw) * c[cMidToLeft] + sw * c[cMidToRight];
  const T L2S = (1.0 - sw) * c[cSideToLeft] + sw * sideRight;
  const T R2M = sw * c[cMidToLeft] + (1.0 - sw) * c[cMidToRight];
  const T R2S = sw * c[cSideToLeft] + (1.0 - sw) * sideRight;
  const T keep = 1.0 - 0.5 * mo, share = 0.5 * mo;
  const T L3M = keep * L2M + share * R2M, L3S = keep * L2S + share * R2S;
  const T R3M = share * L2M + keep * R2M, R3S = share * L2S + keep * R2S;
  // Output format, gain, flip and bypass fade.
  const T G = (1.0 - 2.0 * c[cFlip]) * c[cOutputGain] * c[cWet];
  const T outMS = c[cOutputIsMS], lr = 1.0 - outMS;
  const T O1M = G * (lr * L3M + outMS), O1S = G * lr * L3S;
  const T O2M = G * lr * R3M, O2S = G * (lr * R3S + outMS * (1.0 - 2.0 * sw) * (1.0 - mo));
  // Solo routing, balance and mutes.
  m.p1M = c[cLeftGain] * (c[cFirstToOut1] * O1M + c[cSecondToOut1] * O2M);
  m.p1S = c[cLeftGain] * (c[cFirstToOut1] * O1S + c[cSecondToOut1] * O2S);
  m.p2M = c[cRightGain] * (c[cFirstToOut2] * O1M + c[cSecondToOut2] * O2M);
  m.p2S = c[cRightGain] * (c[cFirstToOut2] * O1S + c[cSecondToOut2] * O2S);

  m.dry = 1.0 - c[cWet];
  m.k = outMS * c[cWet];
  return m;
}

// The folded matrix of every sample of a pass, one row per field.
struct MixRows {
  alignas(64) double q11[kChunk], q12[kChunk], q21[kChunk], q22[kChunk], h[kChunk], monoBass[kChunk];
  alignas(64) double p1M[kChunk], p1S[kChunk], p2M[kChunk], p2S[kChunk], dry[kChunk], k[kChunk];

  template <typename T>
  [[gnu::always_inline]] void Store(int j, const MixOf<T>& m)
  {
    constexpr size_t bytes = sizeof(T);
    std::memcpy(q11 + j, &m.q11, bytes), std::memcpy(q12 + j, &m.q12, bytes);
    std::memcpy(q21 + j, &m.q21, bytes), std::memcpy(q22 + j, &m.q22, bytes);
    std::memcpy(h + j, &m.h, bytes), std::memcpy(monoBass + j, &m.monoBass, bytes);
    std::memcpy(p1M + j, &m.p1M, bytes), std::memcpy(p1S + j, &m.p1S, bytes);
    std::memcpy(p2M + j, &m.p2M, bytes), std::memcpy(p2S + j, &m.p2S, bytes);
    std::memcpy(dry + j, &m.dry, bytes), std::memcpy(k + j, &m.k, bytes);
  }
};

// The matrices of samples first .. first + count - 1 of a ramp segment, sample j on c + j × step (the ramps of
// that segment are linear in j). Compiled for AVX2 and for plain x86-64, picked once when the program loads.
KV_CPU_CLONES("avx512f", "avx2", "default") void FoldRamp(const double* c, const double* step, int32_t first,
                                                        int count, MixRows& rows)
{
  for (int j = 0; j < count; j += kLanes) {
    const double at = double(first + j);
    const Lanes offsets{at, at + 1.0, at + 2.0, at + 3.0, at + 4.0, at + 5.0, at + 6.0, at + 7.0};
    Lanes lanes[kNumCoeffs];
    for (size_t k = 0; k < size_t(kNumCoeffs); ++k) lanes[k] = c[k] + offsets * step[k];
    rows.Store(j, Fold(lanes));
  }
}

// A pass of `count` (at most kChunk) samples. kRamping: the matrix of sample j is rows' column j; else `mix` holds
// for all. The straight stages run as loops over the pass that the compiler vectorizes; the mono-bass filter and the
// meters, which depend on the sample before, run as short loops with nothing else in them. Each sample's inputs are
// read before its outputs are written, so in-place buffers work.
template <bool kRamping>
void RunPass(const Mix& mix, const MixRows& rows, const double* in1, const double* in2, double* out1, double* out2,
             int count, MeterState& st, double d, ScopeRing* ring, uint32_t& ringCount)
{
#define KV_MIX(field) (kRamping ? rows.field[j] : mix.field)
  alignas(64) double mr[kChunk], sr[kChunk], lp[kChunk];
  alignas(64) double left[kChunk], right[kChunk], pL[kChunk], pR[kChunk], pLR[kChunk], mag[kChunk];
  for (int j = 0; j < count; ++j) {
    mr[j] = KV_MIX(q11) * in1[j] + KV_MIX(q12) * in2[j];
    sr[j] = KV_MIX(q21) * in1[j] + KV_MIX(q22) * in2[j];
  }

  // Mono bass: a one-pole low-pass in trapezoidal form on the side (v = (Sr - z) h, lp = z + v, z' = lp + v). The
  // state moves as z' = (1 - 2h) z + 2h Sr, one multiply and one add on the recursion.
  double z = st.z;
  for (int j = 0; j < count; ++j) {
    const double h = KV_MIX(h);
    lp[j] = z + (sr[j] - z) * h;
    z = Flushed((1.0 - 2.0 * h) * z + 2.0 * h * sr[j]);
  }
  st.z = z;

  const double share = 1.0 - d;
  for (int j = 0; j < count; ++j) {
    // What the filter passes is taken out of the side.
    const double s2 = sr[j] - KV_MIX(monoBass) * lp[j];
    const double o1 = KV_MIX(p1M) * mr[j] + KV_MIX(p1S) * s2 + KV_MIX(dry) * in1[j];
    const double o2 = KV_MIX(p2M) * mr[j] + KV_MIX(p2S) * s2 + KV_MIX(dry) * in2[j];
    out1[j] = o1;
    out2[j] = o2;
    // An M/S output is metered as the left and right it decodes to; a bypassed one as it stands.
    const double k = KV_MIX(k);
    const double l = o1 + k * o2;
    const double r = k * (o1 - o2) + (1.0 - k) * o2;
    left[j] = l;
    right[j] = r;
    pL[j] = share * l * l;
    pR[j] = share * r * r;
    pLR[j] = share * l * r;
    mag[j] = std::max(std::fabs(o1), std::fabs(o2));
  }
#undef KV_MIX

  double eL = st.eL, eR = st.eR, eLR = st.eLR, peak = st.peak;
  for (int j = 0; j < count; ++j) {
    eL = d * eL + pL[j];
    eR = d * eR + pR[j];
    eLR = d * eLR + pLR[j];
    peak = std::max(mag[j], d * peak);
    // One test for the four: all at least the floor, and their sum finite (NaN and infinity fail it). Only when it
    // fails is each flushed on its own.
    const double smallest = std::min(std::min(eL, eR), std::min(std::fabs(eLR), peak));
    const double sum = eL + eR + std::fabs(eLR) + peak;
    if (__builtin_expect(!(smallest >= kFlushFloor) | !(sum <= DBL_MAX), 0)) {
      eL = Flushed(eL);
      eR = Flushed(eR);
      eLR = Flushed(eLR);
      peak = Flushed(peak);
    }
  }
  st.eL = eL, st.eR = eR, st.eLR = eLR, st.peak = peak;

  if (ring) {
    for (int j = 0; j < count; ++j) {
      ScopeRing::Point& p = ring->points[ringCount % ScopeRing::kSize];
      p.x.store(float(left[j]), std::memory_order_relaxed);
      p.y.store(float(right[j]), std::memory_order_relaxed);
      ++ringCount;
    }
  }
}

}  // namespace

double MatrixEngine::MeterCoeffFor(double sr) { return std::exp(-1.0 / (0.3 * sr)); }

int32_t MatrixEngine::RampLengthFor(double sr) { return std::max<int32_t>(1, int32_t(0.01 * sr)); }

void MatrixEngine::Reset(double sr)
{
  mSampleRate = sr;
  mRampLength = RampLengthFor(sr);
  mMeterCoeff = MeterCoeffFor(sr);
  mMonoBassState = 0.0;
  mEL = mER = mELR = mPeak = 0.0;
  mSnap = true;
}

CoeffTargets MatrixEngine::ComputeTargets(const MatrixSettings& s, double sampleRate)
{
  CoeffTargets t{};
  const bool anySolo = s.solo_mid || s.solo_side;
  const bool onlySoloLeft = s.solo_left && !s.solo_right;
  const bool onlySoloRight = s.solo_right && !s.solo_left;

  t[cInputIsMS] = InputIsMS(s.routing) ? 1.0 : 0.0;
  t[cOutputIsMS] = OutputIsMS(s.routing) ? 1.0 : 0.0;

  const double midGain = DbToGain(std::clamp(s.mid_gain, -60.0, 24.0));
  t[cMidGain] = (s.mute_mid || (anySolo && !s.solo_mid)) ? 0.0 : (s.invert_mid ? -midGain : midGain);
  const double sideGain = DbToGain(std::clamp(s.side_gain, -60.0, 24.0));
  t[cSideGain] = (s.mute_side || (anySolo && !s.solo_side)) ? 0.0 : (s.invert_side ? -sideGain : sideGain);

  t[cWidth] = std::clamp(s.width, 0.0, 200.0) / 100.0;
  t[cMonoBassFilter] = std::tan(kPi * std::clamp(s.mono_bass, 20.0, 500.0) / sampleRate);
  t[cMonoBassOn] = s.mono_bass >= 20.0 ? 1.0 : 0.0;
  t[cOutputGain] = DbToGain(std::clamp(s.output, -60.0, 24.0));
  t[cOutputSwap] = s.swap ? 1.0 : 0.0;
  t[cMonoCheck] = s.mono ? 1.0 : 0.0;
  t[cWet] = s.bypass ? 0.0 : 1.0;
  t[cInputSwap] = s.input_swap ? 1.0 : 0.0;
  t[cFlip] = s.flip ? 1.0 : 0.0;

  const double theta = std::clamp(s.rotation, -180.0, 180.0) * kPi / 180.0;
  t[cRotationCos] = std::cos(theta);
  t[cRotationSin] = std::sin(theta);

  const double p = std::clamp(s.mid_pan, -100.0, 100.0) / 100.0;
  t[cMidToLeft] = p > 0.0 ? FarSide(p) : 1.0;
  t[cMidToRight] = p < 0.0 ? FarSide(p) : 1.0;
  const double q = std::clamp(s.side_pan, -100.0, 100.0) / 100.0;
  t[cSideToLeft] = q > 0.0 ? FarSide(q) : 1.0;
  t[cSideToRight] = q < 0.0 ? FarSide(q) : 1.0;

  const double bal = std::clamp(s.balance, -100.0, 100.0) / 100.0;
  t[cLeftGain] = s.mute_left ? 0.0 : (bal > 0.0 ? FarSide(bal) : 1.0);
  t[cRightGain] = s.mute_right ? 0.0 : (bal < 0.0 ? FarSide(bal) : 1.0);

  const double inputGain = DbToGain(std::clamp(s.input_gain, -60.0, 24.0));
  t[cInputGain1] = s.invert_left ? -inputGain : inputGain;
  t[cInputGain2] = s.invert_right ? -inputGain : inputGain;

  t[cSideSignRight] = (s.solo_side && !s.solo_mid && !s.solo_in_place) ? 1.0 : -1.0;
  t[cFirstToOut1] = onlySoloRight ? 0.0 : 1.0;
  t[cFirstToOut2] = (onlySoloLeft && !s.solo_in_place) ? 1.0 : 0.0;
  t[cSecondToOut1] = (onlySoloRight && !s.solo_in_place) ? 1.0 : 0.0;
  t[cSecondToOut2] = onlySoloLeft ? 0.0 : 1.0;
  return t;
}

void MatrixEngine::SetParams(const MatrixSettings& s)
{
  const CoeffTargets targets = ComputeTargets(s, mSampleRate);
  for (size_t k = 0; k < targets.size(); ++k) {
    Ramp& r = mRamps[k];
    const double t = targets[k];
    if (mSnap) {
      r = Ramp{t, t, 0.0, 0};
    } else if (!(t == r.target)) {  // NaN on either side counts as a change
      r.target = t;
      r.remaining = mRampLength;
      r.step = (t - r.value) / double(mRampLength);
    }
  }
  mSnap = false;
}

void MatrixEngine::Process(const double* const* inputs, double* const* outputs, int n)
{
  const double* in1 = inputs[0];
  const double* in2 = inputs[1];
  double* out1 = outputs[0];
  double* out2 = outputs[1];
  const double d = mMeterCoeff;
  MeterState st{mMonoBassState, mEL, mER, mELR, mPeak};
  ScopeRing* ring = mRing;
  uint32_t ringCount = ring ? ring->writeCount.load(std::memory_order_relaxed) : 0;

  // c: the coefficients reached so far; step: the increments of the running ramps, 0 for settled ones.
  alignas(16) std::array<double, kNumCoeffs> c, step;
  for (size_t k = 0; k < size_t(kNumCoeffs); ++k) c[k] = mRamps[k].value;
  MixRows rows;
  const Mix none{};

  int i = 0;
  while (i < n) {
    int32_t untilNextEnd = 0;  // samples until the first running ramp ends; 0 when none runs
    for (size_t k = 0; k < size_t(kNumCoeffs); ++k) {
      const int32_t left = mRamps[k].remaining;
      step[k] = left > 0 ? mRamps[k].step : 0.0;
      if (left > 0 && (untilNextEnd == 0 || left < untilNextEnd)) untilNextEnd = left;
    }
    if (untilNextEnd == 0) {
      // Settled: one matrix for the rest of the block.
      const Mix mix = Fold(c.data());
      for (; i < n; i += kChunk)
        RunPass<false>(mix, rows, in1 + i, in2 + i, out1 + i, out2 + i, std::min(kChunk, n - i), st, d, ring,
                       ringCount);
      break;
    }
    // Ramping: a segment that ends on the block's end or where the first ramp ends. Sample j of the segment
    // (1-based) runs on c + j × step; where a ramp ends it lands exactly on its target.
    const int32_t length = std::min<int32_t>(untilNextEnd, n - i);
    for (int32_t first = 1; first <= length; first += kChunk) {
      const int count = std::min<int32_t>(kChunk, length - first + 1);
      FoldRamp(c.data(), step.data(), first, count, rows);
      if (first + count - 1 == length) {
        for (size_t k = 0; k < size_t(kNumCoeffs); ++k) {
          Ramp& r = mRamps[k];
          if (r.remaining <= 0) continue;
          r.remaining -= length;
          r.value = r.remaining == 0 ? r.target : c[k] + double(length) * step[k];
        }
        for (size_t k = 0; k < size_t(kNumCoeffs); ++k) c[k] = mRamps[k].value;
        rows.Store(count - 1, Fold(c.data()));
      }
      RunPass<true>(none, rows, in1 + i, in2 + i, out1 + i, out2 + i, count, st, d, ring, ringCount);
      i += count;
    }
  }
  // Published once per block; a reader that overlaps the block copies the points of the blocks before it.
  if (ring) ring->writeCount.store(ringCount, std::memory_order_relaxed);

  mMonoBassState = st.z;
  mEL = st.eL;
  mER = st.eR;
  mELR = st.eLR;
  mPeak = st.peak;
}

}  // namespace vrenn
