#include "MatrixEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace vrenn {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFlushFloor = 1e-30;

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

// Quarter-cosine law of pans and balance: the far side fades, the near side stays at unity.
double FarSide(double p) { return std::cos(std::fabs(p) * kPi / 2.0); }

// Flushes denormal-range values to zero, and non-finite ones too: one bad input sample must not poison a recursive
// state until the next reset.
inline double Flushed(double v)
{
  const double m = std::fabs(v);
  return m >= kFlushFloor && m <= DBL_MAX ? v : 0.0;
}

struct MeterState {
  double z, eL, eR, eLR, peak;
};

// The matrix of one set of coefficients, folded: every stage but the mono-bass filter is linear, so the input
// stage, encoding, gains, width and rotation make one 2 x 2 matrix onto (Mr, Sr), and pans, swap, mono check,
// output format and gain, solos, balance and mutes another onto the outputs from (Mr, S2).
struct Mix {
  double q11, q12, q21, q22;  // (x1, x2) -> (Mr, Sr)
  double h;                   // mono-bass filter gain g / (1 + g)
  double monoBass;            // c6
  double p1M, p1S, p2M, p2S;  // (Mr, S2) -> (out1, out2)
  double dry;                 // bypass share of the untouched input
  double k;                   // M/S share of the metered pair
};

Mix Fold(const double* c)
{
  Mix m;
  // Input gain, polarity and swap: A = A1 x1 + A2 x2, B = B1 x1 + B2 x2.
  const double is = c[cInputSwap];
  const double A1 = (1.0 - is) * c[cInputGain1], A2 = is * c[cInputGain2];
  const double B1 = is * c[cInputGain1], B2 = (1.0 - is) * c[cInputGain2];
  // Encoding with mid and side gains and width.
  const double inMS = c[cInputIsMS];
  const double e = (1.0 - inMS) * 0.5;
  const double sideGain = c[cSideGain] * c[cWidth];
  const double mA = c[cMidGain] * (e + inMS), mB = c[cMidGain] * e;
  const double sA = sideGain * e, sB = sideGain * (inMS - e);
  const double Mx1 = mA * A1 + mB * B1, Mx2 = mA * A2 + mB * B2;
  const double Sx1 = sA * A1 + sB * B1, Sx2 = sA * A2 + sB * B2;
  // Rotation.
  const double cs = c[cRotationCos], sn = c[cRotationSin];
  m.q11 = cs * Mx1 + sn * Sx1;
  m.q12 = cs * Mx2 + sn * Sx2;
  m.q21 = cs * Sx1 - sn * Mx1;
  m.q22 = cs * Sx2 - sn * Mx2;

  const double g = c[cMonoBassFilter];
  m.h = g / (1.0 + g);
  m.monoBass = c[cMonoBassOn];

  // Decoding with pans, output swap and mono check, as (Mr, S2) -> (L3, R3).
  const double sideRight = c[cSideToRight] * c[cSideSignRight];
  const double sw = c[cOutputSwap], mo = c[cMonoCheck];
  const double L2M = (1.0 - sw) * c[cMidToLeft] + sw * c[cMidToRight];
  const double L2S = (1.0 - sw) * c[cSideToLeft] + sw * sideRight;
  const double R2M = sw * c[cMidToLeft] + (1.0 - sw) * c[cMidToRight];
  const double R2S = sw * c[cSideToLeft] + (1.0 - sw) * sideRight;
  const double keep = 1.0 - 0.5 * mo, share = 0.5 * mo;
  const double L3M = keep * L2M + share * R2M, L3S = keep * L2S + share * R2S;
  const double R3M = share * L2M + keep * R2M, R3S = share * L2S + keep * R2S;
  // Output format, gain, flip and bypass fade.
  const double G = (1.0 - 2.0 * c[cFlip]) * c[cOutputGain] * c[cWet];
  const double outMS = c[cOutputIsMS], lr = 1.0 - outMS;
  const double O1M = G * (lr * L3M + outMS), O1S = G * lr * L3S;
  const double O2M = G * lr * R3M, O2S = G * (lr * R3S + outMS * (1.0 - 2.0 * sw) * (1.0 - mo));
  // Solo routing, balance and mutes.
  m.p1M = c[cLeftGain] * (c[cFirstToOut1] * O1M + c[cSecondToOut1] * O2M);
  m.p1S = c[cLeftGain] * (c[cFirstToOut1] * O1S + c[cSecondToOut1] * O2S);
  m.p2M = c[cRightGain] * (c[cFirstToOut2] * O1M + c[cSecondToOut2] * O2M);
  m.p2S = c[cRightGain] * (c[cFirstToOut2] * O1S + c[cSecondToOut2] * O2S);

  m.dry = 1.0 - c[cWet];
  m.k = outMS * c[cWet];
  return m;
}

// One sample through the folded matrix.
inline void RunSample(const Mix& m, double x1, double x2, double& out1, double& out2, MeterState& st, double d,
                      float& meterL, float& meterR)
{
  const double Mr = m.q11 * x1 + m.q12 * x2;
  const double Sr = m.q21 * x1 + m.q22 * x2;

  // Mono bass: a one-pole low-pass in trapezoidal form on the side; what it passes is taken out of the side.
  const double v = (Sr - st.z) * m.h;
  const double lp = st.z + v;
  st.z = Flushed(lp + v);
  const double S2 = Sr - m.monoBass * lp;

  out1 = m.p1M * Mr + m.p1S * S2 + m.dry * x1;
  out2 = m.p2M * Mr + m.p2S * S2 + m.dry * x2;

  // An M/S output is metered as the left and right it decodes to; a bypassed one as it stands.
  const double left = out1 + m.k * out2;
  const double right = m.k * (out1 - out2) + (1.0 - m.k) * out2;

  st.eL = Flushed(d * st.eL + (1.0 - d) * left * left);
  st.eR = Flushed(d * st.eR + (1.0 - d) * right * right);
  st.eLR = Flushed(d * st.eLR + (1.0 - d) * left * right);
  st.peak = Flushed(std::max({std::fabs(out1), std::fabs(out2), d * st.peak}));

  meterL = float(left);
  meterR = float(right);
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

  // c: the coefficients of the current sample; step: the increments of the running ramps, 0 for settled ones.
  std::array<double, kNumCoeffs> c, step;
  int32_t untilNextEnd = 0;  // samples until the first running ramp ends; 0 when none runs
  auto findNextEnd = [&] {
    untilNextEnd = 0;
    for (size_t k = 0; k < size_t(kNumCoeffs); ++k) {
      const int32_t left = mRamps[k].remaining;
      step[k] = left > 0 ? mRamps[k].step : 0.0;
      if (left > 0 && (untilNextEnd == 0 || left < untilNextEnd)) untilNextEnd = left;
    }
  };
  for (size_t k = 0; k < size_t(kNumCoeffs); ++k) c[k] = mRamps[k].value;
  findNextEnd();

  ScopeRing* ring = mRing;
  uint32_t count = ring ? ring->writeCount.load(std::memory_order_relaxed) : 0;
  auto runSample = [&](const Mix& mix, int i) {
    float meterL, meterR;
    // Both inputs are read before either output is written, so in-place buffers work.
    RunSample(mix, in1[i], in2[i], out1[i], out2[i], st, d, meterL, meterR);
    if (ring) {
      ScopeRing::Point& p = ring->points[count % ScopeRing::kSize];
      p.x.store(meterL, std::memory_order_relaxed);
      p.y.store(meterR, std::memory_order_relaxed);
      ++count;
    }
  };

  int i = 0;
  // Ramping part, in segments that end on the block's end or where a ramp ends: every ramp advances before each
  // sample, and one that ends lands exactly on its target.
  while (i < n && untilNextEnd > 0) {
    const int32_t length = std::min<int32_t>(untilNextEnd, n - i);
    for (int32_t j = 1; j < length; ++j) {
      for (size_t k = 0; k < size_t(kNumCoeffs); ++k) c[k] += step[k];
      runSample(Fold(c.data()), i++);
    }
    for (size_t k = 0; k < size_t(kNumCoeffs); ++k) {
      Ramp& r = mRamps[k];
      if (r.remaining <= 0) continue;
      r.remaining -= length;
      c[k] = r.remaining == 0 ? r.target : c[k] + step[k];
      r.value = c[k];
    }
    runSample(Fold(c.data()), i++);
    findNextEnd();
  }
  // Settled part: constant coefficients.
  if (i < n) {
    const Mix mix = Fold(c.data());
    for (; i < n; ++i) runSample(mix, i);
  }
  // Published once per block; a reader that overlaps the block copies the points of the blocks before it.
  if (ring) ring->writeCount.store(count, std::memory_order_relaxed);

  mMonoBassState = st.z;
  mEL = st.eL;
  mER = st.eR;
  mELR = st.eLR;
  mPeak = st.peak;
}

}  // namespace vrenn
