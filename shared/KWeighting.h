#pragma once
// The BS.1770 K-weighting pre-filter at any sample rate: a high shelf (the head's acoustic effect) followed by the
// RLB high-pass. One design for the live meter and for whole-file analyses.
#include "shared/LoudnessMeter.h"

namespace kelvara {

struct KWeighting
{
  // Fills both sections' coefficients for fs (Hz); their states are left alone.
  static void Design(double fs, BiquadSection& shelf, BiquadSection& highPass);
};

} // namespace kelvara
