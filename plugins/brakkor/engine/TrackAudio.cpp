/*
 * Turns host audio into the sample, corrected and peak overview buffers that a track keeps.
 * LoadTrackSamples reads the channels into a local planar buffer, derives the corrected copy and
 * both overviews from it, then swaps the lot in together inside the render gate.
 * SetTrackPhaseOptions redoes just the corrected part from samples already loaded. An empty
 * corrected buffer means that no correction applies.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "DocumentModel.h"

namespace brakkor {

// Each entry holds the largest absolute value of a 64-sample block over all channels, so 65
// samples give two entries. A buffer shorter than channels times length gives an empty overview.
std::vector<float> BuildPeakOverview(const std::vector<float>& planar, int32_t channels, int64_t length)
{
  std::vector<float> overview;
  if (channels < 1 || length < 1 || int64_t(planar.size()) < int64_t(channels) * length) return overview;
  overview.resize(size_t((length + 63) / 64), 0.0f);
  for (int32_t c = 0; c < channels; ++c) {
    const float* x = planar.data() + int64_t(c) * length;
    for (int64_t i = 0; i < length; ++i) overview[size_t(i / 64)] = std::max(overview[size_t(i / 64)], std::fabs(x[i]));
  }
  return overview;
}

// y[j] takes the value x has at j + d, and what lies past the end counts as silence. x and y must
// be separate buffers, because the interpolation can read up to 15 samples behind the one being
// written.
void ApplyTrackCorrection(const float* x, float* y, int64_t n, const TrackPhaseSettings& s, double fs)
{
  const float sign = s.invertPolarity ? -1.0f : 1.0f;
  const double d = std::isfinite(s.advanceSamples) ? std::max(double(s.advanceSamples), 0.0) : 0.0;
  // An advance of 2.25 splits into i0 = 2 and f = 0.25. A fraction below 0.0001 is treated as a
  // plain shift, which copies the samples exactly.
  const int64_t i0 = int64_t(std::floor(d));
  const double f = d - double(i0);
  if (f < 0.0001) {
    for (int64_t j = 0; j < n; ++j) y[j] = i0 + j < n ? sign * x[i0 + j] : 0.0f;
  } else {
    // A sinc centred on f under a Blackman window. u runs from -15 - f to 16 - f, so t stays
    // between 0 and 1.
    double taps[32], sum = 0.0;
    for (int k = -15; k <= 16; ++k) {
      const double u = k - f;
      const double sinc = std::fabs(u) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      const double t = (u + 16.0) / 32.0;
      const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * t) + 0.08 * std::cos(4 * std::numbers::pi * t);
      taps[k + 15] = sinc * window;
      sum += taps[k + 15];
    }
    // With the taps summing to 1, a constant signal keeps its level whatever the fraction.
    for (double& tap : taps) tap /= sum;
    for (int64_t j = 0; j < n; ++j) {
      double acc = 0.0;
      for (int k = -15; k <= 16; ++k) {
        const int64_t idx = i0 + j + k;
        if (idx >= 0 && idx < n) acc += taps[k + 15] * x[idx];
      }
      y[j] = float(sign * acc);
    }
  }
  if (!s.spectral) return;
  // Each band is a second-order all-pass: it turns the phase around its frequency and leaves the
  // magnitudes alone. The bands run in place on y, one after the other.
  for (int32_t b = 0; b < std::clamp(s.bandCount, 0, 4); ++b) {
    const double freq = std::clamp(double(s.bands[b].frequency), 10.0, 0.49 * fs);
    const double w = 2.0 * std::numbers::pi * freq / fs;
    const double alpha = std::sin(w) / (2.0 * std::max(double(s.bands[b].q), 0.1));
    const double a1 = -2.0 * std::cos(w) / (1.0 + alpha), a2 = (1.0 - alpha) / (1.0 + alpha);
    double s1 = 0.0, s2 = 0.0;
    for (int64_t j = 0; j < n; ++j) {
      const double in = y[j];
      const double out = a2 * in + s1;
      s1 = a1 * in - a1 * out + s2;
      s2 = in - a2 * out;
      y[j] = float(out);
    }
  }
}

namespace {
// Empty when nothing needs correcting or the buffer is too short, otherwise the same planar layout
// as the input.
std::vector<float> Corrected(const std::vector<float>& samples, int32_t channels, int64_t length,
                             const TrackPhaseSettings& s, double fs)
{
  std::vector<float> out;
  if (!s.CallsForCorrection() || int64_t(samples.size()) < int64_t(channels) * length) return out;
  out.resize(samples.size());
  for (int32_t c = 0; c < channels; ++c)
    ApplyTrackCorrection(samples.data() + int64_t(c) * length, out.data() + int64_t(c) * length, length, s, fs);
  return out;
}
}  // namespace

std::vector<float> MakeCorrectedSamples(const BrakkorAudioSource& track, const TrackPhaseSettings& s)
{
  if (!track.samplesLoaded) return {};
  return Corrected(track.samples, track.channels, track.length, s, track.GetSampleRate());
}

// The floats are compared as !(a == b), so a NaN counts as a difference. Bands beyond the used
// count are ignored.
bool TrackPhaseSettings::SameCorrection(const TrackPhaseSettings& o) const
{
  if (status != o.status || group != o.group || !(advanceSamples == o.advanceSamples) ||
      invertPolarity != o.invertPolarity || spectral != o.spectral || enabled != o.enabled || bandCount != o.bandCount)
    return false;
  for (int32_t b = 0; b < std::clamp(bandCount, 0, 4); ++b)
    if (!(bands[b].frequency == o.bands[b].frequency) || !(bands[b].q == o.bands[b].q)) return false;
  return true;
}

void BrakkorDocumentController::SetTrackPhaseOptions(BrakkorAudioSource* track, bool enabled, bool spectral)
{
  if (!track) return;
  TrackPhaseSettings next = track->phase;
  next.enabled = enabled;
  // Spectral correction can't be switched on for a track without bands.
  next.spectral = spectral && next.bandCount > 0;
  if (next.SameCorrection(track->phase)) return;
  StopGroupAnalysis(track->group.load());
  // Computed before entering the gate, so that just the assignments happen inside it.
  std::vector<float> corrected = MakeCorrectedSamples(*track, next);
  InsideRenderGate([&] {
    track->phase = next;
    track->correctedSamples = std::move(corrected);
  });
  track->correctedOverview = BuildPeakOverview(track->correctedSamples, track->channels, track->length);
  RepublishTracks({track});
}

void BrakkorDocumentController::SetPhaseCorrectionEnabled(bool on)
{
  if (on == phaseCorrectionEnabled) return;
  phaseCorrectionEnabled = on;
  std::vector<BrakkorAudioSource*> corrected;
  for (BrakkorAudioSource* t : Tracks())
    if (!t->correctedSamples.empty()) corrected.push_back(t);
  RepublishTracks(corrected);
}

// Reads in blocks of 65536: 150000 samples take two full blocks and one of 18928. The reader is
// destroyed whether or not a block fails, and the first failure ends the loop.
bool BrakkorDocumentController::ReadSamples(BrakkorAudioSource* track, std::vector<float>& samples)
{
  const int32_t channels = track->GetChannelCount();
  const int64_t n = track->GetSampleCount();
  samples.assign(size_t(int64_t(channels) * n), 0.0f);
  kvara::HostAudioAccess* access = GetHostInstance().audioAccess;
  kvara::HostAudioReader* reader = access ? access->CreateAudioReader(track->GetHostRef()) : nullptr;
  if (!reader) return false;
  bool ok = true;
  std::vector<float*> pointers(static_cast<size_t>(channels));
  for (int64_t start = 0; start < n && ok; start += 65536) {
    for (int32_t c = 0; c < channels; ++c) pointers[size_t(c)] = samples.data() + int64_t(c) * n + start;
    ok = reader->ReadSamples(start, std::min<int64_t>(65536, n - start), pointers.data());
  }
  access->DestroyAudioReader(reader);
  return ok;
}

void BrakkorDocumentController::LoadTrackSamples(BrakkorAudioSource* track)
{
  DrumGroup* group = track->group.load();
  StopGroupAnalysis(group);
  if (IsPhaseTrack(track)) StopPhaseMeasurement();
  std::vector<float> samples;
  if (!ReadSamples(track, samples)) {
    if (group) group->state = 3;  // the old samples stay
    return;
  }
  std::vector<float> overview = BuildPeakOverview(samples, track->GetChannelCount(), track->GetSampleCount());
  // The host's counts are used here because the track's own length and channels still describe the
  // old samples until the gate below.
  std::vector<float> corrected =
      Corrected(samples, track->GetChannelCount(), track->GetSampleCount(), track->phase, track->GetSampleRate());
  std::vector<float> correctedOverview = BuildPeakOverview(corrected, track->GetChannelCount(), track->GetSampleCount());
  InsideRenderGate([&] {
    track->samples = std::move(samples);
    track->overview = std::move(overview);
    track->correctedSamples = std::move(corrected);
    track->correctedOverview = std::move(correctedOverview);
    track->length = track->GetSampleCount();
    track->channels = track->GetChannelCount();
    track->samplesLoaded = true;
    track->samplesStale = false;
    // Has to follow the move into correctedSamples, since it tests the new buffer.
    track->useCorrected = phaseCorrectionEnabled && !track->correctedSamples.empty();
  });
}

}  // namespace brakkor
