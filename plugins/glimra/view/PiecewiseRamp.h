#pragma once
// A frequency axis made of up to three log-linear pieces: the spectrum curves, the stereo spectrum and their
// readouts place frequencies along it.
struct PiecewiseRamp {
  double position[4] = {};
  double frequency[4] = {};
  int count = 0;

  // Knots (0, low) and (1, high) with the inner points between; an inner point that would break the increasing
  // order of positions or frequencies is dropped. Inner points of 0 mean none.
  static PiecewiseRamp Set(double low, double high, double innerFrequency1 = 0, double innerPosition1 = 0,
                           double innerFrequency2 = 0, double innerPosition2 = 0);
  // Frequency at a position; positions outside 0..1 extend the first or the last piece.
  double ValueAt(double t) const;
  // The inverse of ValueAt, for drawing.
  double PositionOf(double frequency) const;
};
