/*
 * Checks how a parameter converts between plain values, normalised 0..1 values and text. A fixture
 * declares one parameter per kind, and tables of cases pick one through a member pointer, so a
 * single loop covers several kinds. Two roads into a parameter are kept apart: Constrain snaps a
 * value to the declared step, while Set and the normalised conversions keep what lies between the
 * steps of a continuous parameter. Clamping and the handling of NaN and infinity are checked on
 * both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "kit/core/IParam.h"

namespace iplug {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One parameter of each kind the products declare.
class IParamKinds : public ::testing::Test {
public:
  IParamKinds()
  {
    // The 0.5 step does not make this parameter stepped: it guides Constrain and the number of
    // decimals shown, while Set may hold values in between.
    gain.InitDouble("Mid gain", 0.0, -24.0, 24.0, 0.5, "dB");
    // The minimum must stay above 0, since an exponential curve from 0 falls back to a linear one.
    response.InitDouble("Response", 0.05, 0.02, 10.0, 0.01, "s", IParam::kFlagCannotAutomate, "",
                        IParam::EShape::Exp);
    // A step of 0 means there is nothing to snap to.
    width.InitDouble("Width", 100.0, 0.0, 200.0, 0.0, "%");
    delay.InitInt("Left delay", 0, -8192, 192000, "samples");
    routing.InitEnum("Routing", 0, {"Stereo", "Encode L/R to M/S", "Decode M/S to L/R", "M/S in and out"});
    bypass.InitBool("Bypass", false);
  }
  IParam gain, response, width, delay, routing, bypass;
};

// The member pointer lets a table name a fixture parameter before any object exists; each loop
// binds it with this->*.
struct ValueCase {
  const char* what;
  IParam IParamKinds::*param;
  double in;
  double expected;
};

TEST_F(IParamKinds, ConstrainClampsAndSnapsToTheStep)
{
  // Steps count from the minimum, not from 0. For gain, 3.7 lies 55.4 steps of 0.5 above -24,
  // which rounds to 55 and gives 3.5. For delay, -2.5 lies 8189.5 steps above -8192, which rounds
  // up to 8190 and gives -2.
  const ValueCase cases[] = {
      {"linear on step", &IParamKinds::gain, 3.5, 3.5},
      {"linear snaps down", &IParamKinds::gain, 3.7, 3.5},
      {"linear half step rounds away from the minimum", &IParamKinds::gain, 0.25, 0.5},
      {"linear below zero half step", &IParamKinds::gain, -0.25, 0.0},
      {"linear above range", &IParamKinds::gain, 100.0, 24.0},
      {"linear below range", &IParamKinds::gain, -100.0, -24.0},
      {"linear NaN gives default", &IParamKinds::gain, kNaN, 0.0},
      {"linear infinity gives default", &IParamKinds::gain, kInf, 0.0},
      {"exp steps count from the minimum", &IParamKinds::response, 0.033, 0.03},
      {"exp below range", &IParamKinds::response, 0.0, 0.02},
      {"exp NaN gives default", &IParamKinds::response, kNaN, 0.05},
      {"continuous keeps the value", &IParamKinds::width, 33.3333, 33.3333},
      {"int rounds half away", &IParamKinds::delay, 2.5, 3.0},
      {"int rounds down", &IParamKinds::delay, 2.4, 2.0},
      {"int negative half", &IParamKinds::delay, -2.5, -2.0},
      {"int clamps", &IParamKinds::delay, -10000.0, -8192.0},
      {"enum 1.4", &IParamKinds::routing, 1.4, 1.0},
      {"enum 1.5", &IParamKinds::routing, 1.5, 2.0},
      {"enum above range", &IParamKinds::routing, 7.0, 3.0},
      {"enum minus infinity gives default", &IParamKinds::routing, -kInf, 0.0},
      {"bool below half", &IParamKinds::bypass, 0.49, 0.0},
      {"bool at half is set", &IParamKinds::bypass, 0.5, 1.0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_NEAR((this->*c.param).Constrain(c.in), c.expected, 1e-12) << c.what;
  }
}

TEST_F(IParamKinds, ToNormalizedClampsAndNeverGivesNaN)
{
  // NaN and infinity give 0 here, not the default's position, which would be 0.5 for gain. A
  // continuous value is not snapped: 11.9 gives 35.9 / 48, where the step 12 would give 0.75. For
  // delay, 91904.4 first becomes 91904, and 100096 / 200192 is 0.5.
  const ValueCase cases[] = {
      {"linear middle", &IParamKinds::gain, 0.0, 0.5},
      {"linear top", &IParamKinds::gain, 24.0, 1.0},
      {"linear above range", &IParamKinds::gain, 1000.0, 1.0},
      {"linear below range", &IParamKinds::gain, -1000.0, 0.0},
      {"continuous between steps", &IParamKinds::gain, 11.9, 35.9 / 48.0},
      {"int between steps goes to the nearest", &IParamKinds::delay, 91904.4, 0.5},
      {"linear NaN", &IParamKinds::gain, kNaN, 0.0},
      {"linear infinity", &IParamKinds::gain, kInf, 0.0},
      {"exp minimum", &IParamKinds::response, 0.02, 0.0},
      {"exp maximum", &IParamKinds::response, 10.0, 1.0},
      {"exp value", &IParamKinds::response, 1.0, std::log(1.0 / 0.02) / std::log(10.0 / 0.02)},
      {"int", &IParamKinds::delay, 91904.0, 0.5},
      {"enum", &IParamKinds::routing, 1.0, 1.0 / 3.0},
      {"bool on", &IParamKinds::bypass, 1.0, 1.0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_NEAR((this->*c.param).ToNormalized(c.in), c.expected, 1e-12) << c.what;
  }
}

TEST_F(IParamKinds, FromNormalizedFollowsTheShapeAndClamps)
{
  // NaN gives the default, while numbers outside 0..1 clamp to the ends. For gain, 0.51 gives -24
  // + 0.51 * 48 = 0.48 and is not pulled to the step at 0.5.
  const ValueCase cases[] = {
      {"linear middle", &IParamKinds::gain, 0.5, 0.0},
      {"continuous between steps", &IParamKinds::gain, 0.51, 0.48},
      {"linear above 1", &IParamKinds::gain, 2.0, 24.0},
      {"linear below 0", &IParamKinds::gain, -1.0, -24.0},
      {"linear NaN gives default", &IParamKinds::gain, kNaN, 0.0},
      {"exp bottom", &IParamKinds::response, 0.0, 0.02},
      {"exp top", &IParamKinds::response, 1.0, 10.0},
      {"exp middle is the geometric mean", &IParamKinds::response, 0.5, std::sqrt(0.02 * 10.0)},
      {"int middle", &IParamKinds::delay, 0.5, 91904.0},
      {"enum middle rounds up", &IParamKinds::routing, 0.5, 2.0},
      {"bool 0.5 is set", &IParamKinds::bypass, 0.5, 1.0},
      {"bool 0.49 is not", &IParamKinds::bypass, 0.49, 0.0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_NEAR((this->*c.param).FromNormalized(c.in), c.expected, 1e-12) << c.what;
  }
}

TEST_F(IParamKinds, NormalisedRoundTripLandsOnTheSameStep)
{
  for (const IParam* p : {&gain, &response, &delay, &routing, &bypass}) {
    // 0.0625 is an exact binary fraction, so the sum has no rounding error and the loop does reach
    // 1.0.
    for (double n = 0.0; n <= 1.0; n += 0.0625) {
      const double plain = p->FromNormalized(n);
      // Compares plain values, because n itself may move: 0.5 on routing gives entry 2, whose own
      // normalised value is 2/3.
      EXPECT_NEAR(p->FromNormalized(p->ToNormalized(plain)), plain, 1e-9) << p->GetName() << " at " << n;
    }
  }
}

// A host's value between two steps: a continuous parameter keeps it, a stepped one takes a whole step, normalised
// values by the VST3 SDK's rule.
TEST_F(IParamKinds, HostValuesBetweenSteps)
{
  IParam sensitivity;
  // The range is 10 wide, so normalised 0.71601 is 2 + 7.1601 = 9.1601, a value between two steps
  // of 0.1.
  sensitivity.InitDouble("Sensitivity", 6.0, 2.0, 12.0, 0.1, "dB");
  const ValueCase plain[] = {
      {"continuous keeps an off-step value", &IParamKinds::gain, 3.7, 3.7},
      {"continuous still clamps", &IParamKinds::gain, 30.0, 24.0},
      {"int takes the nearest step", &IParamKinds::delay, 2.4, 2.0},
      {"enum takes the nearest entry", &IParamKinds::routing, 1.6, 2.0},
      {"enum tie takes the upper entry", &IParamKinds::routing, 0.5, 1.0},
  };
  for (const ValueCase& c : plain) {
    IParam& p = this->*c.param;
    p.Set(c.in);
    EXPECT_NEAR(p.Value(), c.expected, 1e-12) << c.what;
  }
  sensitivity.Set(9.1601);
  // Exact comparison, since Set must store a value within the range untouched.
  EXPECT_EQ(sensitivity.Value(), 9.1601);
  sensitivity.SetNormalized(0.71601);
  EXPECT_NEAR(sensitivity.Value(), 9.1601, 1e-12);
  EXPECT_NEAR(sensitivity.GetNormalized(), 0.71601, 1e-15);

  struct NormalizedCase {
    const char* what;
    IParam IParamKinds::*param;
    double normalized;
    double plain;
  };
  // With N steps the rule is floor(n * (N + 1)), held to N. Routing has N = 3: 0.74 * 4 = 2.96
  // gives entry 2, 0.8 * 4 = 3.2 gives 3, and 1.0 * 4 = 4 is held to 3. For delay, 0.25 * 200193 =
  // 50048.25 gives step 50048.
  const NormalizedCase normalized[] = {
      {"0 is the first entry", &IParamKinds::routing, 0.0, 0.0},
      {"0.2 is still the first", &IParamKinds::routing, 0.2, 0.0},
      {"0.25 is the second", &IParamKinds::routing, 0.25, 1.0},
      {"0.74 is the third", &IParamKinds::routing, 0.74, 2.0},
      {"0.8 is the last", &IParamKinds::routing, 0.8, 3.0},
      {"1 is the last", &IParamKinds::routing, 1.0, 3.0},
      {"bool below half", &IParamKinds::bypass, 0.49, 0.0},
      {"bool at half", &IParamKinds::bypass, 0.5, 1.0},
      {"int", &IParamKinds::delay, 0.25, -8192.0 + 50048.0},
  };
  for (const NormalizedCase& c : normalized) {
    const IParam& p = this->*c.param;
    EXPECT_EQ(p.FromNormalized(c.normalized), c.plain) << c.what;
    // Back to the host: step k of N is k / N.
    EXPECT_DOUBLE_EQ(p.ToNormalized(c.plain), (c.plain - p.GetMin()) / (p.GetMax() - p.GetMin())) << c.what;
  }
}

// An editor's value snaps to the step; half-way rounds up on every parameter, whatever the minimum and however the
// step was written down.
TEST(IParam, EditorValuesRoundTiesTheSameWayOnEveryParameter)
{
  struct Range {
    const char* name;
    double min, max, step;
  };
  // In binary these ties are not exact. From -15, 0.15 lies 151.5 steps up, but with the float
  // step, which is slightly larger than 0.1, the quotient falls just below that and plain rounding
  // would go down.
  const Range ranges[] = {
      {"from -15", -15.0, 15.0, 0.1},
      {"from -20", -20.0, 20.0, 0.1},
      {"from -15, float step", -15.0, 15.0, double(0.1f)},
      {"from -20, float step", -20.0, 20.0, double(0.1f)},
  };
  // 0.149 lies only a hundredth of a step below the tie and must still round down, which limits
  // how generous the tie handling may be.
  const std::pair<double, double> values[] = {{0.15, 0.2}, {-0.15, -0.1}, {0.05, 0.1}, {1.25, 1.3}, {0.149, 0.1}};
  for (const Range& r : ranges) {
    IParam p;
    p.InitDouble(r.name, 0.0, r.min, r.max, r.step, "dB");
    for (const auto& [in, expected] : values) {
      // The tolerance leaves room for the float step: about 200 steps add up its error to some
      // 3e-7.
      EXPECT_NEAR(p.Constrain(in), expected, 1e-6) << r.name << " " << in;
    }
  }
}

TEST_F(IParamKinds, SetNeverStoresNaN)
{
  // Moves away from the default first, so the check below tells a reset to the default from a NaN
  // that was merely ignored.
  gain.Set(6.0);
  gain.Set(kNaN);
  EXPECT_EQ(gain.Value(), 0.0);  // the default
  response.SetNormalized(kNaN);
  EXPECT_EQ(response.Value(), 0.05);
  EXPECT_TRUE(std::isfinite(width.GetNormalized()));
}

TEST_F(IParamKinds, IntAndBoolReadings)
{
  delay.Set(-7.0);
  EXPECT_EQ(delay.Int(), -7);
  width.Set(1.9);
  EXPECT_EQ(width.Int(), 1);  // the integer part
  bypass.Set(0.6);
  EXPECT_TRUE(bypass.Bool());
}

TEST_F(IParamKinds, FlagsStepsAndDefaults)
{
  EXPECT_FALSE(response.GetCanAutomate());
  EXPECT_TRUE(gain.GetCanAutomate());
  EXPECT_TRUE(delay.GetStepped());
  EXPECT_FALSE(gain.GetStepped());
  // 192000 + 8192 steps, one fewer than the number of values; in the same way four routing entries
  // make 3 steps.
  EXPECT_EQ(delay.GetStepCount(), 200192);
  EXPECT_EQ(routing.GetStepCount(), 3);
  EXPECT_EQ(bypass.GetStepCount(), 1);
  // In VST3 a step count of 0 means continuous, so the 0.5 step is not reported to a host as
  // discrete.
  EXPECT_EQ(gain.GetStepCount(), 0);
  EXPECT_EQ(response.Shape(), IParam::EShape::Exp);
  EXPECT_DOUBLE_EQ(width.GetDefault(true), 0.5);
  EXPECT_EQ(routing.Type(), IParam::kTypeEnum);
}

TEST(IParam, DeclarationsThatMakeNoSenseAreMadeSafe)
{
  IParam swapped;
  // The limits arrive in the wrong order, 10 before 0, and are exchanged.
  swapped.InitDouble("Swapped", 5.0, 10.0, 0.0, 1.0);
  EXPECT_EQ(swapped.GetMin(), 0.0);
  EXPECT_EQ(swapped.GetMax(), 10.0);

  IParam expFromZero;  // an exponential curve cannot start at 0
  expFromZero.InitDouble("Freq", 100.0, 0.0, 1000.0, 1.0, "Hz", 0, "", IParam::EShape::Exp);
  EXPECT_EQ(expFromZero.Shape(), IParam::EShape::Linear);
  EXPECT_DOUBLE_EQ(expFromZero.ToNormalized(500.0), 0.5);

  IParam nanDefault;
  nanDefault.InitDouble("Odd", kNaN, -1.0, 1.0, 0.0);
  // A NaN default falls back to the minimum.
  EXPECT_EQ(nanDefault.Value(), -1.0);

  IParam noTexts;
  // Without entries the default 3 cannot be kept. The range has no width, so both conversions must
  // give 0 where a plain division would be 0 / 0.
  noTexts.InitEnum("Empty", 3, std::vector<std::string>{});
  EXPECT_EQ(noTexts.Value(), 0.0);
  EXPECT_EQ(noTexts.ToNormalized(0.0), 0.0);
  EXPECT_EQ(noTexts.FromNormalized(1.0), 0.0);
}

struct DisplayCase {
  const char* what;
  IParam IParamKinds::*param;
  double value;
  bool withUnit;
  const char* expected;
};

TEST_F(IParamKinds, DisplayTexts)
{
  IParam fine;
  fine.InitDouble("Trim", 0.0, 0.0, 5.0, 0.01, "ms");
  EXPECT_EQ(fine.GetDisplay(1.23, true), "1.23 ms");

  // Rounding -0.001 to one decimal could print "-0.0", so the sign has to go as well. The enum
  // case at 0.6 shows that the nearest entry's text is used even for a value that was never
  // snapped.
  const DisplayCase cases[] = {
      {"step 0.5 gives one decimal", &IParamKinds::gain, 3.5, false, "3.5"},
      {"unit after a space", &IParamKinds::gain, -6.0, true, "-6.0 dB"},
      {"no negative zero", &IParamKinds::gain, -0.001, false, "0.0"},
      {"step 0.01", &IParamKinds::response, 0.05, true, "0.05 s"},
      {"continuous shows two decimals", &IParamKinds::width, 100.0 / 3.0, true, "33.33 %"},
      {"int", &IParamKinds::delay, 480.0, true, "480 samples"},
      {"enum text", &IParamKinds::routing, 2.0, false, "Decode M/S to L/R"},
      {"enum text for an unsnapped value", &IParamKinds::routing, 0.6, true, "Encode L/R to M/S"},
      {"bool off", &IParamKinds::bypass, 0.0, false, "off"},
      {"bool on", &IParamKinds::bypass, 1.0, true, "on"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ((this->*c.param).GetDisplay(c.value, c.withUnit), c.expected) << c.what;
  }
}

// A host or a state keeps a number parameter's value between its steps, and the product uses it as kept: the text
// names that value, in the step's decimals and in more only where it lies between two steps.
TEST(IParam, DisplayNamesTheValueHeld)
{
  IParam range, ceiling, money, hours, third, stepped;
  range.InitDouble("Display Range", 90, 48, 144, 6, "dB");
  ceiling.InitDouble("Peak Ceiling", -1, -24, 0, 0.5f, "dB");
  money.InitDouble("Money budget", 0, 0, 1000000, 1);
  hours.InitDouble("Time budget", 0, 0, 1000, 1.0 / 60.0, "h");
  third.InitDouble("Third", 0, 0, 10, 1.0 / 3.0);
  stepped.InitDouble("Stepped", 0, 0, 10, 0.5, "", IParam::kFlagStepped);
  // Decimals are added only while the text is off by more than about a hundredth of a step. With a
  // step of 6 that is 0.06, so 100.123456 stops at 100.1; with a step of 1, 1234.0000001 needs
  // none. The stepped case snaps first: 0.3 is 0.6 steps, so it shows 0.5.
  const struct {
    IParam* param;
    double value;
    const char* expected;
  } cases[] = {
      {&range, 100, "100 dB"},           // not the 102 of the nearest step
      {&range, 50, "50 dB"},
      {&range, 102, "102 dB"},
      {&range, 100.4, "100.4 dB"},
      {&range, 100.123456, "100.1 dB"},  // to a hundredth of a step
      {&ceiling, -0.25, "-0.25 dB"},
      {&ceiling, -0.5, "-0.5 dB"},
      {&money, 1234.5, "1234.5"},
      {&money, 1234, "1234"},
      {&money, 1234.0000001, "1234"},
      {&hours, 1.5, "1.50 h"},           // 1/60 has no short decimal form: two decimals tell minutes apart
      {&hours, 61.0 / 60.0, "1.02 h"},
      {&hours, 1.51, "1.51 h"},
      {&third, 2.0 / 3.0, "0.7"},
      {&stepped, 0.3, "0.5"},            // a stepped parameter holds the nearest step
      {&range, 200, "144 dB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.param->GetDisplay(c.value, true), c.expected) << c.value;
  }
}

TEST(IParam, DisplayTextForOneValueOfANumber)
{
  IParam channel;
  channel.InitInt("Link channel", 0, 0, 16);
  // The text belongs to one exact value; the other values keep their number, and asking for their
  // text gives nullptr.
  channel.SetDisplayText(0.0, "Auto");
  EXPECT_EQ(channel.GetDisplay(0.0), "Auto");
  EXPECT_EQ(channel.GetDisplay(5.0), "5");
  EXPECT_EQ(channel.NDisplayTexts(), 1);
  channel.SetDisplayText(0.0, "Off");  // replaces, does not add
  EXPECT_EQ(channel.NDisplayTexts(), 1);
  EXPECT_STREQ(channel.GetDisplayText(0.0), "Off");
  EXPECT_EQ(channel.GetDisplayText(1.0), nullptr);

  IParam sw;
  sw.InitBool("Align", true, "", 0, "", "Off", "On");
  // Without arguments GetDisplay shows the current value, here the default true.
  EXPECT_EQ(sw.GetDisplay(), "On");
}

// When ok is false the expected number is not compared.
struct ParseCase {
  const char* text;
  bool ok;
  double expected;
};

TEST_F(IParamKinds, StringToValue)
{
  // The unit may be missing or in another case, but a different unit refuses the text. "nan" and
  // "inf" are refused although the C number parsers accept them. The result is clamped but not
  // snapped: "1e3" gives 24, while "3.7" stays 3.7 despite the step of 0.5.
  const ParseCase gainCases[] = {
      {"12", true, 12.0},       {" +3.5 ", true, 3.5},  {"12 dB", true, 12.0}, {"-6DB", true, -6.0},
      {"3.7", true, 3.7},       {"1e3", true, 24.0},     {"12 Hz", false, 0.0}, {"abc", false, 0.0},
      {"", false, 0.0},         {"nan", false, 0.0},     {"inf", false, 0.0},
  };
  for (const ParseCase& c : gainCases) {
    double v = -99.0;
    EXPECT_EQ(gain.StringToValue(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
  }
  double v = -1.0;
  // Entry texts match without regard to case.
  EXPECT_TRUE(routing.StringToValue("decode m/s to l/r", v));
  EXPECT_EQ(v, 2.0);
  EXPECT_TRUE(bypass.StringToValue("On", v));
  EXPECT_EQ(v, 1.0);
}

}  // namespace
}  // namespace iplug
