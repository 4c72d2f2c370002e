#pragma once
// How the editor's steppers and value bars change a parameter: the response steps, the range steps and the
// relative drags of TRIM and DRY / WET.
namespace pc {

// The next of the ten response times (0.02 s .. 10 s) below (direction -1) or above (+1) the given one; a time
// between two steps goes to its neighbour on that side.
double StepResponse(double seconds, int direction);

// Range in dB moved by step, kept within 1..40.
double StepRange(double rangeDb, double step);

// A drag of dx units from the press point: a full 199-unit drag spans the whole range, a tenth of it with Shift.
// Trim is kept within -24..24 dB on 0.1 dB, dry/wet within 0..1 on 0.01.
double DragTrim(double startDb, double dx, bool fine);
double DragDryWet(double startFraction, double dx, bool fine);
double ClampTrim(double db);
double ClampDryWet(double fraction);

}  // namespace pc
