// Track names to sources, stems and families; the source and parameter tables they rest on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tables.h"
#include "TrackNames.h"

namespace {

using namespace levora;

// A source is an index into the source table, and -1 means that no word was recognised. Longer
// matches must win over their parts: "Bass Drum" is a kick (2) though "Bass" alone is 9, and "Lead
// Vox Dbl" is a double (18) though "Vocals" is 17.
TEST(LevoraTrackNames, ClassifiesNamesEngineersGive)
{
  const struct {
    const char* name;
    int source;
  } cases[] = {
      {"Kick In", 39},           {"KickOut", 40},         {"BD", 2},
      {"Kick Sub", 2},           {"Snare Top", 41},       {"SN bot", 42},
      {"Rimshot", 3},            {"Bass DI", 37},         {"BassAmp", 38},
      {"Bass", 9},               {"Bass Drum", 2},        {"Lead Vox Dbl", 18},
      {"Vocals", 17},            {"Gesang Dopplung", 18}, {"Dopplung 2", 18},
      {"FX 2", 20},              {"fx12", 20},            {"Drum Bus", 21},
      {"Drums", 21},             {"Guitar Bus", 31},      {"Gtr2", 10},
      {"Klavier", 12},           {"Fl\xC3\xBCgel", 12},   {"Chor 1", 19},
      {"Chor", 19},              {"Master Bus", 24},      {"Reverb / Delay Return", 20},
      {"", -1},                  {"  --  ", -1},          {"Zzyzx", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyTrackName(c.name), c.source) << c.name;
  // A change from letter to digit separates words, as in "fx12", but "fxbus" has no such break and
  // must not be read as an effect return.
  EXPECT_NE(ClassifyTrackName("fxbus"), 20);
}

TEST(LevoraTrackNames, NormalisesCaseBreaksAndLatinLetters)
{
  EXPECT_EQ(NormalizeTrackName("kickIn"), "kick in");
  EXPECT_EQ(NormalizeTrackName("2Gtr"), "2 gtr");
  // In a run of capitals the break falls before the last one, which starts the next word: "BV" and
  // "Bus".
  EXPECT_EQ(NormalizeTrackName("BVBus"), "bv bus");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape; the same goes for the "e" below.
  EXPECT_EQ(NormalizeTrackName("\xC3\x9C" "berblender"), "ueberblender");
  EXPECT_EQ(NormalizeTrackName("Stra\xC3\x9F" "e"), "strasse");
  EXPECT_EQ(NormalizeTrackName("Mo\xCC\x88nch"), "moench");  // combining diaeresis
  // A name cut inside a two-byte letter keeps its last byte and reads nothing beyond it.
  EXPECT_EQ(NormalizeTrackName(std::string("Gtr \xC3", 5)), std::string("gtr \xC3", 5));
  // The explicit length of 5 ends the name right after a lead byte, here the one that starts a
  // combining mark.
  EXPECT_EQ(NormalizeTrackName(std::string("Gtr \xCC", 5)), std::string("gtr \xCC", 5));
}

TEST(LevoraTrackNames, StemsAndFamilies)
{
  // Microphone words leave the stem, while sides and numbers stay, so that "Gtr 1" and "Gtr 2"
  // remain different instruments.
  EXPECT_EQ(ParseTrackName("Gtr Amp L").stem, "gtr l");
  EXPECT_TRUE(ParseTrackName("Gtr Amp L").hadMicWord);
  EXPECT_EQ(ParseTrackName("Gtr DI").stem, "gtr");
  EXPECT_EQ(ParseTrackName("Gtr 1").stem, "gtr 1");
  EXPECT_FALSE(ParseTrackName("Gtr 1").hadMicWord);

  // The result holds one family number per name, counted from 1; 0 marks a track that belongs with
  // no other.
  EXPECT_EQ(GroupSimilarTrackNames({"Gtr DI", "Gtr Amp", "Vox"}, {10, 10, 17}), (std::vector<int32_t>{1, 1, 0}));
  // Kick In and Kick Out belong together whatever their names; Kick and Kick In only through their names.
  EXPECT_EQ(GroupSimilarTrackNames({"A", "B"}, {39, 40}), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(GroupSimilarTrackNames({"A", "B"}, {2, 39}), (std::vector<int32_t>{0, 0}));
  // One bass family, linked by source and by name.
  EXPECT_EQ(GroupSimilarTrackNames({"Bass DI", "X", "Bass Amp", "Y"}, {37, 9, 12, 38}),
            (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(LevoraTrackNames, CloseMicrophoneWords)
{
  // Whole words are compared, whatever their case: "TOP" marks a close microphone, "Topper" does
  // not.
  for (const char* name : {"Bass DI", "Gtr Direct", "Snare TOP", "Kick Inside"}) EXPECT_TRUE(NameMarksCloseMic(name)) << name;
  for (const char* name : {"Bass Amp", "Room", "Topper"}) EXPECT_FALSE(NameMarksCloseMic(name)) << name;
}

TEST(LevoraTables, SourcesAndParameters)
{
  EXPECT_EQ(SourceName(43), "?");
  EXPECT_EQ(SourceName(-1), "?");
  EXPECT_EQ(SourceName(24), "Master Bus");
  for (int i = 0; i < kNumParams; ++i) {
    // These two are the only switches that start on; parameters of other kinds are not checked
    // here.
    const bool defaultOn = i == kLufsMatch || i == kLufsMatchOriginal;
    if (kParamTable[i].kind == kSwitch) {
      EXPECT_EQ(kParamTable[i].defaultValue > 0.5f, defaultOn) << i;
    }
  }
  // Counts how often the menu lists each source: a missing one would stay at 0 and a repeated one
  // reach 2. Negative menu entries are not sources and are skipped.
  std::vector<int> seen(kNumSources, 0);
  for (int s : kSourceMenuOrder)
    if (s >= 0) ++seen[size_t(s)];
  for (int n : seen) EXPECT_EQ(n, 1);
  // Every source is checked against the full list, so a source wrongly treated as a bus fails too.
  // The effect return (20) is not a bus.
  for (int s = 0; s < kNumSources; ++s)
    EXPECT_EQ(IsBusSource(s), s == 21 || s == 22 || s == 23 || s == 24 || s == 31 || s == 32 || s == 33 ||
                                   s == 34 || s == 36)
        << s;
  EXPECT_FALSE(IsBusSource(37));
  EXPECT_FALSE(IsBusSource(-1));
}

}  // namespace
