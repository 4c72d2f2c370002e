// The document archive: exact bytes, older versions built here word by word, a round trip into a fresh document,
// and cut, oversized and garbage archives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "DocumentArchive.h"
#include "DocumentModel.h"
#include "TestSignals.h"
#include "kit/ara/testing/DocumentHost.h"

namespace brakkor {
namespace {

using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;
using kvara::testhost::MemoryArchive;

// Builds archive bytes item by item.
struct Bytes {
  // The raw archive so far. Each call appends to it and returns the builder, so the order of a
  // chain is the order of the items in the archive.
  std::vector<uint8_t> data;
  Bytes& Word(uint64_t v)
  {
    // Lowest byte first, whatever the machine's byte order: 9 becomes 09 followed by seven zero
    // bytes.
    for (int i = 0; i < 8; ++i) data.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // The sign is extended to all 64 bits, so -1 is written as eight FF bytes and not as a 32-bit
  // value with a zero upper half.
  Bytes& Int(int32_t v) { return Word(uint64_t(int64_t(v))); }
  Bytes& Float(float v)
  {
    // The bit pattern is kept, not the numeric value, so NaN and infinity can be written too. The
    // upper 32 bits of the word stay zero.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Word(bits);
  }
  Bytes& String(const std::string& s)
  {
    // The length word counts bytes. No terminator or padding follows, so after "top" the next word
    // starts three bytes off an eight-byte boundary.
    Word(s.size());
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  // A group record of `version` with default settings but the given levelling, no hits and the given overrides.
  Bytes& Group(uint64_t version, int32_t id, float levelling, const std::vector<std::pair<int64_t, float>>& overrides)
  {
    Int(id).String("").Int(2);
    Float(6).Float(-50).Float(30).Float(10).Float(9);        // detection
    Float(-12).Float(levelling).Float(6).Float(12).Float(18).Float(6).Float(1).Float(0).Word(0);
    // Items that a version does not have must be left out completely, because nothing in the
    // record marks a gap and a reader would take the next item in their place.
    if (version >= 5) Float(100).Float(50);                  // hold, recovery
    if (version >= 6) Word(0);                               // bypass
    Word(0).Word(0);                                         // not analysed, no hits
    Word(overrides.size());
    for (const auto& [position, lv] : overrides) {
      // An override is its position, the manual level, two further items and, from version 4 on,
      // its own levelling.
      Word(uint64_t(position)).Float(1.5f).Word(1).Int(-1);
      if (version >= 4) Float(lv);
    }
    return *this;
  }
};

std::vector<HostTrack> Tracks()
{
  // The third string is the id by which the hand-built archives name a track ("top", "oh"). The
  // bottom burst is inverted and 10 samples after the top's first one, which fits the phase
  // correction that the round trip sets by hand.
  return {{"Snare Top", "", "top", 48000.0, {test::Bursts(96000, {{4800, 0.9f}, {28800, 0.3f}, {52800, 0.6f}, {76800, 0.9f}})}},
          {"Snare Bottom", "", "bottom", 48000.0, {test::Bursts(96000, {{4810, -0.5f}})}},
          {"OH L", "", "oh", 48000.0, {test::Bursts(96000, {{4800, 0.2f}})}}};
}

class Archive : public ::testing::Test {
protected:
  Archive()
  {
    auto tracks = Tracks();
    host.AddTracks(tracks);
  }
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(host.Controller()); }
  BrakkorAudioSource* Track(size_t i) { return static_cast<BrakkorAudioSource*>(host.Track(i).source); }
  // Restores into the same document on every call, so a test can check what a refused archive left
  // behind from the one before.
  bool Restore(const std::vector<uint8_t>& bytes)
  {
    MemoryArchive a;
    a.bytes = bytes;
    return host.Restore(a);
  }
  DocumentHost host{BrakkorFactory()};
};

TEST_F(Archive, EmptyFilterGivesSixtyFourExactBytes)
{
  MemoryArchive archive;
  EXPECT_TRUE(Doc().StoreObjectsToArchive(&archive, {}));
  // Eight words of eight bytes make the 64: magic, version 9, no tracks, no groups and four
  // closing words.
  EXPECT_EQ(archive.bytes, Bytes().Word(0x45564831).Word(9).Word(0).Word(0).Word(1).Word(0).Word(0).Word(0).data);
  EXPECT_EQ(archive.bytes.size(), 64u);
  // A host that refuses the bytes must show up as a false result, even for an archive without
  // objects.
  archive.failWrites = true;
  EXPECT_FALSE(Doc().StoreObjectsToArchive(&archive, {}));
}

TEST_F(Archive, StoreAndRestoreIntoAFreshDocument)
{
  // The hits must be complete before the store, since they are compared one by one with the
  // restored ones below.
  Doc().WaitForAnalyses();
  DrumGroup* snare = Track(0)->group.load();
  GroupLevelSettings l;
  l.target = -18.0f;
  l.levelling = -0.25f;
  l.hold = 80.0f;
  l.bypass = true;
  Doc().SetGroupLevelSettings(snare, l);
  Doc().SetHitOverride(snare, 28800, HitOverride{2.0f, false, 1, 0.75f});
  Doc().SetTrackBypass(Track(2), true);
  Doc().SetTrackGroup(Track(2), 0);
  // The phase result is written straight into the track, so the test does not depend on a
  // measurement.
  Track(1)->phase.status = 3;
  Track(1)->phase.advanceSamples = 10.0f;
  Track(1)->phase.invertPolarity = true;
  MemoryArchive archive;
  ASSERT_TRUE(host.Store(archive));

  DocumentHost fresh{BrakkorFactory()};
  auto tracks = Tracks();
  for (HostTrack& t : tracks) t.name = "Unnamed";  // grouping must come from the archive
  fresh.AddTracks(tracks);
  ASSERT_TRUE(fresh.Restore(archive));
  auto& doc = static_cast<BrakkorDocumentController&>(fresh.Controller());
  auto track = [&](size_t i) { return static_cast<BrakkorAudioSource*>(fresh.Track(i).source); };
  DrumGroup* g = track(0)->group.load();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->id, 2);
  EXPECT_EQ(track(1)->group.load(), g);
  EXPECT_EQ(track(2)->group.load()->id, 0);
  EXPECT_EQ(track(2)->group.load()->owner, track(2));
  EXPECT_TRUE(g->level == snare->level);
  // Nothing waits for an analysis in the fresh document: the group must be finished as soon as the
  // restore returns.
  EXPECT_EQ(g->state, 2);
  {
    // Each group's hits are guarded by its own mutex, so both are held during the comparison.
    std::lock_guard a(g->hitMutex), b(snare->hitMutex);
    ASSERT_EQ(g->hits.size(), snare->hits.size());
    for (size_t i = 0; i < g->hits.size(); ++i) {
      EXPECT_EQ(g->hits[i].position, snare->hits[i].position);
      EXPECT_EQ(g->hits[i].peakDb, snare->hits[i].peakDb);
      EXPECT_EQ(g->hits[i].highDb, snare->hits[i].highDb);
      EXPECT_EQ(g->hits[i].bleedDetected, snare->hits[i].bleedDetected);
    }
  }
  ASSERT_EQ(g->overrides.size(), 1u);
  EXPECT_EQ(g->overrides.begin()->second.levelling, 0.75f);
  EXPECT_FALSE(g->overrides.begin()->second.active);
  EXPECT_TRUE(track(2)->bypassed);
  EXPECT_EQ(track(1)->phase.advanceSamples, 10.0f);
  EXPECT_TRUE(track(1)->useCorrected);  // the restored correction plays
  // An advance of 10 with flipped polarity makes output sample 5000 the negated input sample 5010.
  EXPECT_EQ(track(1)->correctedSamples[5000], -track(1)->samples[5010]);
  EXPECT_EQ(doc.phaseState, 2);
  EXPECT_TRUE(track(0)->groupingSettled);

  // The restored archive stores back to the same bytes.
  MemoryArchive again;
  ASSERT_TRUE(fresh.Store(again));
  EXPECT_EQ(again.bytes, archive.bytes);
}

TEST_F(Archive, OlderVersionsReadByTheirRules)
{
  struct Case {
    uint64_t version;
    float groupLevelling, overrideLevelling;
    float expectedGroupLevelling, expectedOverrideLevelling;
    float expectedHold;
  };
  // Version 3 has no override levelling, so -2 stands in. Version 4 does not accept negative
  // levelling: the group's -0.5 becomes 0 and the override's -0.3 becomes -2. From version 5 on
  // negative values are kept, but an override of -1.5 still becomes -2, while 3.0 is limited to 1.
  // Hold is 500 until version 5 stores it.
  const Case cases[] = {
      {3, 0.5f, 0.3f, 0.5f, -2.0f, 500.0f},
      {4, 0.5f, 0.3f, 0.5f, 0.3f, 500.0f},
      {4, -0.5f, -0.3f, 0.0f, -2.0f, 500.0f},
      {5, -0.5f, -0.3f, -0.5f, -0.3f, 100.0f},
      {6, -0.5f, -1.5f, -0.5f, -2.0f, 100.0f},
      {9, 0.5f, 3.0f, 0.5f, 1.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Bytes b;
    b.Word(0x45564831).Word(c.version).Word(2).String("top").Int(12).String("oh").Int(-1);
    // No track record names group 3, yet the group must still be found in the document after the
    // restore.
    b.Word(1).Group(c.version, 3, c.groupLevelling, {{1000, c.overrideLevelling}});
    if (c.version >= 8) b.Word(1).Word(0).Word(0);
    if (c.version >= 9) b.Word(0).Word(0);
    DocumentHost fresh{BrakkorFactory()};
    auto tracks = Tracks();
    fresh.AddTracks(tracks);
    MemoryArchive archive;
    archive.bytes = b.data;
    ASSERT_TRUE(fresh.Restore(archive));
    auto& doc = static_cast<BrakkorDocumentController&>(fresh.Controller());
    auto track = [&](size_t i) { return static_cast<BrakkorAudioSource*>(fresh.Track(i).source); };
    EXPECT_EQ(track(0)->group.load()->id, 8);  // 12 clamps to 8
    // Before version 7 an ungrouped track is left to the name grouping, which may only choose overheads or room.
    EXPECT_EQ(track(2)->legacyUngrouped, c.version < 7);
    EXPECT_EQ(track(2)->group.load()->id, c.version < 7 ? 8 : 0);
    DrumGroup* g3 = nullptr;
    for (auto& g : doc.groups)
      if (g->id == 3) g3 = g.get();
    ASSERT_NE(g3, nullptr);
    EXPECT_EQ(g3->level.levelling, c.expectedGroupLevelling);
    EXPECT_EQ(g3->level.hold, c.expectedHold);
    ASSERT_EQ(g3->overrides.size(), 1u);
    EXPECT_EQ(g3->overrides.at(1000).levelling, c.expectedOverrideLevelling);
    EXPECT_EQ(g3->overrides.at(1000).manualLevel, 1.5f);
    // Archives before version 8 end after the groups here, and phase correction must still be on.
    EXPECT_TRUE(doc.phaseCorrectionEnabled);
  }
}

TEST_F(Archive, BadArchivesAreRefusedWithoutHarm)
{
  // Group 5 has no record of its own, only the track's reference to it, and the restore still has
  // to provide it.
  const std::vector<uint8_t> good = Bytes().Word(0x45564831).Word(9).Word(1).String("top").Int(5).Word(0).Word(1)
                                        .Word(0).Word(0).Word(0).data;
  EXPECT_TRUE(Restore(good));
  EXPECT_EQ(Track(0)->group.load()->id, 5);

  EXPECT_FALSE(Restore(Bytes().Word(0x12345678).Word(9).data));  // wrong magic: nothing changes
  // One above and one below the accepted versions, 3 to 9.
  EXPECT_FALSE(Restore(Bytes().Word(0x45564831).Word(10).data));
  EXPECT_FALSE(Restore(Bytes().Word(0x45564831).Word(2).data));
  EXPECT_EQ(Track(0)->group.load()->id, 5);

  // Every cut of a valid archive: false, no crash.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(Restore(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(cut)))) << cut;

  // Oversized counts and strings.
  EXPECT_FALSE(Restore(Bytes().Word(0x45564831).Word(9).Word(~uint64_t(0)).data));
  EXPECT_FALSE(Restore(Bytes().Word(0x45564831).Word(9).Word(1).Word(1048577).data));
  Bytes manyHits;
  manyHits.Word(0x45564831).Word(9).Word(0).Word(1).Int(1).String("").Int(2);
  for (int i = 0; i < 18; ++i) manyHits.Word(0);
  manyHits.Word(1).Word(10000001);
  EXPECT_FALSE(Restore(manyHits.data));
  Bytes hugeButCut;  // a count the bytes cannot hold reserves only what they can
  hugeButCut.Word(0x45564831).Word(9).Word(0).Word(1).Int(1).String("").Int(2);
  for (int i = 0; i < 18; ++i) hugeButCut.Word(0);
  hugeButCut.Word(1).Word(9999999);
  EXPECT_FALSE(Restore(hugeButCut.data));

  // Non-finite and overflowing values take safe values.
  Bytes odd;
  odd.Word(0x45564831).Word(9).Word(0).Word(1).Int(1).String("").Int(2);
  // A non-finite value falls back to a default (sensitivity NaN gives 6), while a finite one out
  // of range is limited (peak window -5 gives 0).
  odd.Float(NAN).Float(-50).Float(1e30f).Float(-5).Float(9);
  odd.Float(INFINITY).Float(0.5f).Float(6).Float(12).Float(18).Float(6).Float(-1e30f).Float(0).Word(0).Float(NAN).Float(100).Word(0);
  // Two hits, each a position and five levels. The first sits at the largest 64-bit position, the
  // second at 0, which is valid and must survive.
  odd.Word(1).Word(2).Word(uint64_t(INT64_MAX)).Float(-3).Float(-6).Float(-20).Float(-10).Float(-30);
  odd.Word(0).Float(-3).Float(-6).Float(-20).Float(-10).Float(-30).Word(0);
  odd.Word(1).Word(0).Word(0).Word(0);
  EXPECT_TRUE(Restore(odd.data));
  DrumGroup* g1 = nullptr;
  for (auto& g : Doc().groups)
    if (g->id == 1) g1 = g.get();
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1->detection.sensitivity, 6.0f);
  EXPECT_LE(g1->detection.retrigger, 3600000.0f);
  EXPECT_EQ(g1->detection.peakWindow, 0.0f);
  EXPECT_EQ(g1->level.target, -12.0f);
  EXPECT_EQ(g1->level.fade, 0.0f);
  EXPECT_EQ(g1->level.hold, 500.0f);
  {
    std::lock_guard lock(g1->hitMutex);
    ASSERT_EQ(g1->hits.size(), 1u);  // the overflowing position is dropped
    EXPECT_EQ(g1->hits[0].position, 0);
  }

  // Garbage after a valid header.
  std::mt19937 random(15);
  for (int round = 0; round < 200; ++round) {
    Bytes g;
    // The versions cycle through 3 to 9: round 0 gives 3, round 6 gives 9 and round 7 gives 3
    // again.
    g.Word(0x45564831).Word(3 + uint64_t(round % 7));
    // About three words in four are 0, 1 or 2, so many counts and flags stay plausible and the
    // reader gets further than with purely random words.
    for (int i = 0; i < 40; ++i) g.Word(random() % 4 == 0 ? random() : random() % 3);
    // The result is ignored because random words may happen to form a valid archive; the round
    // only has to finish without a crash.
    Restore(g.data);
  }
}

}  // namespace
}  // namespace brakkor
