// The phase measurement of drum microphones: the solve on bare tracks, and the document's phase worker on the
// in-memory host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "DocumentModel.h"
#include "PhaseSolver.h"
#include "TestSignals.h"
#include "kit/ara/testing/DocumentHost.h"

namespace brakkor {
namespace {

using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;
using kvara::testhost::MemoryArchive;

constexpr int64_t kLength = 4 * 48000;  // long enough for three seconds of windows between groups

// One input of the solver tests. The member order matters because the tests fill it by position:
// samples, drum group, start position, trigger.
struct Track {
  std::vector<float> samples;
  int32_t drumGroup = 0;
  int64_t position = 0;
  bool trigger = false;
};

// Runs the solver on bare tracks at 48 kHz. The jobs hold plain pointers into the tracks' samples,
// so the tracks must outlive the call. Passing cancelled sets the flag before the solver starts.
std::vector<TrackPhaseSettings> Solve(const std::vector<Track>& tracks, bool cancelled = false)
{
  std::vector<PhaseJob> jobs;
  for (const Track& t : tracks)
    jobs.push_back({{t.samples.data()}, int64_t(t.samples.size()), t.position, t.trigger, t.drumGroup});
  std::atomic<bool> cancel{cancelled};
  std::atomic<float> progress{0.0f};
  std::vector<TrackPhaseSettings> results = SolvePhase(jobs, 48000.0, cancel, progress);
  // Full progress is expected only if at least one track was measured; a cancelled run returns no
  // results and skips the check.
  if (std::any_of(results.begin(), results.end(), [](const TrackPhaseSettings& r) { return r.status != 0; })) {
    EXPECT_EQ(progress.load(), 1.0f);
  }
  return results;
}

// Built on first use and shared by the tests, which copy it into their tracks.
const std::vector<float>& Hits()
{
  static const std::vector<float> hits = test::NoiseHits(kLength, 9000, 1);
  return hits;
}

TEST(PhaseSolve, SameDrumMicsAreAdvancedToTheEarliest)
{
  struct Case {
    const char* name;
    float gain;  // of the later copy; negative: inverted
  };
  for (const Case c : {Case{"plain", 0.7f}, Case{"inverted", -0.7f}}) {
    SCOPED_TRACE(c.name);
    // The late copy is listed first, so the reference has to be chosen by time and not by order in
    // the list.
    const auto r = Solve({{test::Delayed(Hits(), 10, c.gain), 2}, {Hits(), 2}});
    ASSERT_EQ(r.size(), 2u);
    // Status 2 marks the track the others are aligned to, which is neither moved nor inverted; 3
    // marks a track that is corrected towards it.
    EXPECT_EQ(r[1].status, 2);
    EXPECT_EQ(r[1].advanceSamples, 0.0f);
    EXPECT_FALSE(r[1].invertPolarity);
    EXPECT_EQ(r[0].status, 3);
    EXPECT_EQ(r[0].group, r[1].group);
    EXPECT_NEAR(r[0].advanceSamples, 10.0f, 0.5f);
    EXPECT_EQ(r[0].invertPolarity, c.gain < 0.0f);
    EXPECT_GE(r[0].light, 1);
  }
}

// Track 1 hears track 0's hits 4 samples late plus other hits; track 2 hears those other hits 6 samples later still.
// Only the pairs (0, 1) and (1, 2) correlate, so track 2's advance is the sum along the links.
TEST(PhaseSolve, AdvancesAddUpAlongTheLinks)
{
  const std::vector<float> other = test::NoiseHits(kLength, 7000, 2);
  std::vector<float> middle = test::Delayed(Hits(), 4);
  // Mixing both hit patterns makes this track the only link between the other two, which share no
  // noise.
  for (size_t i = 0; i < middle.size(); ++i) middle[i] += other[i];
  const auto r = Solve({{Hits()}, {middle}, {test::Delayed(other, 6)}});
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r[size_t(k)].group, 0) << k;
  EXPECT_EQ(r[0].status, 2);
  EXPECT_NEAR(r[1].advanceSamples, 4.0f, 0.5f);
  // 4 samples from track 0 to track 1 plus 6 from track 1 to track 2.
  EXPECT_NEAR(r[2].advanceSamples, 10.0f, 0.5f);
}

TEST(PhaseSolve, TracksThatCannotBeMeasured)
{
  const std::vector<float> shortTrack(8192, 0.5f);
  {
    SCOPED_TRACE("trigger and short tracks are left out");
    // All four share a drum group, so only the trigger flag and the length can exclude the middle
    // two. The first and last must still find each other.
    const auto r = Solve({{Hits(), 1}, {Hits(), 1, 0, true}, {shortTrack, 1}, {test::Delayed(Hits(), 3), 1}});
    EXPECT_EQ(r[1].status, 0);
    EXPECT_EQ(r[2].status, 0);
    EXPECT_EQ(r[0].status, 2);
    EXPECT_EQ(r[3].status, 3);
  }
  {
    SCOPED_TRACE("tracks that never overlap have no partner");
    // The second track starts one second after the first one ends. Both are long enough to measure
    // but have nothing to compare, which gives status 1 rather than 0.
    const auto r = Solve({{Hits()}, {Hits(), 0, kLength + 48000}});
    EXPECT_EQ(r[0].status, 1);
    EXPECT_EQ(r[1].status, 1);
  }
  {
    SCOPED_TRACE("a span shorter than four windows measures nothing");
    // With windows of 8192 samples every 4096, this length holds exactly three, one fewer than
    // needed.
    const std::vector<float> brief(8192 + 2 * 4096, 0.5f);
    const auto r = Solve({{brief}, {brief}});
    EXPECT_EQ(r[0].status, 0);
    EXPECT_EQ(r[1].status, 0);
  }
  // A run cancelled from the start returns an empty list, not one entry per track with status 0.
  EXPECT_TRUE(Solve({{Hits(), 1}, {Hits(), 1}}, true).empty());
}

// ---- The document's phase worker -----------------------------------------------------------------------------------

std::vector<HostTrack> NoiseKit()
{
  // Kick and snare use different seeds and spacings, so they are unrelated noise. The bottom mic
  // is the snare 10 samples late and inverted, which sets the advance and polarity expected below;
  // the overhead mixes both drums without delay.
  const std::vector<float> kick = test::NoiseHits(kLength, 12000, 3);
  const std::vector<float> snare = test::NoiseHits(kLength, 10000, 4);
  std::vector<float> overhead(static_cast<size_t>(kLength));
  for (size_t i = 0; i < overhead.size(); ++i) overhead[i] = 0.3f * kick[i] + 0.4f * snare[i];
  return {
      {"Kick In", "", "kick-in", 48000.0, {kick}},
      {"Snare Top", "", "snare-top", 48000.0, {snare}},
      {"Snare Bottom", "", "snare-bottom", 48000.0, {test::Delayed(snare, 10, -0.8f)}},
      {"OH L", "", "oh-l", 48000.0, {overhead}},
  };
}

// Gives each test a fresh in-memory host with the four-track kit loaded. The casts hold because
// the host is created from this plug-in's own factory.
class PhaseDocument : public ::testing::Test {
protected:
  void SetUp() override
  {
    auto tracks = NoiseKit();
    host.AddTracks(tracks);
    // Discards the notices caused by loading the kit, so that later ones come from the test's own
    // actions.
    host.TakeNotices();
  }
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(host.Controller()); }
  BrakkorAudioSource* Track(size_t i) { return static_cast<BrakkorAudioSource*>(host.Track(i).source); }

  DocumentHost host{BrakkorFactory()};
};

TEST_F(PhaseDocument, MeasuresAndPlaysTheCorrectedBottomMic)
{
  Doc().StartPhaseMeasurement();
  // phaseState is 1 while a measurement runs, 2 once its results are in place and 0 when there is
  // none.
  EXPECT_EQ(Doc().phaseState, 1);
  Doc().WaitForPhaseMeasurement();
  EXPECT_EQ(Doc().phaseState, 2);
  BrakkorAudioSource* bottom = Track(2);
  EXPECT_EQ(bottom->phase.status, 3);
  EXPECT_NEAR(bottom->phase.advanceSamples, 10.0f, 0.5f);
  EXPECT_TRUE(bottom->phase.invertPolarity);
  EXPECT_FALSE(Track(1)->phase.invertPolarity);
  ASSERT_TRUE(bottom->useCorrected);
  std::vector<float> expected(static_cast<size_t>(kLength));
  // Repeats the correction on the raw samples with the measured settings. The comparison is exact,
  // so the document must apply the same function to the uncorrected samples.
  ApplyTrackCorrection(bottom->samples.data(), expected.data(), kLength, bottom->phase, 48000.0);
  EXPECT_EQ(bottom->correctedSamples, expected);
  EXPECT_FALSE(bottom->correctedOverview.empty());

  // The host hears of the corrected track at the next model update; a second identical measurement changes nothing.
  Doc().NotifyModelUpdates();
  bool told = false;
  for (const auto& n : host.TakeNotices()) told = told || n.object == &host.Track(2);
  EXPECT_TRUE(told);
  // Lets pending analyses finish and clears their notices, so the check for an empty list below
  // sees only what the second measurement causes.
  Doc().WaitForAnalyses();
  Doc().NotifyModelUpdates();
  host.TakeNotices();
  // A copy, because the second run could replace the buffer.
  const std::vector<float> before = bottom->correctedSamples;
  Doc().StartPhaseMeasurement();
  Doc().WaitForPhaseMeasurement();
  Doc().NotifyModelUpdates();
  EXPECT_TRUE(host.TakeNotices().empty());
  EXPECT_EQ(bottom->correctedSamples, before);
}

TEST_F(PhaseDocument, RestartAndStopKeepTheStateTrue)
{
  Doc().StartPhaseMeasurement();
  Doc().StartPhaseMeasurement();  // cancels the first run
  // Stopping must also join the worker: joinable() stays true for a finished thread until it is
  // joined.
  Doc().StopPhaseMeasurement();
  EXPECT_EQ(Doc().phaseState, 0);
  EXPECT_FALSE(Doc().phaseWorker.joinable());
  EXPECT_EQ(Track(2)->phase.status, 0);

  // Destroying a measured track stops the run; the rest of the document is untouched.
  Doc().StartPhaseMeasurement();
  // The modification goes before the source it belongs to, both within one edit cycle.
  Doc().BeginEditing();
  Doc().DestroyAudioModification(host.Track(3).modification);
  Doc().DestroyAudioSource(host.Track(3).source);
  Doc().EndEditing();
  EXPECT_FALSE(Doc().phaseWorker.joinable());
  EXPECT_EQ(Doc().phaseState, 0);
}

TEST_F(PhaseDocument, ARestoreWinsOverAMeasurementStillRunning)
{
  // Stores the document before any measurement, so restoring it must bring back tracks without
  // phase results.
  MemoryArchive unmeasured;
  ASSERT_TRUE(host.Store(unmeasured));
  Doc().StartPhaseMeasurement();
  ASSERT_TRUE(host.Restore(unmeasured));
  Doc().WaitForPhaseMeasurement();
  // Asks for the results explicitly: anything the old run left behind would be applied here and
  // overwrite the restored state.
  Doc().CollectPhaseResults();
  EXPECT_EQ(Track(2)->phase.status, 0);
  EXPECT_FALSE(Track(2)->useCorrected);
  EXPECT_EQ(Doc().phaseState, 0);
}

TEST_F(PhaseDocument, FewerThanTwoTracksOfOneRateStartNothing)
{
  // Uses its own host instead of the fixture's kit. Two tracks at 48000 and 44100 Hz leave just
  // one track per rate, so there is no pair to measure.
  DocumentHost single{BrakkorFactory()};
  std::vector<HostTrack> tracks = {{"Kick In", "", "a", 48000.0, {Hits()}}, {"Snare", "", "b", 44100.0, {Hits()}}};
  single.AddTracks(tracks);
  auto& doc = static_cast<BrakkorDocumentController&>(single.Controller());
  doc.StartPhaseMeasurement();
  EXPECT_EQ(doc.phaseState, 0);
  EXPECT_FALSE(doc.phaseWorker.joinable());
}

TEST(PhaseTestSwitch, AnEditCycleStartsAMeasurement)
{
  // Sets the variable for the lifetime of the object, so it is cleared on leaving the scope and
  // does not reach other tests in the process.
  struct Switch {
    Switch() { setenv("BRAKKOR_TEST_PHASE", "1", 1); }
    ~Switch() { unsetenv("BRAKKOR_TEST_PHASE"); }
  };
  DocumentHost host{BrakkorFactory()};
  {
    // The switch has to be on while the tracks are added, as that edit cycle starts the
    // measurement. The run goes on after the variable is cleared.
    const Switch on;
    auto tracks = NoiseKit();
    host.AddTracks(tracks);
  }
  auto& doc = static_cast<BrakkorDocumentController&>(host.Controller());
  EXPECT_EQ(doc.phaseState, 1);
  doc.WaitForPhaseMeasurement();
  EXPECT_EQ(doc.phaseState, 2);
}

}  // namespace
}  // namespace brakkor
