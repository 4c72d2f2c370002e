// The oscilloscope's window: its length in samples, the shown time, the trigger and a rate of nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Oscilloscope.h"

using namespace glimra_modules;

// Pins down how ChooseScopeWindow turns a buffer, a usable sample count, a rate and a time span
// into a start and a length. The first test tabulates the limits without a trigger; the second
// asks for one on a sine and on silence.
TEST(ScopeWindow, LengthAndShownTime)
{
  // The count in each case, not the vector's size, sets the end of the data: with n = 1000 the
  // window is capped at n / 2 = 500 samples and starts at 500.
  const std::vector<float> silence(8192, 0.0f);
  struct Case {
    size_t n;
    double rate, ms;
    size_t length;
    double shown;
  } cases[] = {
      {8192, 48000, 20, 960, 20},       {1000, 48000, 20, 500, 500 / 48.0}, {8192, 48000, 100, 3840, 80},
      {8192, 48000, 0.1, 96, 2},         {8192, 1000, 2, 16, 16},              // at least 16 samples
      {8192, 0, 20, 0, 20},             {8192, -48000, 20, 0, 20},          {8192, NAN, 20, 0, 20},
      {63, 48000, 20, 0, 20},
  };
  // 20 ms at 48 kHz is 960 samples; 100 ms is held to 80 ms and 0.1 ms raised to 2 ms. A rate that
  // is zero, negative or NaN, or only 63 samples, gives length 0 but still reports the requested
  // time.
  for (const Case& c : cases) {
    const ScopeWindow w = ChooseScopeWindow(silence, c.n, c.rate, c.ms, false);
    EXPECT_EQ(w.length, c.length) << c.n << " " << c.rate << " " << c.ms;
    EXPECT_NEAR(w.shownMs, c.shown, 1e-9) << c.n << " " << c.rate << " " << c.ms;
    if (w.length) {
      EXPECT_EQ(w.start, c.n - w.length);
    }
  }
}

TEST(ScopeWindow, TriggerFindsTheRisingZeroWithinOneWindow)
{
  std::vector<float> sine(8192);
  for (size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(2 * M_PI * double(i) / 100.0 + 0.3));
  const ScopeWindow w = ChooseScopeWindow(sine, sine.size(), 48000, 20, true);
  ASSERT_TRUE(w.triggered);
  // The sample before the start is read here, so the assertion above must stop the test when no
  // trigger was found.
  EXPECT_LT(sine[w.start - 1], 0.0f);
  EXPECT_GE(sine[w.start], 0.0f);
  EXPECT_LE(w.start, sine.size() - w.length);
  EXPECT_GT(w.start + 2 * w.length, sine.size());
  const ScopeWindow again = ChooseScopeWindow(sine, sine.size(), 48000, 20, true);
  EXPECT_EQ(again.start, w.start);  // the picture stands still
  const std::vector<float> silence(8192, 0.0f);
  EXPECT_FALSE(ChooseScopeWindow(silence, silence.size(), 48000, 20, true).triggered);
}
