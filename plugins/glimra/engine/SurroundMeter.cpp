/*
 * Turns interleaved multichannel frames into levels, pair correlations and loudness. Configure
 * comes first: it fixes the channel count, which is also the frame stride, and clears the running
 * values. Process then updates those values frame by frame, and the two publish methods convert
 * them to decibels and ratios without changing them.
 */
#include "SurroundMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace {
const SurroundPair kStereoPairs[] = {{0, 1, "L-R"}};
const SurroundPair kPairs51[] = {{0, 1, "L-R"}, {4, 5, "Ls-Rs"}, {0, 4, "L-Ls"}, {1, 5, "R-Rs"}};
// Serves two layouts: 7.1 takes the first five pairs, as channels 8 and 9 of the sixth exist only
// in 7.1.4. Keep that pair last.
const SurroundPair kPairs71[] = {{0, 1, "L-R"},   {6, 7, "Lss-Rss"}, {4, 5, "Lrs-Rrs"},
                                 {0, 6, "L-Lss"}, {1, 7, "R-Rss"},   {8, 9, "Ltf-Rtf"}};

// Channel 3 is marked unused, so it adds nothing to the loudness, though its levels are still
// measured.
const int kMap51[6] = {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND,
                       EBUR128_RIGHT_SURROUND};
const int kMap71[12] = {EBUR128_LEFT,  EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_Mp135, EBUR128_Mm135,
                        EBUR128_Mp090, EBUR128_Mm090, EBUR128_Up030,  EBUR128_Um030,  EBUR128_Up135, EBUR128_Um135};
}  // namespace

const SurroundPair* SurroundPairs(int layout, int& count)
{
  switch (layout) {
    case 1: count = 4; return kPairs51;
    case 2: count = 5; return kPairs71;
    case 3: count = 6; return kPairs71;
    default: count = 1; return kStereoPairs;
  }
}

void SurroundMeter::Configure(int newLayout, double rate)
{
  // Checked before any member changes, so a rejected rate leaves the previous measurement intact.
  CheckSampleRate(rate);
  layout = newLayout;
  channelCount = layout == 1 ? 6 : layout == 2 ? 8 : layout == 3 ? 12 : 2;
  sampleRate = rate;
  const int stereoMap[2] = {EBUR128_LEFT, EBUR128_RIGHT};
  loudness.Create(unsigned(channelCount), rate, layout == 1 ? kMap51 : layout >= 2 && layout <= 3 ? kMap71 : stereoMap);
  // One-pole smoothing with a 0.3 s time constant; at 48000 Hz the coefficient is about 0.0000694.
  rmsCoeff = 1.0 - std::exp(-1.0 / (0.3 * rate));
  // Amplitude falls by 10^-0.5 per second, which is 10 dB: a peak of 1.0 reads about 0.316 a
  // second later.
  peakRelease = std::pow(10.0, -0.5 / rate);
  framesProcessed = 0;
  std::fill(std::begin(meanSquare), std::end(meanSquare), 0.0);
  std::fill(std::begin(samplePeak), std::end(samplePeak), 0.0);
  std::fill(std::begin(decayPeak), std::end(decayPeak), 0.0);
  std::fill(std::begin(pairProduct), std::end(pairProduct), 0.0);
}

void SurroundMeter::Process(const float* frames, size_t count)
{
  loudness.Add(frames, count);
  int pairCount = 0;
  const SurroundPair* pairs = SurroundPairs(layout, pairCount);
  const size_t n = size_t(channelCount);
  for (size_t f = 0; f < count; ++f) {
    const float* x = frames + f * n;
    for (size_t c = 0; c < n; ++c) {
      const double v = x[c];
      meanSquare[c] += (v * v - meanSquare[c]) * rmsCoeff;
      samplePeak[c] = std::max(std::abs(v), samplePeak[c]);
      decayPeak[c] = std::max(std::abs(v), peakRelease * decayPeak[c]);
    }
    // Uses the same coefficient as meanSquare; only then is the quotient in PublishLevels a true
    // correlation.
    for (int j = 0; j < pairCount; ++j)
      pairProduct[j] += (double(x[pairs[j].a]) * double(x[pairs[j].b]) - pairProduct[j]) * rmsCoeff;
  }
  framesProcessed += count;
}

void SurroundMeter::PublishLevels(SurroundLevels& out) const
{
  out.layout = layout;
  out.channelCount = channelCount;
  for (size_t c = 0; c < channelCount; ++c) {
    out.samplePeak[c] = LevelDb(samplePeak[c]);
    out.truePeak[c] = LevelDb(loudness.TruePeak(unsigned(c)));
    out.rms[c] = LevelDb(std::sqrt(meanSquare[c]));
    out.peak[c] = LevelDb(decayPeak[c]);
  }
  int pairCount = 0;
  const SurroundPair* pairs = SurroundPairs(layout, pairCount);
  for (int j = 0; j < pairCount; ++j) {
    // Steady 0.5 against -0.5 gives a product of -0.25 and d of 0.25, hence -1.
    const double d = std::sqrt(meanSquare[pairs[j].a] * meanSquare[pairs[j].b]);
    // Near silence there is no meaningful ratio; pairCorrelation then keeps its old value, so
    // readers must check pairValid first.
    out.pairValid[j] = d > 1e-12;
    if (out.pairValid[j]) out.pairCorrelation[j] = std::clamp(pairProduct[j] / d, -1.0, 1.0);
  }
}

void SurroundMeter::PublishLoudness(SurroundLevels& out) const
{
  const LoudnessValues v = ReadLoudness(loudness, framesProcessed, sampleRate);
  out.momentary = v.momentary;
  out.shortTerm = v.shortTerm;
  out.integrated = v.integrated;
  out.loudnessRange = v.range;
}
