/*
 * Feeds the same interleaved frames to libebur128 for loudness and to a separate meter for the
 * true peak, then reads both back. Create has to run before Add, while the getters return a
 * fallback value when there is no state. ReadLoudness gathers the four loudness values and uses
 * the frame count to decide which of them are due yet.
 */
#include "Loudness.h"

#include "LoudnessWindows.h"

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <stdexcept>

EbuState::~EbuState()
{
  if (mState) ebur128_destroy(&mState);
}

void EbuState::Create(unsigned channels, double sampleRate, const int* channelMap)
{
  if (mState) ebur128_destroy(&mState);
  mPeaks.reset();
  // The histogram mode keeps block energies in fixed bins, so memory does not grow with the length
  // of the programme. No true-peak mode is requested because mPeaks measures that.
  mState = ebur128_init(channels, static_cast<unsigned long>(sampleRate),
                        EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM);
  if (!mState) throw std::runtime_error("Loudness state allocation failed");
  mPeaks = std::make_unique<kelvara::PeakMeter>(channels, static_cast<std::uint32_t>(sampleRate));
  if (channelMap)
    for (unsigned c = 0; c < channels; ++c)
      if (ebur128_set_channel(mState, c, channelMap[c]) != EBUR128_SUCCESS)
        throw std::runtime_error("Loudness channel map failed");
}

void EbuState::Add(const float* interleaved, size_t frames)
{
  if (frames == 0) return;
  if (ebur128_add_frames_float(mState, interleaved, frames) != EBUR128_SUCCESS)
    throw std::runtime_error("Loudness processing failed");
  mPeaks->AddFrames(interleaved, frames);
}

namespace {
template <typename F>
double Query(ebur128_state* st, F f, double fallback)
{
  double v = fallback;
  // The fallback is returned explicitly, so whatever a failed call left in v is not used.
  if (!st || f(st, &v) != EBUR128_SUCCESS) return fallback;
  return v;
}
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
}  // namespace

double EbuState::Momentary() const { return Query(mState, ebur128_loudness_momentary, kMinusInf); }
double EbuState::ShortTerm() const { return Query(mState, ebur128_loudness_shortterm, kMinusInf); }
double EbuState::Integrated() const { return Query(mState, ebur128_loudness_global, kMinusInf); }
double EbuState::Range() const
{
  return Query(mState, ebur128_loudness_range, std::numeric_limits<double>::quiet_NaN());
}
double EbuState::TruePeak(unsigned channel) const
{
  return mPeaks && channel < mPeaks->Channels() ? mPeaks->TruePeak(channel) : 0.0;
}

void CheckSampleRate(double sampleRate)
{
  // NaN compares false with both limits, so it needs the isfinite test.
  if (!std::isfinite(sampleRate) || sampleRate < 8000.0 || sampleRate > 384000.0)
    throw std::invalid_argument("Unsupported sample rate");
}

LoudnessValues ReadLoudness(const EbuState& state, uint64_t frames, double fs, const LoudnessWindows* windows)
{
  LoudnessValues v{kMinusInf, kMinusInf, kMinusInf, std::numeric_limits<double>::quiet_NaN()};
  const double n = double(frames);
  // One full momentary window, which is also the first block the integrated value can use: 19200
  // frames at 48 kHz. The 3 s values start at 144000.
  if (n >= 0.4 * fs) {
    v.momentary = windows ? windows->Momentary() : state.Momentary();
    v.integrated = state.Integrated();
  }
  if (n >= 3.0 * fs) {
    v.shortTerm = windows ? windows->ShortTerm() : state.ShortTerm();
    v.range = state.Range();
  }
  return v;
}
