#pragma once
// The vintage spectrum's third-octave LED display: bands, LED count and zone colours.

namespace glimra_modules {

// Band 0..30 of a frequency: third-octave centres 20 x 2^(i/3) Hz.
int SpectrumBandOf(double frequency);
// LedColour index of a height fraction 0..1 from the bottom: green, lime, yellow, amber, red.
int LedZoneColour(double fraction);
// LEDs per column for a plot height: one per 8 px, 10 to 56.
int SpectrumLedsPerColumn(float plotHeight);

}  // namespace glimra_modules
