/*
 * Checks how drum track names are read. A table of names goes through classification, and each
 * result's class, microphone position, number, trigger flag and the group id derived from them are
 * compared with expected values. The remaining tests pin the normalised spelling, including names
 * that break off inside a UTF-8 sequence or end inside a longer buffer.
 */
#include "TrackClassifier.h"

#include <gtest/gtest.h>

namespace brakkor {
namespace {

TEST(TrackClassifier, NamesGiveClassPositionNumberAndGroup)
{
  struct Case {
    const char* name;
    int32_t drumClass, position, number;
    bool trigger;
    int32_t group;
  };
  const Case cases[] = {
      {"Kick In", kKick, kIn, 0, false, 1},
      {"KickIn", kKick, kIn, 0, false, 1},
      {"Kick Out", kKick, kOut, 0, false, 1},
      {"Snare Top", kSnare, kTop, 0, false, 2},
      {"SnTop", kSnare, kTop, 0, false, 2},
      {"SnrB", kSnare, kBottom, 0, false, 2},
      {"Snare Bottom", kSnare, kBottom, 0, false, 2},
      {"Tom 2", kTom, kNoPosition, 2, false, 4},
      {"Tom1", kTom, kNoPosition, 1, false, 3},
      {"Floor Tom", kTom, kNoPosition, 3, false, 5},
      {"Floor Tom 2", kTom, kNoPosition, 4, false, 6},
      {"Low Tom", kTom, kNoPosition, 3, false, 5},
      {"T 3", kTom, kNoPosition, 3, false, 5},
      {"Bass DI", kNoClass, kNoPosition, 0, false, 0},
      {"Bass Drum", kKick, kNoPosition, 0, false, 1},
      {"OH L", kOverheads, kNoPosition, 0, false, 8},
      {"Room Mono", kRoom, kNoPosition, 0, false, 7},
      {"Kick Trig", kKick, kNoPosition, 0, true, 0},
      {"HH", kHiHat, kNoPosition, 0, false, 0},
      {"\xC3\x9C" "berkopf", kNoClass, kNoPosition, 0, false, 0},
      {"Gro\xC3\x9Ftrommel", kNoClass, kNoPosition, 0, false, 0},
      {"Gro\xC3\x9F" "e Trommel", kKick, kNoPosition, 0, false, 1},
      {"", kNoClass, kNoPosition, 0, false, 0},
      {"Sub Kick", kKick, kSub, 0, false, 1},
  };
  for (const Case& c : cases) {
    const TrackClassification r = ClassifyTrackName(c.name);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.drumClass, c.drumClass);
    EXPECT_EQ(r.micPosition, c.position);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.trigger, c.trigger);
    // Toms are grouped by number, so "Tom 2" gives 4 and "Floor Tom 2", numbered 4, gives 6. A
    // trigger gets 0 even though its class is kick.
    EXPECT_EQ(TargetGroupId(r), c.group);
  }
}

TEST(TrackClassifier, NormalisesUmlautsCaseAndCombiningMarks)
{
  // The literal is split because b and e are hex digits and would otherwise become part of the
  // \x9C escape.
  EXPECT_EQ(NormalizeTrackName("\xC3\x9C" "berkopf"), "ueberkopf");
  EXPECT_EQ(NormalizeTrackName("SnareTop2"), "snare top 2");
  // The letter u followed by the combining diaeresis must end up the same as the single
  // precomposed letter.
  EXPECT_EQ(NormalizeTrackName("u\xCC\x88" "ber"), "ueber");
  EXPECT_EQ(NormalizeTrackName("a\xCC"), "a ");  // a trailing lone 0xCC is not read past
  EXPECT_EQ(NormalizeTrackName("x\xC3"), "x ");
  EXPECT_EQ(NormalizeTrackName("K\xFFk"), "k k");
}

TEST(TrackClassifier, NameEndingInACombiningLeadByteIsNotReadPast)
{
  // The byte after the name would spell a diaeresis; classification must stop at the given length.
  const char buffer[] = {'O', 'H', ' ', 'L', '\xCC', '\x88'};
  EXPECT_EQ(ClassifyTrackName(buffer, 5).drumClass, kOverheads);
  EXPECT_EQ(NormalizeTrackName(std::string_view(buffer, 5)), "oh l ");
}

}  // namespace
}  // namespace brakkor
