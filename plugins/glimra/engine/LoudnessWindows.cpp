#include "LoudnessWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "shared/KWeighting.h"

namespace {

// Transposed direct form II.
inline double Step(kelvara::BiquadSection& f, double x)
{
  const double v = f.b0 * x + f.z1;
  f.z1 = f.b1 * x - f.a1 * v + f.z2;
  f.z2 = f.b2 * x - f.a2 * v;
  return v;
}

// A state below the smallest normal number only creeps towards zero through slow subnormals; the library clears it.
void FlushTiny(kelvara::BiquadSection& f)
{
  if (std::abs(f.z1) < std::numeric_limits<double>::min()) f.z1 = 0.0;
  if (std::abs(f.z2) < std::numeric_limits<double>::min()) f.z2 = 0.0;
}

}  // namespace

void LoudnessWindows::Reset(double sampleRate)
{
  // The library designs for the rate as a whole number, and so do its window lengths.
  const uint64_t rate = uint64_t(sampleRate);
  for (int c = 0; c < 2; ++c) {
    kelvara::KWeighting::Design(double(rate), shelf[c], highPass[c]);
    shelf[c].z1 = shelf[c].z2 = highPass[c].z1 = highPass[c].z2 = 0.0;
  }
  const uint64_t tenth = (rate + 5) / 10;
  momentaryFrames = 4 * tenth;
  shortTermFrames = 30 * tenth;
  const uint64_t blocks = (shortTermFrames + kBlock - 1) / kBlock + 1;
  energy.assign(size_t(blocks * kBlock), 0.0);
  blockSums.assign(size_t(blocks), 0.0);
  total = 0;
}

void LoudnessWindows::Store(double e)
{
  const size_t at = size_t(total % energy.size());
  energy[at] = e;
  ++total;
  if (total % kBlock == 0) {
    const auto last = energy.begin() + ptrdiff_t(at + 1);
    blockSums[(at + 1) / kBlock - 1] = std::accumulate(last - ptrdiff_t(kBlock), last, 0.0);
  }
}

void LoudnessWindows::Add(const float* pairs, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    const double l = Step(highPass[0], Step(shelf[0], double(pairs[2 * i])));
    const double r = Step(highPass[1], Step(shelf[1], double(pairs[2 * i + 1])));
    Store(l * l + r * r);
  }
  for (int c = 0; c < 2; ++c) {
    FlushTiny(shelf[c]);
    FlushTiny(highPass[c]);
  }
}

void LoudnessWindows::AddSilence(size_t count)
{
  for (size_t i = 0; i < count; ++i) Store(0.0);
}

double LoudnessWindows::Loudness(uint64_t frames) const
{
  if (frames == 0) return -std::numeric_limits<double>::infinity();
  const uint64_t end = total;
  uint64_t f = end > frames ? end - frames : 0;
  const size_t ring = energy.size(), blocks = blockSums.size();
  double sum = 0.0;
  for (const uint64_t head = std::min(end, (f + kBlock - 1) / kBlock * kBlock); f < head; ++f)
    sum += energy[size_t(f % ring)];
  for (; f + kBlock <= end; f += kBlock) sum += blockSums[size_t(f / kBlock % blocks)];
  for (; f < end; ++f) sum += energy[size_t(f % ring)];
  // As the library: the mean over the whole window, 10 log10 of it less 0.691.
  const double meanSquare = sum / double(frames);
  return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) - 0.691 : -std::numeric_limits<double>::infinity();
}
