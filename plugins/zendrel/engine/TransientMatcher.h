#pragma once
// Delay of a track pair from its transients: onsets found in each track, a segment around every onset searched in
// the other tracks by normalised cross-correlation, and a smoothed histogram of the matched lags.
#include <complex>
#include <cstdint>
#include <vector>

#include "shared/Fft.h"

namespace zendrel {

struct OnsetRecord {
  int64_t position = 0;
  float strength = 0.0f;  // largest fast envelope from the onset to the end of its hold
};

struct MatchEvent {
  float lag = 0.0f;  // delay of the matched track against the onset's track, samples, positive = later
  float sign = 1.0f;
  float correlation = 0.0f;
  float weight = 0.0f;
};

struct TransientEstimate {
  bool valid = false;
  float delaySamples = 0.0f;
  bool inverted = false;
  float meanCorrelation = 0.0f;
  float fraction = 0.0f;
  int32_t used = 0;
};

struct TrackOnsetState {
  bool active = false;
  double hpOut = 0.0, prevIn = 0.0;
  double fastEnv = 0.0, slowEnv = 0.0, peakEnv = 0.0;
  bool above = false;
  int64_t lastOnset = -(int64_t(1) << 30);
  int64_t holdUntil = -1;
  std::vector<OnsetRecord> pending;
  std::vector<OnsetRecord> recent;
  std::vector<float> ring;
  int64_t firstPosition = 0;
  int64_t lastEnd = -1;
  bool matchEnabled = false;  // bleed test applies (close drum microphones)
  int32_t drumPart = 0;
};

class TransientMatcher {
public:
  static constexpr int kMaxEventsPerPair = 4000;

  void Init(int trackCount, double sampleRate, int blockSize, int hop);
  // One analysis hop: windows[j] points at blockSize samples of track j or is null; position of their first sample.
  void Update(const std::vector<const float*>& windows, int64_t position);
  void DetectOnsets(int track, const float* samples, int64_t position, int start);
  void MatchOnset(int track, int64_t segmentStart, float strength);
  void CopyFromRing(int track, int64_t position, int count, float* destination) const;
  TransientEstimate TransientDelay(int a, int b, double maxLagMs) const;

  int TrackCount() const { return trackCount; }
  double SampleRate() const { return sampleRate; }
  int PreSamples() const { return preSamples; }
  int SegmentLength() const { return segmentLength; }
  int MaxLag() const { return maxLag; }
  int EdgeGuard() const { return edgeGuard; }
  int SearchLength() const { return searchLength; }
  int FftSize() const { return fftSize; }
  int RingSize() const { return ringSize; }
  TrackOnsetState& Track(int j) { return tracks[size_t(j)]; }
  const TrackOnsetState& Track(int j) const { return tracks[size_t(j)]; }
  std::vector<MatchEvent>& Events(int a, int b) { return events[size_t(a * trackCount + b)]; }
  const std::vector<MatchEvent>& Events(int a, int b) const { return events[size_t(a * trackCount + b)]; }

private:
  void ResetTracks();
  // Turns the correlation of one search segment (real or imaginary part of the shared transform) into an event.
  void AddMatch(int k, int k2, const float* segment, bool imaginaryPart, double e, double rel);

  int trackCount = 0;
  double sampleRate = 48000.0;
  int blockSize = 8192;
  int hop = 4096;
  int preSamples = 0, segmentLength = 0, maxLag = 0, edgeGuard = 0, searchLength = 0, fftSize = 1, ringSize = 2;
  int64_t nextPosition = 0;
  bool resetPending = true;
  kelvara::Fft fft;
  std::vector<TrackOnsetState> tracks;
  std::vector<std::vector<MatchEvent>> events;
  std::vector<std::complex<float>> refSpectrum, searchSpectrum;
  std::vector<float> refSegment, searchSegment, searchSegmentB;
  std::vector<int> targets;
  std::vector<double> energy, curve;
};

}  // namespace zendrel
