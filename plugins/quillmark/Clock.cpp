/*
 * Reads the system clock, unless a test has installed a function, which nowMillis then asks on
 * each call instead.
 */
#include "Clock.h"

#include <juce_core/juce_core.h>

namespace kelvara {

namespace {
std::function<int64_t()>& TestClock()
{
  static std::function<int64_t()> clock;
  return clock;
}
}  // namespace

int64_t nowMillis()
{
  if (const auto& clock = TestClock()) return clock();
  return juce::Time::currentTimeMillis();
}

void setClockForTesting(std::function<int64_t()> clock) { TestClock() = std::move(clock); }

}  // namespace kelvara
