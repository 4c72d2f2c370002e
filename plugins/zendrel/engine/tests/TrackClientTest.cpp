// The track client against a hub of its own: switches into the effective correction, the hand-over to the audio
// side, capture into the ring, and the mailboxes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TrackClient.h"

namespace {

using namespace zendrel;

// Follows a correction and the captured audio through a TrackClient and its hub. ApplySettings
// merges the learned settings with the switches into the effective ones and flags them as pending,
// and ProcessEngine takes them over on the audio side. ProcessEngine also writes the input into
// the client's slot ring while the transport plays and the hub counts an active session. Results
// and edits come back through the hub's mailboxes, which PollMailbox empties. Each test gets a new
// hub, and as a fixture member it outlives the clients made inside the test.
class TrackClientTest : public ::testing::Test {
protected:
  std::unique_ptr<PhaseHub> hub = std::make_unique<PhaseHub>();
};

TEST_F(TrackClientTest, SwitchesMakeTheEffectiveCorrection)
{
  struct Case {
    const char* what;
    bool align, polarityFlip;
    float trimMs;
    double learnedRate, rate;
    bool enabled, invert, spectral;
    float delay;
  };
  // The flip toggles the learned inversion, so true with true gives false. The trim is added in
  // samples at the playing rate: 1 ms is 48, and 37.5 + 48 = 85.5. With align off the learned part
  // drops out, but a flip or a trim alone still enables the correction.
  const Case cases[] = {
      {"learned as it is", true, false, 0, 48000, 48000, true, true, true, 37.5f},
      {"flip on top", true, true, 1, 48000, 48000, true, false, true, 85.5f},
      {"align off", false, false, 0, 48000, 48000, false, false, false, 0.0f},
      {"align off, flip only", false, true, 0, 48000, 48000, true, true, false, 0.0f},
      {"align off, trim only", false, false, 5, 48000, 48000, true, false, false, 240.0f},
      {"learned at 44.1 kHz, played at 48", true, false, 0, 44100, 48000, true, true, true, 37.5f * 48000 / 44100},
      {"within 1 Hz is not scaled", true, false, 0, 48000, 48000.5, true, true, true, 37.5f},
      {"rate unknown is not scaled", true, false, 0, 0, 96000, true, true, true, 37.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackClient t(*hub);
    t.learned.enabled = true;
    t.learned.invertPolarity = true;
    t.learned.spectralEnabled = true;
    t.learned.delaySamples = 37.5f;
    t.learned.bandCount = 2;
    t.learnedSampleRate = c.learnedRate;
    t.sampleRate = c.rate;
    t.align = c.align;
    t.polarityFlip = c.polarityFlip;
    t.delayTrimMs = c.trimMs;
    t.ApplySettings();
    EXPECT_EQ(t.effective.enabled, c.enabled);
    EXPECT_EQ(t.effective.invertPolarity, c.invert);
    EXPECT_EQ(t.effective.spectralEnabled, c.spectral);
    EXPECT_NEAR(t.effective.delaySamples, c.delay, 1e-3f);
    EXPECT_EQ(t.effective.bandCount, 2);
    EXPECT_TRUE(t.pendingValid.load());
  }
  TrackClient t(*hub);
  t.learned.enabled = true;
  t.learned.delaySamples = 8000.0f;
  t.delayTrimMs = 5.0f;
  t.ApplySettings();
  // At 48 kHz the 5 ms trim adds 240 samples, and 8000 + 240 = 8240 is held at 8184.
  EXPECT_FLOAT_EQ(t.effective.delaySamples, 8184.0f);
  t.spectral = false;
  t.learned.spectralEnabled = true;
  t.ApplySettings();
  EXPECT_FALSE(t.effective.spectralEnabled);
}

TEST_F(TrackClientTest, AudioSideTakesSettingsOverWithoutWaiting)
{
  TrackClient t(*hub);
  t.learned.enabled = true;
  t.learned.invertPolarity = true;
  t.ApplySettings();
  std::vector<float> buf(256, 1.0f);
  float* ch[1] = {buf.data()};
  {
    std::lock_guard<std::mutex> held(t.pendingLock);  // the try-lock fails: the old settings stay for this chunk
    t.ProcessEngine(ch, 1, 256, false, -1);
  }
  // The flag stays set after the failed attempt, so the next chunk tries again and no settings are
  // lost.
  EXPECT_TRUE(t.pendingValid.load());
  EXPECT_FLOAT_EQ(buf[255], 1.0f);
  t.ProcessEngine(ch, 1, 256, false, -1);
  EXPECT_FALSE(t.pendingValid.load());
  // The crossfade is 2400 samples, 50 ms at 48 kHz, and the chunk that takes the settings over
  // already uses 256 of them.
  EXPECT_EQ(t.corrector.fadeRemaining, 2400 - 256);
  // The same settings again start no new fade.
  t.ApplySettings();
  t.ProcessEngine(ch, 1, 256, false, -1);
  EXPECT_EQ(t.corrector.fadeRemaining, 2400 - 512);
}

TEST_F(TrackClientTest, CaptureOnlyWhilePlayingInASession)
{
  TrackClient t(*hub);
  TrackSlot& slot = hub->slots[size_t(t.slot)];
  std::vector<float> l(128, 0.5f), r(128, -0.25f), third(128, 9.0f);
  float* ch[3] = {l.data(), r.data(), third.data()};
  t.ProcessEngine(ch, 2, 128, true, 0);
  EXPECT_TRUE(slot.playing.load());
  EXPECT_EQ(slot.ringEnd.load(), -1);  // no session runs
  hub->activeSessions = 1;
  t.ProcessEngine(ch, 3, 128, true, 96000);
  EXPECT_EQ(slot.ringStart.load(), 96000);
  // The end is exclusive, 96000 + 128. Samples sit in the ring at their transport position modulo
  // kRingLength, so the rings of different tracks line up without further bookkeeping.
  EXPECT_EQ(slot.ringEnd.load(), 96128);
  EXPECT_FLOAT_EQ(slot.ring[96000 % kRingLength], 0.125f);  // (L + R) / 2, the third channel left out
  EXPECT_FLOAT_EQ(third[0], 9.0f);
  t.ProcessEngine(ch, 1, 128, true, 0);  // a jump back restarts the run
  EXPECT_EQ(slot.ringStart.load(), 0);
  EXPECT_EQ(slot.ringEnd.load(), 128);
  EXPECT_FLOAT_EQ(slot.ring[0], 0.5f);
  t.ProcessEngine(ch, 1, 128, false, -1);
  EXPECT_FALSE(slot.playing.load());
  // Stopping clears the playing flag but leaves the captured range in place.
  EXPECT_EQ(slot.ringEnd.load(), 128);
}

TEST_F(TrackClientTest, MailboxesResultBeforeEditAndTheLastWriteWins)
{
  TrackClient t(*hub);
  const size_t s = size_t(t.slot);
  // Both results are posted before a single poll. The mailbox has room for one, so 9 replaces 5
  // and the first is never seen.
  for (float delay : {5.0f, 9.0f}) {
    std::lock_guard<std::mutex> guard(hub->lock);
    hub->results[s].pending = true;
    hub->results[s].settings.enabled = true;
    hub->results[s].settings.delaySamples = delay;
    hub->results[s].status.state = 1;
    hub->results[s].status.solutionId = int32_t(delay);
  }
  {
    std::lock_guard<std::mutex> guard(hub->lock);
    hub->edits[s].pending = true;
    hub->edits[s].flipPolarity = true;
    hub->edits[s].status.state = 1;
    hub->edits[s].status.isReference = true;
    hub->edits[s].status.solutionId = 9;
  }
  // The result must be taken before the edit. The other way round, the flip would act on the old
  // settings and the result would then overwrite it.
  t.PollMailbox();
  EXPECT_FLOAT_EQ(t.learned.delaySamples, 9.0f);
  EXPECT_TRUE(t.learned.invertPolarity);  // the edit's flip acts on the result just taken
  EXPECT_TRUE(t.status.isReference);
  EXPECT_DOUBLE_EQ(t.learnedSampleRate, 48000.0);
  EXPECT_TRUE(hub->ReadStatus(t.slot).isReference);
  EXPECT_FALSE(hub->results[s].pending);
  EXPECT_FALSE(hub->edits[s].pending);

  // An edit without a flip changes only the status.
  {
    std::lock_guard<std::mutex> guard(hub->lock);
    // Pending is true, the flip false and the status a default one, so the state drops from 1 to 0
    // while the inversion stays.
    hub->edits[s] = EditMailbox{true, false, TrackStatus{}};
  }
  t.PollMailbox();
  EXPECT_TRUE(t.learned.invertPolarity);
  EXPECT_EQ(t.status.state, 0);
}

TEST_F(TrackClientTest, NamesAndSlotsOfTheHub)
{
  std::vector<std::unique_ptr<TrackClient>> clients;
  // One client more than the hub has slots, so the last one gets -1.
  for (int i = 0; i < 65; ++i) clients.push_back(std::make_unique<TrackClient>(*hub));
  EXPECT_EQ(clients[63]->slot, 63);
  EXPECT_EQ(clients[64]->slot, -1);
  EXPECT_EQ(hub->ReadStatus(64).group, -1);
  EXPECT_EQ(hub->ReadStatus(-1).state, 0);

  clients[3]->UpdateName("");
  EXPECT_EQ(hub->TrackName(3), "Track 4");
  clients[3]->UpdateName("Snare");
  hub->SetTrackName(3, "changed elsewhere");
  clients[3]->UpdateName("Snare");  // the same name again is not written twice
  EXPECT_EQ(hub->TrackName(3), "changed elsewhere");

  // Without a slot there is no hub entry to write, so the name goes nowhere, but the settings must
  // still be handed to the audio side.
  clients[64]->UpdateName("Lost");
  clients[64]->ApplySettings();
  EXPECT_TRUE(clients[64]->pendingValid.load());

  // Destroying this client frees slot 5, the only free one, and the next client finds it with its
  // default name restored.
  clients.erase(clients.begin() + 5);
  TrackClient again(*hub);
  EXPECT_EQ(again.slot, 5);
  EXPECT_EQ(hub->TrackName(5), "Track 6");
}

}  // namespace
