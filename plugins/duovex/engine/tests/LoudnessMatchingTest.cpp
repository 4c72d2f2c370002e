// Gains of both sides from the measured loudness, the trims and the common lowering.
#include <gtest/gtest.h>

#include <limits>

#include "CompareEngine.h"

namespace {

using namespace kelvara;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Carries loudness figures only, no samples. A maxShortTerm left at minus infinity marks a file
// with no short-term reading, and the momentary figure sits 2 dB above the integrated one.
std::shared_ptr<PreparedFile> File(double integrated, double truePeak, double maxShortTerm = -kInf)
{
  auto f = std::make_shared<PreparedFile>();
  f->integratedLufs = integrated;
  f->truePeakDbtp = truePeak;
  f->maxShortTermLufs = maxShortTerm;
  f->maxMomentaryLufs = integrated + 2.0;
  return f;
}

class LoudnessMatchingTest : public ::testing::Test {
protected:
  // A reference, one selected version and nothing queued.
  void Set(std::shared_ptr<PreparedFile> ref, std::shared_ptr<PreparedFile> version)
  {
    engine.reference = std::move(ref);
    engine.rows = {SourceRow{"v.wav"}};
    engine.slots = {std::move(version)};
    engine.rowErrors = {""};
    engine.selected = 0;
  }

  // Must stay declared before the engine, which is constructed from it.
  Player player;
  CompareEngine engine{player};
};

TEST_F(LoudnessMatchingTest, GainsFromReferenceAndVersion)
{
  struct Case {
    const char* name;
    double reference, version, versionPeak;
    double gainA, gainB, lowering;
  };
  // The second case shows the lowering: -8 - (-14) asks for +6 dB on B, which would lift its peak
  // from -3 to +3 dBTP. Both sides drop 4 dB, leaving that peak at -1 and the gains at -4 and +2.
  // The reference's own peak of 0 causes no lowering.
  const Case cases[] = {
      {"quieter reference", -14.0, -10.0, -0.5, 0.0, -4.0, 0.0},
      {"louder reference lowers both", -8.0, -14.0, -3.0, -4.0, 2.0, -4.0},
      {"difference clamped to 24 dB", -10.0, -40.0, -30.0, 0.0, 24.0, 0.0},
      {"silent version: trims only", -14.0, -kInf, -kInf, 0.0, 0.0, 0.0},
      {"version not above -70", -14.0, -70.0, -60.0, 0.0, 0.0, 0.0},
      {"unmeasurable reference: the peak still counts", -kInf, -10.0, -0.5, -0.5, -0.5, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(File(c.reference, 0.0), File(c.version, c.versionPeak));
    EXPECT_NEAR(engine.ReferenceGainDb(), c.gainA, 1e-9);
    EXPECT_NEAR(engine.SourceGainDb(), c.gainB, 1e-9);
    EXPECT_NEAR(engine.CommonLoweringDb(), c.lowering, 1e-9);
  }
}

TEST_F(LoudnessMatchingTest, TrimsSwitchAndBasis)
{
  Set(File(-8.0, 0.0), File(-14.0, -3.0));
  engine.trimA = 1.0;
  engine.trimB = -2.0;
  engine.trimMap["v.wav"] = 0.5;
  EXPECT_NEAR(engine.ReferenceGainDb(), -3.0, 1e-9);
  // Lowering, match difference, side trim, then the file's own trim, found by its row's name. The
  // lowering is still -4, so trims do not enter it.
  EXPECT_NEAR(engine.SourceGainDb(), -4.0 + 6.0 - 2.0 + 0.5, 1e-9);

  engine.matching = false;
  EXPECT_NEAR(engine.ReferenceGainDb(), 1.0, 1e-9);
  EXPECT_NEAR(engine.SourceGainDb(), -1.5, 1e-9);

  engine.matching = true;
  engine.selected = -1;
  // With no row selected only the side trim is left; the file's 0.5 dB drops out.
  EXPECT_NEAR(engine.SourceGainDb(), -2.0, 1e-9);
  EXPECT_EQ(engine.CommonLoweringDb(), 0.0);

  // Short-term basis: a version shorter than 3 s falls back to its integrated figure.
  engine.trimA = engine.trimB = 0.0;
  engine.trimMap.clear();
  Set(File(-14.0, 0.0, -12.0), File(-20.0, -20.0));
  engine.basis = 1;
  // The reference's short-term -12 against the version's integrated -20.
  EXPECT_NEAR(engine.MatchDifferenceDb(*engine.slots[0]), 8.0, 1e-9);
  engine.basis = 2;
  // Momentary figures are -12 and -18, so the difference is 6 again.
  EXPECT_NEAR(engine.MatchDifferenceDb(*engine.slots[0]), 6.0, 1e-9);
}

TEST_F(LoudnessMatchingTest, LiveReferenceWaitsForTenSeconds)
{
  engine.liveInput = true;
  Set(nullptr, File(-10.0, -6.0));
  engine.liveIntegratedLufs = -14.0;
  engine.liveSeconds = 9.9;
  EXPECT_EQ(engine.SourceGainDb(), 0.0);
  engine.liveSeconds = 10.0;
  // Ten seconds exactly is enough: -14 - (-10) = -4.
  EXPECT_NEAR(engine.SourceGainDb(), -4.0, 1e-9);
  engine.liveSeconds = std::numeric_limits<double>::quiet_NaN();  // a host's NaN leaves matching off, not stuck
  EXPECT_EQ(engine.SourceGainDb(), 0.0);
}

}  // namespace
