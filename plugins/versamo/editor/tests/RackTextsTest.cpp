/*
 * Checks the short texts and bar values drawn around the rack: the status bar, the word on each
 * chain, the match limit, the dry/wet read-out and the trim bar. Several depend on the mode and
 * blind test fields of a ViewState, which the tests change step by step, so later expectations
 * rely on earlier assignments.
 */
#include <gtest/gtest.h>

#include <memory>

#include "RackTexts.h"

namespace {

using namespace pc;

// On the heap: clang 14 crashes compiling a local ViewState (its nested array of slots with strings) in C++20.
std::unique_ptr<ViewState> NewView()
{
  return std::make_unique<ViewState>();
}

TEST(VersamoRackTexts, StatusBarLines)
{
  EXPECT_EQ(MeasurementSummary(0, 0.05f, 24), "MOMENTARY  |  50 ms  |  \xC2\xB1" "24 dB");
  EXPECT_EQ(MeasurementSummary(-3, 2, 6), "MOMENTARY  |  2 s  |  \xC2\xB1" "6 dB");
  EXPECT_EQ(MeasurementSummary(5, 0.2f, 40), "INTEGRATED  |  200 ms  |  \xC2\xB1" "40 dB");
  EXPECT_EQ(InputLoudnessText(-70), "--.- LUFS");
  EXPECT_EQ(InputLoudnessText(-18.26f), "-18.3 LUFS");
}

TEST(VersamoRackTexts, ChainWordsByModeAndBlindReveal)
{
  const auto owned = NewView();
  ViewState& view = *owned;
  view.listeningChain = 2;
  // The listened chain shows only in compare mode: chain 2 reads "LISTENING" there but "OFF" in
  // rack mode.
  struct Case {
    int32_t chain;
    const char* compare;
    const char* rack;
  } cases[] = {{0, "CHAIN", "ON"}, {2, "LISTENING", "OFF"}, {3, "CHAIN", "OFF"}};
  for (const Case& c : cases) {
    view.mode = 0;
    EXPECT_EQ(ChainStateWord(view, c.chain), c.compare) << c.chain;
    view.mode = 1;
    EXPECT_EQ(ChainStateWord(view, c.chain), c.rack) << c.chain;
  }

  view.blindRevealed = true;
  // Each entry is the chain at that position, so the number is found by searching: chain 0 stands
  // at index 1 and reads "NO. 2". Mode is still 1 here, so the reveal goes before the rack words.
  view.blindOrder = {2, 0, 3, 1};
  const char* numbers[] = {"NO. 2", "NO. 4", "NO. 1", "NO. 3"};
  for (int32_t chain = 0; chain < 4; ++chain)
    EXPECT_EQ(ChainStateWord(view, chain), numbers[chain]) << chain;
  view.blindOrder = {0, 0, 0, 0};  // never produced, but drawn safely
  // Chain 3 is not in the order, and a failed search gives 0.
  EXPECT_EQ(ChainStateWord(view, 3), "NO. 0");
}

TEST(VersamoRackTexts, MatchLimitDryWetAndTrimSpan)
{
  // The sign is ignored and a small margin allowed: 23.95 of 24 counts as at the limit, 23.9 does
  // not.
  struct LimitCase {
    float gain, range;
    bool atLimit;
  } limits[] = {{23.95f, 24, true}, {-24, 24, true}, {23.9f, 24, false}, {0, 1, false}, {0.96f, 1, true}};
  for (const LimitCase& c : limits)
    EXPECT_EQ(MatchAtLimit(c.gain, c.range), c.atLimit) << c.gain << " " << c.range;

  const auto owned = NewView();
  ViewState& view = *owned;
  // The first read-out is taken in compare mode, where the amount is replaced by "RACK".
  view.dryWet = {0.125f, 0.004f, 1, 0};
  EXPECT_EQ(DryWetText(view, 0), "RACK");
  view.mode = 1;
  EXPECT_EQ(DryWetText(view, 0), "13 %");  // halves away from zero
  EXPECT_EQ(DryWetText(view, 1), "0 %");
  EXPECT_EQ(DryWetText(view, 2), "100 %");

  // The range -24 to 24 maps onto 0 to 1, so -12 gives 12 / 48 = 0.25; values beyond it stop at
  // the ends.
  struct SpanCase {
    float trim, end;
  } spans[] = {{0, 0.5f}, {24, 1}, {-12, 0.25f}, {40, 1}, {-40, 0}};
  for (const SpanCase& c : spans)
    EXPECT_FLOAT_EQ(TrimSpanEnd(c.trim), c.end) << c.trim;
}

}  // namespace
