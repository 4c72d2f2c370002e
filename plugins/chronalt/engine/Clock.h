#pragma once
// The one clock of the time tracker: steady seconds for all timing inside the plug-in, wall seconds since 1970 for
// the work log and files. Both read lock-free (the audio thread stamps activity with it); tests replace them to
// drive time explicitly.
#include <cstdint>

namespace chronalt {

using ClockSource = double (*)();

double SteadySeconds();
// Steady clock in whole microseconds, as the audio thread stamps activity.
int64_t SteadyMicros();
double WallSeconds();

// nullptr restores the system clock.
void SetSteadyClockSource(ClockSource source);
void SetWallClockSource(ClockSource source);

}  // namespace chronalt
