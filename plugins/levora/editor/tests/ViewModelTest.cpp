// The view model from a registry of several tracks: texts of the viewed track, its status line, group and pair notes,
// session rows, the master block's strips and overlap data, and the notices after a stopped learn.
#include <gtest/gtest.h>

#include "EditorRig.h"

namespace {

using namespace levora;
using levora::test::EditorRig;

// GoogleTest builds a new fixture object for each test, so tracks and parameters set through the
// rig do not carry over into the next one.
class LevoraViewModelTest : public ::testing::Test, public EditorRig {};

TEST_F(LevoraViewModelTest, GroupAndPairNotes)
{
  const int g1 = Track("Gtr 1", 10, true);
  Track("Gtr 2", 10, true);
  const int g3 = Track("Gtr 3", 10, true);
  Refresh(g1);
  // Three equal tracks add up to 10*log10(3) = 4.77 dB more than one, so each is set that much
  // lower. The note rounds this to -4.8, while the target keeps it unrounded: -24.77 is -20 less
  // 4.77.
  EXPECT_EQ(vm.groupNote, "  ·  3× GUITARS -4.8 dB");
  EXPECT_NEAR(vm.effectiveTarget, -24.77f, 0.01f);

  reg->Release(g3);
  // Two changes are made before the refresh: one guitar fewer, and peak mode off in every used
  // slot. The empty note is expected for both together.
  for (int slot : reg->UsedSlots()) SetParam(slot, kPeakMode, 0.0f);
  Refresh(g1);
  EXPECT_EQ(vm.groupNote, "");  // two guitars in LUFS mode share nothing

  const int kickIn = Track("Kick In", 39);
  Refresh(kickIn);
  EXPECT_EQ(vm.groupNote, "  ·  EINZIGE KICK +5.0 dB");
  // A second kick track ends the single-kick case, even though its source number differs from the
  // first one's.
  Track("Kick Out", 40);
  Refresh(kickIn);
  EXPECT_EQ(vm.groupNote, "");
}

// The cases build on each other: no row undoes what an earlier row set. The table therefore climbs
// from the weakest message to the strongest, and each new text proves that its case wins over
// those before it. Moving a row changes what the rows after it have to expect.
TEST_F(LevoraViewModelTest, StatusLineTakesTheFirstCaseThatHolds)
{
  const int t = Track("Keys", 12);
  InstanceSlot& s = reg->slots[t];
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* want;
  } cases[] = {
      {"hand-picked source", [] {}, "Play the song, then Learn and Gain Stage"},
      {"recognised source", [&] { s.sourceAutoDetected = 1; }, ""},
      {"ceiling", [&] { s.ceilingLimited = 1; }, "Gain held back by the peak ceiling"},
      {"no signal", [&] { s.noSignal = 1; }, "Nothing measured in LEARN: gain unchanged"},
      {"locked", [&] { SetParam(t, kLockAppliedGain, 1.0f); }, "Applied gain locked"},
      {"pink trim 0.04", [&] {
         // The trim needs both the switch and a master before it can show. At 0.04 dB it would
         // read as 0.0, so the lock message from the row before stays; 0.05 is the first value
         // shown, rounded to +0.1.
         reg->pinkTrimOn = 1;
         reg->masterSlot = Own();
         s.pinkTrimDb = 0.04f;
       }, "Applied gain locked"},
      {"pink trim 0.05", [&] { s.pinkTrimDb = 0.05f; }, "Pink trim from master: +0.1 dB"},
      {"no source", [&] { SetParam(t, kSource, 0.0f); }, "Track name not recognised: choose a source"},
      {"bypass", [&] { SetParam(t, kBypass, 1.0f); }, "Bypass: plays without gain staging"},
      {"learning", [&] { s.learning = 1; }, "Learning: -- after 0 s"},
  };
  for (const Case& c : cases) {
    c.set();
    Refresh(t);
    EXPECT_EQ(vm.statusText, c.want) << c.what;
  }
}

TEST_F(LevoraViewModelTest, ViewedSlotAndTrackTexts)
{
  const int a = Track("Bass", 12);
  const int m = Track("Mix", 24);
  MakeMaster(m);
  reg->slots[a].hasAppliedGain = 1;
  reg->slots[a].appliedGainDb = 4.0f;
  // The gain text adds the level plane to the applied gain, 4.0 - 1.5 = +2.5 dB, while the applied
  // gain text stays at +4.0.
  SetParam(a, kLevelPlane, -1.5f);
  Refresh(a);
  EXPECT_EQ(vm.viewedSlot, a);
  EXPECT_TRUE(vm.viewingOther);
  EXPECT_EQ(vm.instanceName, "Bass");
  EXPECT_EQ(vm.gainText, "+2.5 dB");
  EXPECT_EQ(vm.appliedGainText, "+4.0 dB");
  EXPECT_EQ(vm.masterName, "Mix");
  EXPECT_TRUE(vm.otherMaster);
  EXPECT_EQ(vm.masterConflictText,
            "Master ist schon aktiv auf Kanal \"Mix\". Es kann nur einen Master geben: dort zuerst ausschalten.");
  SetParam(a, kMute, 1.0f);
  Refresh(a);
  EXPECT_EQ(vm.gainText, "MUTE");

  // The master is never shown as a track, nor a free or unknown slot.
  for (int requested : {m, 77, -5, 400}) {
    Refresh(requested);
    EXPECT_EQ(vm.viewedSlot, Own()) << requested;
    EXPECT_FALSE(vm.viewingOther) << requested;
  }
  // The own track comes first, then Bass and Mix in the order they were added. The size check must
  // stop the test on failure, as the lines below index the rows.
  ASSERT_EQ(vm.sessionRows.size(), 3u);
  EXPECT_EQ(vm.sessionRows[2].role, "MASTER");
  EXPECT_EQ(vm.sessionRows[1].level, "+2.5 dB");
  EXPECT_TRUE(vm.sessionRows[0].isOwn);
}

TEST_F(LevoraViewModelTest, MasterBlockStripsAndMeters)
{
  MakeMaster(Own());
  const int a = Track("Vox", 17);
  const int b = Track("Drums", 21);  // a bus
  const int c = Track("Synth", 12);
  reg->slots[a].learning = 1;
  SetParam(c, kSolo, 1.0f);
  reg->slots[c].solo = 1;
  reg->slots[a].outputPeakDb = -6.0f;
  Editor::RefreshViewModel(vm, *engine, true, -1, -1);
  ASSERT_EQ(vm.strips.size(), 3u);
  EXPECT_EQ(vm.strips[0].badge, "LEARN");
  EXPECT_EQ(vm.strips[1].badge, "BUS");
  EXPECT_EQ(vm.strips[2].badge, "--");  // not measured
  EXPECT_EQ(vm.strips[0].meter.level, -6.0f);
  // Three strips are shown but only two tracks count: the bus is left out of the total, and
  // neither of the others has been measured yet.
  EXPECT_EQ(vm.measuredCountText, "0 / 2");
  EXPECT_EQ(vm.overlapText, "--");

  // The solo on the third track was already there while the badge read LEARN, so learning takes
  // precedence over being muted by a solo.
  reg->slots[a].learning = 0;
  Refresh();
  EXPECT_EQ(vm.strips[0].badge, "MUTED");  // another track is soloed
  EXPECT_EQ(vm.strips[0].meter.level, -6.0f);  // meters move only on slow ticks

  // The meters are kept by slot number. A released slot has to lose its entry, or the next track
  // registered there would start with the old track's meter.
  reg->Release(b);
  Refresh();
  EXPECT_EQ(vm.strips.size(), 2u);
  EXPECT_EQ(vm.stripMeters.count(b), 0u);
  EXPECT_EQ(vm.overlapInfo[Own()].text, "Der Master zählt nicht mit.");
  EXPECT_EQ(vm.overlapInfo[a].text, "Noch nicht gemessen: erst LEARN.");
  Refresh(Own());
  EXPECT_EQ(vm.unmaskText, "Der Master hat kein UNMASK.");
}

// Two measured tracks whose spectra sit above the pink reference in the given bands.
class LevoraOverlapTest : public LevoraViewModelTest {
protected:
  // Adds a track that counts as measured because it has a loudness. Every band not listed is put
  // at -200 dB, far below any reference, so only the raised bands can overlap.
  int Measured(const std::string& name, int source, std::initializer_list<std::pair<int, float>> raised)
  {
    const int i = Track(name, source);
    InstanceSlot& s = reg->slots[i];
    s.measuredLufs = -30.0f;
    for (int b = 0; b < kNumBands; ++b) s.bandsDb[b] = -200.0f;
    for (const auto& [band, db] : raised) s.bandsDb[band] = db;
    return i;
  }
};

TEST_F(LevoraOverlapTest, PartnersNameTheirSharedBands)
{
  MakeMaster(Own());
  // Piano shares bands 10 and 11 with Organ, at 2 and 3 dB difference, and band 20 with Shaker at
  // 2 dB. All three of its raised bands thus have a partner, which gives the 100 % tag.
  const int a = Measured("Piano", 12, {{10, 0.0f}, {11, 0.0f}, {20, 0.0f}});
  const int b = Measured("Organ", 13, {{10, -2.0f}, {11, -3.0f}});
  const int c = Measured("Shaker", 15, {{20, 2.0f}});
  Refresh();
  // The pink reference moves with the mix, so only relative levels matter: all raised bands are well above it.
  ASSERT_EQ(vm.overlapInfo[a].partners.size(), 2u);
  EXPECT_EQ(vm.overlapInfo[a].partners[0].name, "Organ");
  EXPECT_EQ(vm.overlapInfo[a].partners[0].bandsText, "2 Bänder");
  EXPECT_EQ(vm.overlapInfo[a].partners[0].rangeText, "315 Hz - 400 Hz");
  EXPECT_EQ(vm.overlapInfo[a].partners[1].bandsText, "1 Band");
  EXPECT_EQ(vm.overlapInfo[a].partners[1].rangeText, "3.15 kHz");
  EXPECT_EQ(vm.overlapInfo[a].tag, "100 % OVL");
  EXPECT_EQ(vm.overlapInfo[c].partners.size(), 1u);
  (void)b;
  ASSERT_EQ(vm.overlapRows.size(), 3u);
  EXPECT_TRUE(vm.overlapRows[0].overlapBands[10]);
  EXPECT_FALSE(vm.overlapRows[0].overlapBands[12]);
  EXPECT_TRUE(vm.HasOverlapPartner(0, 10));
  EXPECT_FALSE(vm.HasOverlapPartner(0, 12));
  // A row number past the end of the list has to answer false.
  EXPECT_FALSE(vm.HasOverlapPartner(7, 10));
  EXPECT_EQ(vm.measuredCountText, "3 / 3");

  Refresh(a);
  // The viewed track itself takes the first entry, so the two partners start at index 1.
  ASSERT_EQ(vm.unmaskPartners.size(), 3u);
  EXPECT_TRUE(vm.unmaskPartners[0].isSelf);
  EXPECT_EQ(vm.unmaskPartners[1].slot, b);
  // The low edge lies half a third-octave under the centre: 315 / 1.1225 is about 280.6 Hz.
  EXPECT_NEAR(vm.unmaskPartners[1].lowHz, 315.0f / 1.1225f, 2.0f);
}

TEST_F(LevoraOverlapTest, PartnerWithinSixDecibels)
{
  MakeMaster(Own());
  Measured("Piano", 12, {{10, 0.0f}});
  Measured("Organ", 13, {{10, -5.9f}});
  Refresh();
  EXPECT_TRUE(vm.HasOverlapPartner(0, 10));
  // The deviations are written directly, because a refresh would work them out again from a
  // reference that moves with the mix. A difference of exactly 6 dB is no longer a partner, while
  // 5.9 dB still is.
  vm.overlapRows[0].deviations[10] = 10.0f;
  vm.overlapRows[1].deviations[10] = 4.0f;
  EXPECT_FALSE(vm.HasOverlapPartner(0, 10));
  vm.overlapRows[1].deviations[10] = 4.1f;
  EXPECT_TRUE(vm.HasOverlapPartner(0, 10));
}

TEST_F(LevoraOverlapTest, SimilarNamesAreNoPartners)
{
  MakeMaster(Own());
  // Both tracks have the same level in band 10, so level alone would make them partners. The list,
  // both texts and HasOverlapPartner must agree that they are not.
  const int a = Measured("Gtr DI", 10, {{10, 0.0f}});
  Measured("Gtr Amp", 10, {{10, 0.0f}});
  Refresh(a);
  EXPECT_TRUE(vm.overlapInfo[a].partners.empty());
  EXPECT_EQ(vm.overlapInfo[a].text, "Keine Überlappung mit anderen Spuren.");
  EXPECT_EQ(vm.unmaskText, "Keine Überlappung mit anderen Spuren.");
  EXPECT_FALSE(vm.HasOverlapPartner(0, 10));
}

TEST_F(LevoraViewModelTest, HeldSpectrumFallsAfterTenQuietRefreshes)
{
  const int t = Track("Pad", 12);
  InstanceSlot& s = reg->slots[t];
  for (int b = 0; b < kNumBands; ++b) s.liveBandsDb[b] = -30.0f;
  // The version is raised once and then left alone, so every later call sees no new spectrum. The
  // first call and nine quiet ones give -30; the tenth quiet one starts the fall at 1.2 dB per
  // call.
  s.liveBandsVersion = 1;
  std::array<float, kNumBands> bands{};
  EXPECT_TRUE(vm.UpdateSpectrumHold(*reg, t, bands));
  for (int i = 0; i < 9; ++i) vm.UpdateSpectrumHold(*reg, t, bands);
  EXPECT_EQ(bands[0], -30.0f);
  vm.UpdateSpectrumHold(*reg, t, bands);
  EXPECT_FLOAT_EQ(bands[0], -31.2f);
  // 200 calls would take off 240 dB, so the levels must stop at -120. From there nothing changes
  // any more, and the call returns false.
  for (int i = 0; i < 200; ++i) vm.UpdateSpectrumHold(*reg, t, bands);
  EXPECT_EQ(bands[0], -120.0f);
  EXPECT_FALSE(vm.UpdateSpectrumHold(*reg, t, bands));
}

TEST_F(LevoraViewModelTest, EqTabsOfKeyedBands)
{
  // With no keyed band, tab 8 is off and StateFor falls back to the view model's own EQ state,
  // checked here by address.
  EXPECT_FALSE(EqTabs::IsOn(vm, 8));
  EXPECT_EQ(&EqTabs::StateFor(vm, 8), &vm.eqState);
  const int other = Track("Bass", 12);
  eq::State st;
  st.bands[2].used = true;
  // Band 2 of the other track listens to this instance's slot. That makes it a keyed band here,
  // and tab 8 then shows the other track's EQ state.
  st.bands[2].sourceSlot = Own();
  reg->CommitEqState(other, st);
  Refresh();
  ASSERT_EQ(vm.keyedBands.size(), 1u);
  EXPECT_EQ(vm.keyedBands[0].band, 2);
  EXPECT_TRUE(EqTabs::IsOn(vm, 8));
  EXPECT_FALSE(EqTabs::IsOn(vm, -1));
  EXPECT_TRUE(EqTabs::StateFor(vm, 8).bands[2].used);
}

TEST_F(LevoraViewModelTest, NothingMeasuredNotices)
{
  const char* names[] = {"A", "B", "C", "D", "E"};
  std::vector<int> slots;
  for (const char* n : names) slots.push_back(Track(n, 12));
  reg->slots[slots[0]].noSignal = 1;
  EXPECT_EQ(ui::NothingMeasuredNotice(*reg, -1),
            "Bei einer Spur wurde nichts gemessen: \"A\". GAIN STAGE lässt ihren Gain unverändert.");
  EXPECT_EQ(ui::NothingMeasuredNotice(*reg, slots[0]),
            "Nichts gemessen: Die Spur hat beim LEARN kein Signal bekommen. GAIN STAGE lässt ihren Gain unverändert.");
  EXPECT_EQ(ui::NothingMeasuredNotice(*reg, slots[1]), "");
  // Four names at most are written out and the rest are counted, so five tracks give "A" to "D"
  // and one more.
  for (int s : slots) reg->slots[s].noSignal = 1;
  EXPECT_EQ(ui::NothingMeasuredNotice(*reg, -1), "Bei 5 Spuren wurde nichts gemessen: \"A\", \"B\", \"C\", \"D\" und 1 "
                                                 "weitere. GAIN STAGE lässt ihren Gain unverändert.");
  // A locked track and the master drop out of the notice although their noSignal flags are still
  // set, which leaves three of the five.
  SetParam(slots[4], kLockAppliedGain, 1.0f);
  MakeMaster(slots[3]);
  EXPECT_EQ(ui::NothingMeasuredNotice(*reg, -1),
            "Bei 3 Spuren wurde nichts gemessen: \"A\", \"B\", \"C\". GAIN STAGE lässt ihren Gain unverändert.");
}

}  // namespace
