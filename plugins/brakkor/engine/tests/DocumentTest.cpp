// The document on an in-memory host: grouping by name, analysis, rendering, solo and bypass, edit operations and
// the host hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "DocumentModel.h"
#include "PlaybackRenderer.h"
#include "TestSignals.h"
#include "TrackClassifier.h"
#include "kit/ara/testing/DocumentHost.h"

namespace brakkor {
namespace {

using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;

constexpr int64_t kLength = 3 * 48000;

std::vector<float> Pattern(float scale, int64_t delay = 0)
{
  std::vector<test::Burst> bursts;
  for (int64_t p = 4800, i = 0; p < kLength - 9600; p += 12000, ++i) bursts.push_back({p + delay, i % 3 ? 0.3f : 0.9f});
  std::vector<float> x = test::Bursts(kLength, bursts);
  for (float& v : x) v *= scale;
  return x;
}

// "Kick In", "Kick Out", "Snare Top", "Snare Bottom" (inverted, 10 samples late) and "OH L".
std::vector<HostTrack> Kit()
{
  std::vector<float> bottom = Pattern(-0.8f, 10);
  return {
      {"Kick In", "", "kick-in", 48000.0, {Pattern(1.0f)}},
      {"Kick Out", "", "kick-out", 48000.0, {Pattern(0.7f)}},
      {"Snare Top", "", "snare-top", 48000.0, {Pattern(1.0f), Pattern(0.9f)}},
      {"Snare Bottom", "", "snare-bottom", 48000.0, {bottom}},
      {"OH L", "", "oh-l", 48000.0, {Pattern(0.4f)}},
  };
}

class Document : public ::testing::Test {
protected:
  void SetUp() override
  {
    auto tracks = Kit();
    host.AddTracks(tracks);
  }
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(host.Controller()); }
  BrakkorAudioSource* Track(size_t i) { return static_cast<BrakkorAudioSource*>(host.Track(i).source); }
  DrumGroup* Group(size_t track) { return Track(track)->group.load(); }

  // A renderer with the given tracks' regions, prepared for 48 kHz.
  BrakkorPlaybackRenderer* Renderer(std::initializer_list<size_t> tracks, int maxBlock = 4096)
  {
    auto* r = static_cast<BrakkorPlaybackRenderer*>(Doc().CreatePlaybackRenderer());
    for (size_t t : tracks) Doc().AddPlaybackRegionToRenderer(r, host.Track(t).region);
    r->Prepare(48000.0, maxBlock);
    return r;
  }
  std::vector<std::vector<float>> Render(BrakkorPlaybackRenderer* r, int channels, int64_t pos, int n,
                                         bool playing = true)
  {
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(n), 9.0f));
    std::vector<float*> ptrs;
    for (auto& c : out) ptrs.push_back(c.data());
    r->Render(ptrs.data(), channels, pos, n, playing);
    return out;
  }

  DocumentHost host{BrakkorFactory()};
};

TEST_F(Document, NamesFormGroupsAndGroupsAreAnalysed)
{
  EXPECT_EQ(Group(0)->id, 1);
  EXPECT_EQ(Group(1), Group(0));
  EXPECT_EQ(Group(2)->id, 2);
  EXPECT_EQ(Group(3), Group(2));
  EXPECT_EQ(Group(4)->id, 8);
  EXPECT_EQ(Group(0)->detection.focus, 1);
  EXPECT_EQ(Group(2)->detection.focus, 2);
  EXPECT_EQ(Group(4)->detection.focus, 0);
  EXPECT_EQ(Track(3)->timelineOffset, 0);
  EXPECT_EQ(Track(2)->drumClass, kSnare);
  EXPECT_EQ(Track(3)->micPosition, kBottom);
  EXPECT_TRUE(Track(0)->samplesLoaded);
  EXPECT_EQ(Track(2)->overview.size(), size_t((kLength + 63) / 64));

  Doc().WaitForAnalyses();
  for (size_t t : {0, 2, 4}) {
    DrumGroup* g = Group(t);
    EXPECT_EQ(g->state, 2) << t;
    std::lock_guard lock(g->hitMutex);
    EXPECT_EQ(g->hits.size(), 11u) << t;
    EXPECT_FALSE(g->envelope->segments.empty());
  }
  // The host hears that the analysed tracks' signal changed at its next model update.
  Doc().NotifyModelUpdates();
  EXPECT_EQ(host.TakeNotices().size(), 10u);  // five tracks, a modification and a region each
  Doc().NotifyModelUpdates();
  EXPECT_TRUE(host.TakeNotices().empty());
  Doc().SetGroupLevelSettings(Group(2), GroupLevelSettings{});
  Doc().NotifyModelUpdates();
  const auto notices = host.TakeNotices();
  ASSERT_EQ(notices.size(), 4u);  // two tracks, a modification and a region each
  for (const auto& n : notices) EXPECT_EQ(n.scopeFlags, 30u);
}

TEST_F(Document, RendersSamplesTimesTheGroupEnvelope)
{
  Doc().WaitForAnalyses();
  auto* r = Renderer({2, 3});
  const auto out = Render(r, 2, 4000, 8192);
  const auto envelope = LoadEnvelope(*Group(2));
  const BrakkorAudioSource& top = *Track(2);
  const BrakkorAudioSource& bottom = *Track(3);
  for (int64_t k = 0; k < 8192; k += 7) {
    const float g = envelope->ValueAt(4000 + k);
    const float mono = bottom.samples[size_t(4000 + k)];
    EXPECT_NEAR(out[0][size_t(k)], g * top.samples[size_t(4000 + k)] + g * mono, 1e-6) << k;
    EXPECT_NEAR(out[1][size_t(k)], g * top.samples[size_t(kLength + 4000 + k)] + g * mono, 1e-6) << k;
  }
  EXPECT_LT(envelope->ValueAt(4800 + 10), 0.8f);  // the loud first hit is cut
  EXPECT_EQ(r->regionsRendered, 2);
  EXPECT_EQ(r->blockCounter, 2u);  // 8192 frames in two pieces of 4096
  EXPECT_GT(r->outputPeak.load(), 0.0f);
}

TEST_F(Document, RendererEdgeCases)
{
  auto* r = Renderer({4}, 0);  // not prepared: silence
  r->Prepare(48000.0, 0);
  EXPECT_EQ(Render(r, 1, 0, 64)[0], std::vector<float>(64, 0.0f));
  r->Prepare(48000.0, 512);
  EXPECT_EQ(Render(r, 1, 4800, 64, false)[0], std::vector<float>(64, 0.0f));  // transport stopped
  EXPECT_EQ(Render(r, 1, kLength, 64)[0], std::vector<float>(64, 0.0f));  // past the region's end
  r->Prepare(44100.0, 512);  // another rate: no resampling, silence
  EXPECT_EQ(Render(r, 1, 4800, 64)[0], std::vector<float>(64, 0.0f));
  // A closed gate gives one silent block and no count.
  r->Prepare(48000.0, 512);
  const uint32_t before = r->blockCounter;
  Doc().renderGateOpen = false;
  EXPECT_EQ(Render(r, 1, 4800, 64)[0], std::vector<float>(64, 0.0f));
  EXPECT_EQ(r->blockCounter, before);
  Doc().renderGateOpen = true;
}

TEST_F(Document, SoloAndBypass)
{
  Doc().WaitForAnalyses();
  auto* r = Renderer({0, 2});
  const auto both = Render(r, 1, 4700, 512)[0];
  Doc().ToggleSolo(Group(2));
  const auto snare = Render(r, 1, 4700, 512)[0];
  Doc().ToggleSolo(Track(0));
  const auto kick = Render(r, 1, 4700, 512)[0];
  for (size_t k = 0; k < 512; ++k) EXPECT_NEAR(both[k], snare[k] + kick[k], 1e-6);
  EXPECT_EQ(r->regionsRendered, 1);
  Doc().ToggleSolo(Track(0));
  EXPECT_EQ(Doc().soloTarget.load(), nullptr);

  Doc().SetBypassAll(true);
  const auto raw = Render(r, 1, 4700, 512)[0];
  for (size_t k = 0; k < 512; ++k) {
    const float kickIn = Track(0)->samples[4700 + k];
    const float snareMono = 0.5f * (Track(2)->samples[4700 + k] + Track(2)->samples[size_t(kLength) + 4700 + k]);
    EXPECT_NEAR(raw[k], kickIn + snareMono, 1e-6);
  }
  Doc().NotifyModelUpdates();
  EXPECT_EQ(host.TakeNotices().size(), 10u);
  Doc().SetBypassAll(true);  // no change, no notice
  Doc().NotifyModelUpdates();
  EXPECT_TRUE(host.TakeNotices().empty());
}

TEST_F(Document, SignalPreservingQuery)
{
  Doc().WaitForAnalyses();
  auto* kick = host.Track(0).modification;
  EXPECT_FALSE(Doc().IsAudioModificationPreservingAudioSourceSignal(kick));  // it has hits
  Doc().SetBypassAll(true);
  EXPECT_TRUE(Doc().IsAudioModificationPreservingAudioSourceSignal(kick));
  Doc().ToggleSolo(Group(2));
  EXPECT_FALSE(Doc().IsAudioModificationPreservingAudioSourceSignal(kick));  // muted by the solo
  Doc().ToggleSolo(Group(2));
  Doc().SetBypassAll(false);

  // A group without hits preserves the signal at 0 dB output only.
  Doc().SetTrackGroup(Track(4), 0);
  DrumGroup* own = Group(4);
  ASSERT_EQ(own->id, 0);
  Doc().StopGroupAnalysis(own);
  { std::lock_guard lock(own->hitMutex); own->hits.clear(); }
  EXPECT_TRUE(Doc().IsAudioModificationPreservingAudioSourceSignal(host.Track(4).modification));
  GroupLevelSettings quieter;
  quieter.output = -1.0f;
  Doc().SetGroupLevelSettings(own, quieter);
  EXPECT_FALSE(Doc().IsAudioModificationPreservingAudioSourceSignal(host.Track(4).modification));
}

TEST_F(Document, EditOperations)
{
  Doc().WaitForAnalyses();
  DrumGroup* snare = Group(2);
  // Bleed threshold only: no new analysis, the stored hits are marked again.
  GroupDetectionSettings d = snare->detection;
  d.bleedThreshold = 3.0f;
  Doc().SetGroupDetectionSettings(snare, d);
  EXPECT_EQ(snare->state, 2);
  EXPECT_FALSE(snare->worker.joinable());
  d.focus = 0;
  Doc().SetGroupDetectionSettings(snare, d);
  EXPECT_EQ(snare->state, 1);
  Doc().WaitForAnalyses();
  EXPECT_EQ(snare->state, 2);

  Doc().ApplyHitEdits(snare, {{100, 2.0f, true, -1, -2.0f}, {200, 0.0f, true, -1, -1.0f}});
  EXPECT_EQ(snare->overrides.size(), 2u);
  Doc().ApplyHitEdits(snare, {{100, 0.0f, true, -1, -2.0f}});  // back to the defaults: removed
  EXPECT_EQ(snare->overrides.count(100), 0u);
  Doc().SetHitOverride(snare, 300, HitOverride{});  // stored even at its defaults
  EXPECT_EQ(snare->overrides.count(300), 1u);
  Doc().ClearHitOverride(snare, 300);
  EXPECT_EQ(snare->overrides.count(300), 0u);

  // Moving a track into a new numbered group carries the old group's settings; ids are clamped.
  GroupLevelSettings l;
  l.target = -20.0f;
  Doc().SetGroupLevelSettings(snare, l);
  Doc().SetTrackGroup(Track(3), 5);
  EXPECT_EQ(Group(3)->id, 5);
  EXPECT_EQ(Group(3)->level.target, -20.0f);
  Doc().SetTrackGroup(Track(3), 12);
  EXPECT_EQ(Group(3)->id, 8);
  EXPECT_EQ(Group(3), Group(4));
  EXPECT_EQ(Group(3)->level.target, -12.0f);  // an existing group keeps its own
  Doc().SetTrackGroup(Track(3), -3);
  EXPECT_EQ(Group(3)->id, 0);
  EXPECT_EQ(Group(3)->owner, Track(3));
  const size_t groupsBefore = Doc().groups.size();
  Doc().SetTrackGroup(Track(3), 2);  // its id-0 group is left empty and dropped
  EXPECT_EQ(Doc().groups.size(), groupsBefore - 1);
  Doc().SetTrackBypass(nullptr, true);
}

TEST_F(Document, SoloTargetIsClearedWhenItsObjectGoes)
{
  Doc().SetTrackGroup(Track(4), 0);
  Doc().ToggleSolo(Group(4));
  Doc().SetTrackGroup(Track(4), 8);  // the id-0 group is dropped
  EXPECT_EQ(Doc().soloTarget.load(), nullptr);
  Doc().ToggleSolo(Track(4));
  Doc().DestroyAudioSource(host.Track(4).source);
  EXPECT_EQ(Doc().soloTarget.load(), nullptr);
}

TEST_F(Document, HostHooks)
{
  Doc().WaitForAnalyses();
  // A content update that keeps the signal changes nothing; another one reloads at the end of the edit.
  Doc().BeginEditing();
  Doc().UpdateAudioSourceContent(host.Track(0).source, kvara::kSignalUnchanged);
  EXPECT_FALSE(Track(0)->samplesStale);
  Doc().UpdateAudioSourceContent(host.Track(0).source, 0);
  EXPECT_TRUE(Track(0)->samplesStale);
  EXPECT_EQ(Group(0)->state, 0);
  Doc().EndEditing();
  EXPECT_FALSE(Track(0)->samplesStale);
  EXPECT_EQ(Group(0)->state, 1);
  Doc().WaitForAnalyses();

  // A reader that fails mid-track: the old samples stay (and are analysed again), the track stays stale.
  const std::vector<float> before = Track(2)->samples;
  host.Track(2).failReadAtBlock = 70000;
  Doc().BeginEditing();
  Doc().UpdateAudioSourceContent(host.Track(2).source, 0);
  Doc().EndEditing();
  EXPECT_TRUE(Track(2)->samplesStale);
  EXPECT_EQ(Track(2)->samples, before);
  host.Track(2).failReadAtBlock = -1;
  Doc().EnableAudioSourceSamplesAccess(host.Track(2).source, false);
  Doc().EnableAudioSourceSamplesAccess(host.Track(2).source, true);  // stale: read again, analysed again
  EXPECT_FALSE(Track(2)->samplesStale);
  Doc().WaitForAnalyses();
  EXPECT_EQ(Group(2)->state, 2);

  // Editor views follow the selection and forget destroyed modifications.
  auto* view = static_cast<BrakkorEditorView*>(Doc().CreateEditorView());
  kvara::ViewSelection selection;
  selection.playbackRegions = {host.Track(1).region};
  Doc().NotifySelection(view, selection);
  EXPECT_EQ(view->selectedModification, host.Track(1).modification);
  Doc().DestroyAudioSource(host.Track(1).source);
  EXPECT_EQ(view->selectedModification, nullptr);
  EXPECT_EQ(Group(0)->members.size(), 1u);
}

TEST(DocumentOverrides, MoveToTheNearestRedetectedHit)
{
  const auto hits = [](std::initializer_list<int64_t> positions) {
    std::vector<Hit> list;
    for (int64_t p : positions) list.push_back(Hit{.position = p});
    return list;
  };
  struct Case {
    const char* what;
    std::vector<Hit> hits;
    std::vector<int64_t> overrides, expected;
  };
  const Case cases[] = {
      {"nearest", hits({1200, 1470}), {1000}, {1200}},
      {"tie goes to the later hit", hits({900, 1100}), {1000}, {1100}},
      {"too far stays", hits({400, 1600}), {1000}, {1000}},
      {"the earlier old override wins a taken key", hits({1200}), {1000, 1300}, {1200}},
  };
  for (const Case& c : cases) {
    std::map<int64_t, HitOverride> overrides;
    for (size_t i = 0; i < c.overrides.size(); ++i) overrides[c.overrides[i]] = HitOverride{float(i + 1), true, -1, -2};
    const auto moved = MoveOverridesToHits(overrides, c.hits, 48000.0);
    std::vector<int64_t> keys;
    for (const auto& [k, v] : moved) keys.push_back(k);
    EXPECT_EQ(keys, c.expected) << c.what;
    if (!moved.empty()) {
      EXPECT_EQ(moved.begin()->second.manualLevel, 1.0f) << c.what;
    }
  }
}

}  // namespace
}  // namespace brakkor

namespace brakkor {
namespace {

TEST_F(Document, PhaseSwitchesRebuildTheCorrectedSamples)
{
  BrakkorAudioSource* bottom = Track(3);
  // A measured correction as a restored document would hold it: 10 samples earlier, polarity flipped.
  bottom->phase.status = 3;
  bottom->phase.advanceSamples = 10.0f;
  bottom->phase.invertPolarity = true;
  Doc().SetTrackPhaseOptions(bottom, false, false);  // switched off: nothing to correct
  EXPECT_TRUE(bottom->correctedSamples.empty());
  EXPECT_FALSE(bottom->useCorrected);
  Doc().SetTrackPhaseOptions(bottom, true, true);  // on again; no bands, so spectral stays off
  EXPECT_FALSE(bottom->phase.spectral);
  ASSERT_EQ(bottom->correctedSamples.size(), bottom->samples.size());
  EXPECT_TRUE(bottom->useCorrected);
  // Snare Bottom is Snare Top inverted and 10 samples late: corrected, it lines up with the top again.
  const std::vector<float>& top = Track(2)->samples;
  for (size_t i = 4800; i < 4900; ++i) EXPECT_NEAR(bottom->correctedSamples[i], 0.8f * top[i], 1e-6) << i;

  Doc().SetPhaseCorrectionEnabled(false);
  EXPECT_FALSE(bottom->useCorrected);
  Doc().SetPhaseCorrectionEnabled(true);
  EXPECT_TRUE(bottom->useCorrected);
  Doc().WaitForAnalyses();
  EXPECT_EQ(Group(3)->state, 2);
}

TEST(TrackCorrection, FractionalAdvancePolarityAndBands)
{
  std::vector<float> x(64);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(i);
  std::vector<float> y(64);
  TrackPhaseSettings s;
  s.advanceSamples = 0.00005f;  // treated as a whole advance of 0
  ApplyTrackCorrection(x.data(), y.data(), 64, s, 48000.0);
  EXPECT_EQ(y, x);
  s.advanceSamples = 3.5f;
  ApplyTrackCorrection(x.data(), y.data(), 64, s, 48000.0);
  EXPECT_NEAR(y[20], 23.5f, 1e-3);  // a straight line is interpolated exactly away from the ends
  s.invertPolarity = true;
  s.advanceSamples = 2.0f;
  ApplyTrackCorrection(x.data(), y.data(), 64, s, 48000.0);
  EXPECT_EQ(y[0], -2.0f);
  EXPECT_EQ(y[63], 0.0f);  // past the end reads silence
  // All-pass bands keep the energy of a long sine.
  std::vector<float> sine(48000), out(48000);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = std::sin(0.05f * float(i));
  TrackPhaseSettings bands;
  bands.spectral = true;
  bands.bandCount = 2;
  bands.bands[0] = {5.0f, 0.0f, 0.0f};  // clamped to 10 Hz and Q 0.1
  bands.bands[1] = {30000.0f, 0.7f, 0.0f};
  ApplyTrackCorrection(sine.data(), out.data(), 48000, bands, 48000.0);
  double ein = 0, eout = 0;
  for (size_t i = 24000; i < 48000; ++i) {
    ein += double(sine[i]) * sine[i];
    eout += double(out[i]) * out[i];
  }
  EXPECT_NEAR(eout / ein, 1.0, 0.01);
}

}  // namespace
}  // namespace brakkor
