// Analysis workers and a renderer on its own thread while the main thread edits the document: run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DocumentModel.h"
#include "PlaybackRenderer.h"
#include "TestSignals.h"
#include "kit/ara/testing/DocumentHost.h"

namespace brakkor {
namespace {

using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;

// Each round changes group levels, detection, solo, grouping, bypass and one track's samples while
// the audio thread keeps calling Render. ThreadSanitizer judges the accesses themselves; the
// checks at the end only show that both threads did their work.
TEST(DocumentThreads, RenderingWhileTheDocumentChanges)
{
  std::vector<test::Burst> bursts;
  for (int64_t p = 2400; p < 94000; p += 9600) bursts.push_back({p, p % 19200 ? 0.3f : 0.9f});
  const std::vector<float> signal = test::Bursts(96000, bursts);
  std::vector<HostTrack> tracks = {{"Snare Top", "", "a", 48000.0, {signal}},
                                   {"Snare Bottom", "", "b", 48000.0, {signal, signal}},
                                   {"Kick In", "", "c", 48000.0, {signal}}};
  DocumentHost host{BrakkorFactory()};
  host.AddTracks(tracks);
  auto& doc = static_cast<BrakkorDocumentController&>(host.Controller());
  auto* renderer = static_cast<BrakkorPlaybackRenderer*>(doc.CreatePlaybackRenderer());
  for (size_t i = 0; i < 3; ++i) doc.AddPlaybackRegionToRenderer(renderer, host.Track(i).region);
  renderer->Prepare(48000.0, 512);

  // Atomic, because the main thread writes it while the audio thread polls it once per block.
  std::atomic<bool> stop{false};
  // The lambda captures stop and renderer by reference, so the thread has to be joined before this
  // scope ends.
  std::thread audio([&] {
    std::vector<float> left(512), right(512);
    float* outs[] = {left.data(), right.data()};
    // The wrap keeps each block inside the 96000-sample tracks: the highest possible start, 93999,
    // ends at 94511.
    for (int64_t pos = 0; !stop.load(); pos = (pos + 512) % 94000) renderer->Render(outs, 2, pos, 512, true);
  });

  auto* top = static_cast<BrakkorAudioSource*>(host.Track(0).source);
  auto* bottom = static_cast<BrakkorAudioSource*>(host.Track(1).source);
  for (int round = 0; round < 6; ++round) {
    // The group pointer is loaded from its atomic again in each round rather than kept across the
    // regrouping below.
    DrumGroup* g = top->group.load();
    GroupLevelSettings l;
    l.target = -10.0f - float(round);
    doc.SetGroupLevelSettings(g, l);
    // Starts from a copy of the current settings so that sensitivity alone changes. It runs 5, 6,
    // 7, 5, 6, 7, so no round repeats the value of the one before.
    GroupDetectionSettings d = g->detection;
    d.sensitivity = 5.0f + float(round % 3);
    doc.SetGroupDetectionSettings(g, d);  // restarts the analysis on a worker
    doc.ToggleSolo(g);
    // Even rounds move the track to 5 and odd rounds to 2, so each round after the first is a real
    // change of group.
    doc.SetTrackGroup(bottom, round % 2 ? 2 : 5);
    doc.SetBypassAll(round % 2 == 0);
    doc.BeginEditing();
    doc.UpdateAudioSourceContent(host.Track(2).source, 0);
    doc.EndEditing();  // reloads samples behind the gate
    doc.NotifyModelUpdates();
  }
  // Waits while the renderer is still running, so the last analyses also finish against live
  // rendering.
  doc.WaitForAnalyses();
  stop = true;
  audio.join();
  EXPECT_GT(renderer->blockCounter.load(), 0u);
  EXPECT_EQ(top->group.load()->state, 2);
}

// The phase worker reads the raw samples while the main thread restarts it, takes it over at model updates and a
// renderer plays the corrected copies it swaps in.
TEST(DocumentThreads, PhaseWorkerWhileRendering)
{
  // Noise hits rather than sine bursts, because the phase measurement needs a correlation with one
  // clear peak.
  const std::vector<float> snare = test::NoiseHits(96000, 8000, 5);
  std::vector<HostTrack> tracks = {{"Snare Top", "", "a", 48000.0, {snare}},
                                   {"Snare Bottom", "", "b", 48000.0, {test::Delayed(snare, 7, -0.5f)}}};
  DocumentHost host{BrakkorFactory()};
  host.AddTracks(tracks);
  auto& doc = static_cast<BrakkorDocumentController&>(host.Controller());
  auto* renderer = static_cast<BrakkorPlaybackRenderer*>(doc.CreatePlaybackRenderer());
  for (size_t i = 0; i < 2; ++i) doc.AddPlaybackRegionToRenderer(renderer, host.Track(i).region);
  renderer->Prepare(48000.0, 512);

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> out(512);
    float* outs[] = {out.data()};
    for (int64_t pos = 0; !stop.load(); pos = (pos + 512) % 94000) renderer->Render(outs, 1, pos, 512, true);
  });
  // There is no wait between rounds, so a start can meet the previous run still at work.
  for (int round = 0; round < 3; ++round) {
    doc.StartPhaseMeasurement();
    doc.NotifyModelUpdates();
  }
  doc.WaitForPhaseMeasurement();
  // Off and on again under the renderer; ending with the correction on is what lets useCorrected
  // hold below.
  doc.SetPhaseCorrectionEnabled(false);
  doc.SetPhaseCorrectionEnabled(true);
  doc.WaitForAnalyses();
  stop = true;
  audio.join();
  auto* bottom = static_cast<BrakkorAudioSource*>(host.Track(1).source);
  EXPECT_EQ(doc.phaseState, 2);
  EXPECT_TRUE(bottom->useCorrected);
}

}  // namespace
}  // namespace brakkor
