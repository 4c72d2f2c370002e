/*
 * Turns learned loudness and band levels into one gain per track, fitted to a pink-noise shape.
 * PinkReference supplies the shape, MixPowerLufs sums loudness and BandDeviationDb measures a
 * track's distance from the shape; SolvePinkGains joins these into a solution whose vectors share
 * the index of the inputs. Loudness is added as power, and minus infinity stands for no level.
 */
#include "PinkMix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace levora {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}

PinkMixSolution::PinkMixSolution() : mixLufs(-kInf) { targetBandsDb.fill(-kInf); }

PinkReferenceLevels ComputePinkReference()
{
  LoudnessMeter meter;
  meter.Init(48000.0, 1);
  BandAnalyzer analyzer;
  analyzer.DesignFilters(48000.0, 1);
  // Xorshift maps zero to zero, so the seed must stay nonzero; a fixed seed makes the noise
  // repeatable.
  uint32_t s = 0x9E3779B9u;
  float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  auto next = [&]() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    const float w = float(s) * 4.656612873077393e-10f - 1.0f;  // 2^-31
    b1 = 0.99332f * b1 + 0.0750759f * w;
    b0 = 0.99886f * b0 + 0.0555179f * w;
    b2 = 0.969f * b2 + 0.153852f * w;
    b3 = 0.8665f * b3 + 0.3104856f * w;
    b4 = 0.55f * b4 + 0.5329522f * w;
    b5 = -0.7616f * b5 - 0.016898f * w;
    const float pink = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362f * w) * 0.11f;
    b6 = 0.115926f * w;
    return pink;
  };
  // Drops the start, where the filters still build up from zero.
  for (int i = 0; i < 1000; ++i) next();
  std::vector<float> block(4800);
  const float* ch[1] = {block.data()};
  for (int b = 0; b < 200; ++b) {
    for (float& x : block) x = next();
    meter.Process(ch, 1, 4800);
    analyzer.Process(ch, 1, 4800);
  }
  PinkReferenceLevels r;
  r.integratedLufs = float(meter.IntegratedLufs());
  r.bandsDb = analyzer.BandLevelsDb();
  return r;
}

const PinkReferenceLevels& PinkReference()
{
  static const PinkReferenceLevels reference = ComputePinkReference();
  return reference;
}

float MixPowerLufs(const std::vector<PinkMixInput>& inputs)
{
  double S = 0.0;
  for (const PinkMixInput& in : inputs) {
    const double v = double(in.measuredLufs) + in.appliedGainDb + in.levelPlaneDb;
    // A track without a finite level adds no power; two at -10 give about -7.
    if (std::isfinite(v)) S += std::pow(10.0, v / 10.0);
  }
  return S > 0.0 ? float(10.0 * std::log10(S)) : -kInf;
}

float BandDeviationDb(const PinkMixInput& input, const BandLevels& target)
{
  float d[kNumBands];
  int n = 0;
  for (int k = 0; k < kNumBands; ++k)
    if (std::isfinite(input.bandsDb[size_t(k)])) d[n++] = input.bandsDb[size_t(k)] - target[size_t(k)];
  if (n == 0) return -kInf;
  // Averages the lowest differences, up to three, so a few strong bands don't decide: -4, -1, 2
  // and 8 dB give -1.
  std::sort(d, d + n);
  const int m = std::min(n, 3);
  float sum = 0.0f;
  for (int i = 0; i < m; ++i) sum += d[i];
  return sum / float(m);
}

PinkMixSolution SolvePinkGains(const std::vector<PinkMixInput>& inputs, float x)
{
  const size_t n = inputs.size();
  PinkMixSolution sol;
  sol.gainsDb.assign(n, 0.0f);
  sol.adjusted.assign(n, false);
  BandLevels none;
  none.fill(-kInf);
  sol.deviationDb.assign(n, none);
  sol.overlapShare.assign(n, 0.0f);
  if (!std::isfinite(x)) return sol;

  sol.mixLufs = x;
  const PinkReferenceLevels& R = PinkReference();
  for (int k = 0; k < kNumBands; ++k) sol.targetBandsDb[size_t(k)] = R.bandsDb[size_t(k)] + (x - R.integratedLufs);

  std::vector<float> u(n, -kInf);
  double S = 0.0, T = 0.0;
  for (size_t j = 0; j < n; ++j) {
    const PinkMixInput& in = inputs[j];
    sol.gainsDb[j] = in.appliedGainDb;
    if (!std::isfinite(in.measuredLufs)) continue;
    u[j] = BandDeviationDb(in, sol.targetBandsDb);
    // Locked tracks and tracks without a finite band keep their gain; T holds the power the solve
    // can't move.
    if (in.locked || !std::isfinite(u[j])) {
      T += std::pow(10.0, (double(in.appliedGainDb) + in.measuredLufs + in.levelPlaneDb) / 10.0);
    } else {
      sol.adjusted[j] = true;
      S += std::pow(10.0, (double(in.measuredLufs) - u[j] + in.levelPlaneDb) / 10.0);
    }
  }
  if (S > 0.0) {
    // The adjustable tracks get the power T leaves over. If T alone reaches the goal, they get a
    // hundredth of it, which keeps the logarithm defined. Two tracks at -20 with u of 2 and -4 and
    // a goal of -17 give an offset near -2, so gains near -4 and +2.
    double B = std::pow(10.0, x / 10.0) - T;
    if (B <= 0.0) B = std::pow(10.0, (x - 20.0) / 10.0);
    sol.offsetDb = float(10.0 * std::log10(B / S));
    // The clamp follows the offset, so a track that hits a limit leaves the mix off its goal.
    for (size_t j = 0; j < n; ++j)
      if (sol.adjusted[j]) sol.gainsDb[j] = std::clamp(sol.offsetDb - u[j], -60.0f, 40.0f);
    sol.solved = true;
  }
  for (size_t j = 0; j < n; ++j)
    for (int k = 0; k < kNumBands; ++k)
      sol.deviationDb[j][size_t(k)] = inputs[j].bandsDb[size_t(k)] + sol.gainsDb[j] + inputs[j].levelPlaneDb -
                                      sol.targetBandsDb[size_t(k)];
  for (size_t j = 0; j < n; ++j) {
    int c = 0, m = 0;
    for (int k = 0; k < kNumBands; ++k) {
      const float dj = sol.deviationDb[j][size_t(k)];
      // Written as a negation so that NaN is skipped too.
      if (!(dj > 0.0f)) continue;
      ++c;
      for (size_t l = 0; l < n; ++l) {
        const float dl = sol.deviationDb[l][size_t(k)];
        if (l != j && dl > 0.0f && std::fabs(dl - dj) < 6.0f) {
          ++m;
          // One close neighbour is enough, so a band counts once: 2 of 8 raised bands give 0.25.
          break;
        }
      }
    }
    sol.overlapShare[j] = c > 0 ? float(m) / float(c) : 0.0f;
  }
  return sol;
}

}  // namespace levora
