// Loudness matching: the nine meters, each chain's match gain moving towards the dry input's loudness, and the
// read-outs the editor shows.
#include <algorithm>
#include <cmath>

#include "ChainEngine.h"

namespace pc {

namespace {
// Mean square of -70 LUFS: at or below it a side counts as silent and the match gain holds.
const double kGate = std::pow(10.0, -6.9309);

float ReadoutLufs(double meanSquare)
{
  return meanSquare > kGate ? float(kelvara::LoudnessMeter::LufsFromMeanSquare(meanSquare)) : -100.f;
}
}  // namespace

double ChainEngine::MeanSquare(const kelvara::LoudnessMeter& meter, int measure)
{
  const int n = meter.ringCount;
  const double length = meter.blockLength;
  switch (measure) {
    case 0:
      return n > 0 ? meter.momentarySum / (std::min(n, kelvara::LoudnessMeter::kMomentaryBlocks) * length) : 0.0;
    case 1:
      return n > 0 ? meter.shortTermSum / (std::min(n, kelvara::LoudnessMeter::kRingSize) * length) : 0.0;
    default:
      return meter.integratedMeanSquare;
  }
}

void ChainEngine::FeedMeter(kelvara::LoudnessMeter& meter, const float* const* chans, int numChannels, int len)
{
  for (int offset = 0; offset < len;) {
    const int count = std::min(meter.blockLength - meter.samplesInBlock, len - offset);
    meter.ProcessFloat(chans, numChannels, offset, count);
    offset += std::max(count, 1);
  }
}

void ChainEngine::RestartIntegration()
{
  inputMeter.RestartIntegration();
  for (int k = 0; k < kNumChains; ++k) {
    chainMeters[k].RestartIntegration();
    outputMeters[k].RestartIntegration();
  }
}

void ChainEngine::UpdateMatch(const EngineSettings& settings, int measure, int len)
{
  const double g = MeanSquare(inputMeter, measure);
  const double a = 1.0 - std::exp(-double(len) / sampleRate / std::max(settings.responseSeconds, 0.001));
  const double range = std::max(settings.rangeDb, 0.0);
  for (int k = 0; k < kNumChains; ++k) {
    const double old = matchDb[k];
    double target = 0.0;
    if (settings.match[k]) {
      const double v = MeanSquare(chainMeters[k], measure);
      target = g > kGate && v > kGate ? 10.0 * std::log10(g / v) : old;
    }
    target = std::clamp(target, -range, range);
    double next = (target - old) * a + old;
    if (std::fabs(target - next) < 1e-6) next = target;
    matchDb[k] = next;
  }
}

void ChainEngine::WriteReadouts(int measure)
{
  inputLoudness.store(ReadoutLufs(MeanSquare(inputMeter, measure)), std::memory_order_relaxed);
  for (int k = 0; k < kNumChains; ++k) {
    chainLoudness[k].store(ReadoutLufs(MeanSquare(outputMeters[k], measure)), std::memory_order_relaxed);
    matchGainDb[k].store(float(matchDb[k]), std::memory_order_relaxed);
  }
}

}  // namespace pc
