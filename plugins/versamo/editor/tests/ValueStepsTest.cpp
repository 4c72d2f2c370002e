/*
 * Checks how steps and drags change the response time, match range, trim and dry/wet, including
 * starting values outside the allowed range.
 */
#include <gtest/gtest.h>

#include "ValueSteps.h"

namespace {

using namespace pc;

TEST(VersamoValueSteps, ResponseStepsThroughTheTenTimes)
{
  // A time between two entries moves to its neighbour: 0.3 goes to 0.5 or 0.2. Above the list, 20
  // counts as 10, so a step down gives 5; below it, either direction gives 0.02.
  struct Case {
    double from;
    int direction;
    double to;
  } cases[] = {{0.3, +1, 0.5},  {0.3, -1, 0.2},   {10, +1, 10},    {0.02, -1, 0.02}, {0.05, +1, 0.1},
               {0.05, -1, 0.02}, {1, +1, 2},      {20, -1, 5},     {20, +1, 10},     {0.001, +1, 0.02},
               {0.001, -1, 0.02}, {0.0500004, +1, 0.1}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StepResponse(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(VersamoValueSteps, RangeStepsStayWithinOneToForty)
{
  struct Case {
    double from, step, to;
  } cases[] = {{3, -5, 1}, {24, 1, 25}, {38, 5, 40}, {1, -1, 1}, {24, -1, 23}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StepRange(c.from, c.step), c.to) << c.from << " " << c.step;
}

TEST(VersamoValueSteps, BarDragsAreRelativeAndRounded)
{
  // A trim drag covers 48 dB over 199 units: one unit is 0.24, rounded to 0.2, and the full width
  // stops at 24. Fine drags move a tenth as far, giving 4.8.
  struct Case {
    bool trim;
    double start, dx;
    bool fine;
    double value;
  } cases[] = {
      {true, 0, 199, false, 24},      {true, 0, 199, true, 4.8},   {true, 0, 0, false, 0},
      {true, 3.3, 0, true, 3.3},      {true, 0, -1000, false, -24}, {true, 0, 1, false, 0.2},
      {false, 1, 0, false, 1},        {false, 0, 199, false, 1},   {false, 1, -99.5, false, 0.5},
      {false, 0.5, 199, true, 0.6},   {false, 0.2, -500, false, 0},
  };
  for (const Case& c : cases) {
    const double v = c.trim ? DragTrim(c.start, c.dx, c.fine) : DragDryWet(c.start, c.dx, c.fine);
    EXPECT_NEAR(v, c.value, 1e-9) << (c.trim ? "trim " : "dry/wet ") << c.start << " " << c.dx;
  }
}

}  // namespace
