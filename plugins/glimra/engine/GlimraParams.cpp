/*
 * Holds the fixed description of each parameter in one table and answers two questions from
 * parameter values or numbers: which module kinds a parameter belongs to, and which FFT length a
 * list value stands for. Three small helpers turn the rows of MakeTable into specs with the same
 * fields, whether number, list or switch. GlimraParamTable builds the table once and hands out a
 * constant reference, through which IsParamOfModule looks up its rows. FftSizeFromParam does not
 * read the table, so it has to be kept in step with the "FFT Size" row by hand.
 */
#include "GlimraParams.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr GlimraParamKind N = GlimraParamKind::Number;
constexpr GlimraParamKind L = GlimraParamKind::List;
constexpr GlimraParamKind S = GlimraParamKind::Switch;

// Module kinds of the layout catalogue.
constexpr uint32_t kSpectrum = 1u << 0, kLoudness = 1u << 1, kVu = 1u << 2, kLevel = 1u << 3, kGonio = 1u << 4,
                   kScope = 1u << 5, kSpectrogram = 1u << 6, kStereoSpectrum = 1u << 7, kSurround = 1u << 8,
                   kPhase = 1u << 9;

GlimraParamSpec Num(const char* name, double def, double lo, double hi, double step, const char* label, uint32_t m)
{
  return {name, N, def, lo, hi, step, label, {}, m};
}
// The value of a list is the position of an item, so the range follows from the item count: the
// six items of "Spectrum Channel" give 0 to 5, and its default 4 is "Stereo L/R".
GlimraParamSpec List(const char* name, int def, std::vector<const char*> items, uint32_t m)
{
  const double hi = double(items.size()) - 1.0;
  return {name, L, double(def), 0.0, hi, 1.0, "", std::move(items), m};
}
// Switches have no default argument: each starts at 1, which is on.
GlimraParamSpec Switch(const char* name, uint32_t m) { return {name, S, 1.0, 0.0, 1.0, 1.0, "", {}, m}; }

// A row's position is its parameter index, so inserting or moving a row renumbers those behind it.
// The same holds for list items, where a value keeps only the position: "Smoothing" 4 means "1/24
// Octave", although that item stands after "1/3 Octave". A mask of 0, as for "Loudness Curve",
// makes IsParamOfModule answer false for each kind.
std::array<GlimraParamSpec, kGlimraNumParams> MakeTable()
{
  const std::vector<const char*> colours = {"Kelvara", "Visible Light"};
  // Shared by two rows with different defaults: 2, "Medium", for the goniometer and 0, "Micro",
  // for the stereo spectrum. Changing the order here shifts the meaning of both.
  const std::vector<const char*> thickness = {"Micro", "Thin", "Medium", "Thick"};
  const std::vector<const char*> blur = {"Off", "Min", "Medium", "High", "Max"};
  const std::vector<const char*> speed4 = {"Very Slow", "Slow", "Medium", "Fast"};
  return {{
      Num("Spectrum Tilt", 1.5, -6, 6, 0.1, "dB/oct", kSpectrum | kSpectrogram | kStereoSpectrum),
      Num("VU Reference", -18, -30, -6, 0.1, "dBFS", kVu),
      List("Spectrum Channel", 4, {"Left", "Right", "Mid", "Side", "Stereo L/R", "Mid/Side"}, kSpectrum),
      List("Speed", 1, {"Slow", "Medium", "Fast"}, kSpectrum),
      List("FFT Size", 2, {"4096", "8192", "16384", "32768"}, kSpectrum),
      List("Smoothing", 0, {"Off", "1/12 Octave", "1/6 Octave", "1/3 Octave", "1/24 Octave"}, kSpectrum),
      Num("Display Range", 90, 48, 144, 6, "dB", kSpectrum),
      Switch("Peak Hold", kSpectrum),
      Num("Hold Time", 2, 0.5, 10, 0.5, "s", kSpectrum),
      Switch("Piano Keyboard", kSpectrum),
      Num("Tuning A4", 440, 415, 466, 1, "Hz", kSpectrum),
      List("Glow", 1, {"Off", "Soft", "Strong"}, kSpectrum),
      List("Loudness Target", 0,
           {"Streaming -14", "Apple Music -16", "EBU R128 -23", "ATSC A/85 -24", "Club -8", "Custom"}, kLoudness),
      Num("Custom Target", -14, -36, -5, 0.5, "LUFS", kLoudness),
      Num("Target Tolerance", 1, 0.5, 3, 0.5, "LU", kLoudness),
      Num("True Peak Limit", -1, -6, 0, 0.5, "dBTP", kLoudness),
      List("Loudness History", 1, {"30 s", "1 min", "5 min", "Since reset"}, kLoudness),
      List("Loudness Scale", 0, {"LUFS", "LU (relative to target)"}, kLoudness),
      Num("Loudness Graph Range", 36, 18, 60, 6, "LU", kLoudness),
      List("VU Channels", 0, {"Stereo L/R", "Mono", "Mid/Side"}, kVu),
      Num("VU Peak LED", -1, -12, 0, 0.5, "dBFS", kVu),
      Num("Level Range", 60, 24, 96, 6, "dB", kLevel),
      List("Level RMS", 0, {"RMS", "AES17 (+3 dB)"}, kLevel),
      Num("Level Peak Hold", 2, 0.5, 10, 0.5, "s", kLevel),
      List("Goniometer Mode", 0, {"Lines", "Dots"}, kGonio),
      List("Goniometer Afterglow", 1, {"Short", "Medium", "Long"}, kGonio),
      List("Goniometer Zoom", 0, {"Auto", "1x", "2x", "4x"}, kGonio),
      Num("Scope Time", 20, 2, 80, 1, "ms", kScope),
      Switch("Scope Trigger", kScope),
      List("Scope Channels", 0, {"L/R", "M/S"}, kScope),
      Num("Spectrogram Range", 90, 48, 144, 6, "dB", kSpectrogram),
      List("Spectrogram Time", 1, {"5 s", "10 s", "20 s", "60 s"}, kSpectrogram),
      List("Spectrogram Channel", 4, {"Mid", "Side", "Left", "Right", "Stereo"}, kSpectrogram),
      Num("Stereo Spectrum Range", 60, 36, 96, 6, "dB", kStereoSpectrum),
      List("Stereo Spectrum Afterglow", 1, {"Short", "Medium", "Long"}, kStereoSpectrum),
      List("Channel Format", 0, {"Auto", "Stereo", "5.1", "7.1", "7.1.4"}, kLevel | kSurround),
      List("Stereo Modules Show", 0, {"Front L/R", "Stereo Downmix", "Surround Pair"}, kLevel | kSurround),
      List("VU Arrangement", 0, {"Auto", "Side by Side", "Stacked"}, kVu),
      List("VU Style", 0, {"Classic", "Horizon"}, kVu),
      List("Stereo Spectrum Style", 1, {"Classic", "Glow"}, kStereoSpectrum),
      List("Spectrum Average", 0, {"Off", "3 s", "10 s", "30 s"}, kSpectrum),
      List("Goniometer Style", 1, {"Classic", "Glow"}, kGonio),
      List("Spectrum Colours", 0, colours, kSpectrum),
      List("Spectrogram Colours", 0, colours, kSpectrogram),
      List("Stereo Spectrum Colours", 0, colours, kStereoSpectrum),
      List("Spectrogram Direction", 1, {"Sideways", "Waterfall"}, kSpectrogram),
      Switch("Loudness Curve", 0),
      Num("Spectrum Fill", 40, 0, 100, 1, "%", kSpectrum),
      List("Spectrum Level Colours", 1, {"Off", "On"}, kSpectrum),
      List("Goniometer Thickness", 2, thickness, kGonio),
      List("Goniometer Blur", 2, blur, kGonio),
      List("Goniometer Speed", 2, speed4, kGonio),
      List("Stereo Spectrum Thickness", 0, thickness, kStereoSpectrum),
      List("Stereo Spectrum Blur", 0, blur, kStereoSpectrum),
      List("Stereo Spectrum Speed", 3, speed4, kStereoSpectrum),
      List("Spectrogram Contrast", 2, {"Soft", "Normal", "High", "Max"}, kSpectrogram),
      List("Spectrum Hidden Curves", 0, {"None", "First", "Second", "Both"}, 0),
      List("Phase Correlation Display", 0, {"Curve", "Bars"}, kPhase),
      List("Phase Correlation Resolution", 2, {"1/3 Octave", "1/6 Octave", "1/12 Octave"}, kPhase),
      List("Phase Correlation Speed", 1, {"Slow", "Medium", "Fast"}, kPhase),
      List("Phase Correlation Lowest Hold", 2, {"Off", "1 s", "3 s", "10 s"}, kPhase),
      List("Phase Correlation History", 2, {"Off", "5 s", "10 s", "30 s"}, kPhase),
  }};
}
}  // namespace

const std::array<GlimraParamSpec, kGlimraNumParams>& GlimraParamTable()
{
  // A local static is initialised once even when several threads arrive together, and the
  // reference stays valid until the program ends.
  static const std::array<GlimraParamSpec, kGlimraNumParams> table = MakeTable();
  return table;
}

bool IsParamOfModule(int paramIdx, int moduleKind)
{
  // Both numbers are checked before use, because a negative index would turn into a huge size_t
  // and a negative shift is undefined.
  if (paramIdx < 0 || paramIdx >= kGlimraNumParams || moduleKind < 0 || moduleKind > 9) return false;
  // "Spectrum Tilt" has bits 0, 6 and 7, which is 193: shifted by 6 it gives 3, whose low bit is
  // set, and shifted by 2 it gives 48, whose low bit is clear.
  return (GlimraParamTable()[size_t(paramIdx)].modules >> moduleKind) & 1u;
}

uint64_t FftSizeFromParam(double value)
{
  // NaN and infinity become 0 and so select 4096. Clamping happens while the value is still a
  // double, since converting one outside the range of int is undefined.
  const double t = std::isfinite(value) ? std::trunc(value) : 0.0;
  const int index = int(std::clamp(t, 0.0, 3.0));
  // Each step doubles the length, matching the list "4096" to "32768": 2.9 is cut to 2 and gives
  // 16384, while 7 is held at 3 and gives 32768.
  return uint64_t(4096) << index;
}
