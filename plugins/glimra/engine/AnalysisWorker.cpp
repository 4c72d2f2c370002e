#include "AnalysisWorker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

AnalysisWorker::AnalysisWorker(AnalysisState& s) : state(s) { ResetLoudnessHistory(); }

bool AnalysisWorker::Pass()
{
  const uint64_t r = state.readIndex.load(std::memory_order_relaxed);
  if (r == state.writeIndex.load(std::memory_order_acquire)) {
    FlushBlock();
    return false;
  }
  CaptureFrame frame = state.ring[r];
  state.readIndex.store((r + 1) % AnalysisState::kRingSize, std::memory_order_release);
  Take(frame);
  return true;
}

uint64_t AnalysisWorker::Drain()
{
  uint64_t r = state.readIndex.load(std::memory_order_relaxed), taken = 0;
  // The owner's stop ends a drain that the audio thread keeps refilling.
  for (uint64_t w = state.writeIndex.load(std::memory_order_acquire); r != w && !state.stopRequested.load();
       w = state.writeIndex.load(std::memory_order_acquire)) {
    while (r != w) {
      CaptureFrame frame = state.ring[r];
      r = (r + 1) % AnalysisState::kRingSize;
      ++taken;
      // The audio thread sees the room made as the drain goes, not only at its end.
      if (taken % kBlock == 0) state.readIndex.store(r, std::memory_order_release);
      Take(frame);
    }
    state.readIndex.store(r, std::memory_order_release);
  }
  FlushBlock();
  return taken;
}

std::chrono::nanoseconds AnalysisWorker::RestAfterDrain() const
{
  using namespace std::chrono;
  if (state.Watched()) return milliseconds(10);
  const duration<double> quarterRing(double(AnalysisState::kRingSize / 4) / lastSampleRate);
  return std::min<nanoseconds>(milliseconds(100), duration_cast<nanoseconds>(quarterRing));
}

void AnalysisWorker::Take(CaptureFrame& frame)
{
  const uint64_t requested = state.RequestedFftSize();
  if (requested != engine.fftSize) {
    FlushBlock();
    if (requested < 4096 || requested > 32768 || (requested & (requested - 1)) != 0)
      throw std::invalid_argument("Unsupported FFT size");
    engine.fftSize = requested;
    engine.SetFftSize();
    completeAnalysisDue = true;
  }

  const double rate = frame.sampleRate;
  if (frame.generation != lastGeneration || !(rate == lastSampleRate) || frame.channelCount != lastChannelCount) {
    FlushBlock();
    engine.SetSampleRate(rate);
    lastGeneration = frame.generation;
    lastSampleRate = rate;
    lastChannelCount = frame.channelCount;
    framesSinceFull = 0;
    completeAnalysisDue = true;
    const int layout = frame.channelCount >= 12 ? 3 : frame.channelCount >= 8 ? 2 : frame.channelCount >= 6 ? 1 : 0;
    if (layout > 0) {
      if (!surround) surround = std::make_unique<SurroundMeter>();
      surround->Configure(layout, rate);
    } else {
      surround.reset();
    }
    ResetLoudnessHistory();
  }

  // A non-finite sample, or one beyond +100 dBFS that cannot be audio, counts as silence: in the loudness state it
  // would hold the integrated value at the top of its scale until a reset.
  // Only the channels read below: the entries beyond the captured ones are zero.
  float* x = frame.samples;
  const size_t n = std::min<size_t>(frame.channelCount, 12);
  for (size_t c = 0; c < std::max<size_t>(n, 2); ++c)
    if (!(std::fabs(x[c]) <= 1e5f)) x[c] = 0.0f;
  if (surround)
    for (size_t c = 0; c < n; ++c) frames[pairCount * size_t(surround->ChannelCount()) + c] = x[c];

  float left = x[0], right = x[1];
  if (surround) {
    const int source = state.StereoSource();
    const bool is51 = surround->Layout() == 1;
    if (source == 2) {
      left = is51 ? x[4] : x[6];
      right = is51 ? x[5] : x[7];
    } else if (source != 0) {
      constexpr float g = 0.70710677f, k = 0.41421354f;
      const float sL = is51 ? x[4] : g * (x[4] + x[6]);
      const float sR = is51 ? x[5] : g * (x[5] + x[7]);
      left = k * (x[0] + g * x[2] + g * sL);
      right = k * (x[1] + g * x[2] + g * sR);
    }
  }
  pairs[2 * pairCount] = left;
  pairs[2 * pairCount + 1] = right;
  if (++pairCount == kBlock) FlushBlock();
}

void AnalysisWorker::FlushBlock()
{
  const size_t n = pairCount;
  if (n == 0) return;
  engine.Process(pairs.data(), n);
  if (surround) surround->Process(frames.data(), n);
  framesSinceFull += n;
  framesSinceLight += n;
  pairCount = 0;
  TickHistory();

  if (framesSinceFull >= 1024 && !surround && engine.RepeatsLastAnalysis()) {
    // Settled digital silence analyses to the published snapshot again; only its clock moves.
    framesSinceFull = framesSinceLight = 0;
    {
      std::lock_guard<std::mutex> lock(state.snapshotMutex);
      state.snapshot.measuredSeconds = engine.MeasuredSeconds();
      state.snapshot.droppedSamples = state.DroppedSamples();
    }
    state.publishCount.fetch_add(1, std::memory_order_release);
  } else if (framesSinceFull >= 1024) {
    framesSinceFull = framesSinceLight = 0;
    if (CompleteAnalysisWanted()) {
      PublishAnalysis();
    } else {
      // Levels and the clock only; the spectra, scopes, bands and loudness figures stay as last analysed.
      std::lock_guard<std::mutex> lock(state.snapshotMutex);
      state.snapshot.measuredSeconds = engine.MeasuredSeconds();
      state.snapshot.droppedSamples = state.DroppedSamples();
      engine.PublishLevels(state.snapshot);
      if (surround) surround->PublishLevels(state.snapshot.surround);
    }
    state.publishCount.fetch_add(1, std::memory_order_release);
  } else if (framesSinceLight >= 256) {
    framesSinceLight = 0;
    std::lock_guard<std::mutex> lock(state.snapshotMutex);
    engine.PublishLevels(state.snapshot);
    if (surround) surround->PublishLevels(state.snapshot.surround);
    state.publishCount.fetch_add(1, std::memory_order_release);
  }
}

// Nobody reads the spectra while no editor is open and no remote display is connected, and they were most of the
// worker's time: without a watcher only every kUnwatchedRefresh-th analysis is complete. A reader that comes back
// finds figures at most about a second old in its first copy; that copy ends the worker's rest, and the figures are
// current from the next analysis on.
bool AnalysisWorker::CompleteAnalysisWanted()
{
  if (completeAnalysisDue || state.Watched() || ++unwatchedAnalyses >= kUnwatchedRefresh) {
    unwatchedAnalyses = 0;
    return true;
  }
  return false;
}

void AnalysisWorker::PublishAnalysis()
{
  completeAnalysisDue = false;
  spectrum::Snapshot& s = spare;
  engine.Analyze(s);
  s.droppedSamples = state.DroppedSamples();
  if (surround) {
    surround->PublishLevels(s.surround);
    surround->PublishLoudness(s.surround);
    s.momentary = s.surround.momentary;
    s.shortTerm = s.surround.shortTerm;
    s.integrated = s.surround.integrated;
    s.loudnessRange = s.surround.loudnessRange;
  }
  std::lock_guard<std::mutex> lock(state.snapshotMutex);
  s.ok = state.snapshot.ok;
  std::swap(state.snapshot, s);
}

void AnalysisWorker::ResetLoudnessHistory()
{
  nextTick = uint64_t(engine.SampleRate() / 10.0);
  std::lock_guard<std::mutex> lock(state.historyMutex);
  LoudnessHistory& h = state.history;
  h.momentary.clear();
  h.shortTerm.clear();
  h.ringPos = 0;
  h.tickCount = 0;
  h.maxMomentary = h.maxShortTerm = -200.0f;
}

void AnalysisWorker::TickHistory()
{
  const uint64_t processed = engine.SamplesProcessed();
  if (processed < nextTick) return;
  const double fed = surround ? double(surround->FramesProcessed()) : double(processed);
  const double fs = surround ? surround->SampleRate() : engine.SampleRate();
  const double inf = -INFINITY;
  const bool silenceSkipped = !surround && engine.SkippingSilence();
  const double m = fed < 0.4 * fs || silenceSkipped ? inf
                   : surround                        ? surround->Loudness().Momentary()
                                                     : engine.Momentary();
  const double s = fed < 3.0 * fs || silenceSkipped ? inf
                   : surround                        ? surround->Loudness().ShortTerm()
                                                     : engine.ShortTerm();
  auto clampValue = [](double v) { return std::isfinite(v) && v > -200.0 ? float(v) : -200.0f; };
  std::lock_guard<std::mutex> lock(state.historyMutex);
  LoudnessHistory& h = state.history;
  while (processed >= nextTick) {
    const float mv = clampValue(m), sv = clampValue(s);
    if (mv > -200.0f) h.maxMomentary = std::max(h.maxMomentary, mv);
    if (sv > -200.0f) h.maxShortTerm = std::max(h.maxShortTerm, sv);
    ++h.tickCount;
    if (h.momentary.size() < LoudnessHistory::kCapacity) {
      h.momentary.push_back(mv);
      h.shortTerm.push_back(sv);
    } else {
      h.momentary[h.ringPos] = mv;
      h.shortTerm[h.ringPos] = sv;
      h.ringPos = (h.ringPos + 1) % LoudnessHistory::kCapacity;
    }
    nextTick += uint64_t(engine.SampleRate() / 10.0);
  }
}
