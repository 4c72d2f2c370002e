#pragma once
// What lies under the pointer on the spectrogram and stereo spectrum plots: frequency, nearest note and cents,
// and the spectrogram's stored level and age or the stereo spectrum's balance, in a small box beside a crosshair.
#include <string>

#include <nanovg.h>

#include "SpectrogramImage.h"
#include "ViewLayout.h"

namespace glimra_modules {

struct PlotReadoutTexts {
  std::string frequency, note, third, fourth;
};

// The texts of the readouts at pointer (px, py) over a plot; the spectrogram's without an image reads "-- dB".
PlotReadoutTexts SpectrogramReadoutTexts(const ViewState& s, const SpectrogramImage* image, const ViewRect& plot,
                                         float px, float py);
PlotReadoutTexts StereoSpectrumReadoutTexts(const ViewState& s, const ViewRect& plot, float px, float py);
// "%.0f Hz" below 1 kHz, else "%.2f kHz".
std::string FormatReadoutFrequency(double f);
// Balance in dB (positive: louder right) at a horizontal position of the stereo spectrum plot.
double StereoBalanceAt(const ViewRect& plot, float px);

void DrawSpectrogramReadout(NVGcontext* vg, const ViewState& s, const ViewRect& plot, const SpectrogramImage* image);
void DrawStereoSpectrumReadout(NVGcontext* vg, const ViewState& s, const ViewRect& plot);

}  // namespace glimra_modules
