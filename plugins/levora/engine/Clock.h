#pragma once
// Seconds of the steady clock, as engine and plug-in read them. Tests replace the source to drive time explicitly.
namespace levora {

using ClockSource = double (*)();
double Now();
// nullptr restores the steady clock.
void SetClockSource(ClockSource source);

}  // namespace levora
