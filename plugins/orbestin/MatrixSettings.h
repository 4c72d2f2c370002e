#pragma once
// The per-block snapshot of the parameters that the matrix engine turns into its coefficients.
#include <array>
#include <cstdint>

#include "ParamTable.h"

namespace iplug {
class Plugin;
}

namespace vrenn {

struct MatrixSettings {
  int32_t routing = 0;
  double mid_gain = 0.0, side_gain = 0.0;
  double width = 100.0;
  double mono_bass = 0.0;
  double output = 0.0;
  double mid_pan = 0.0, side_pan = 0.0;
  double rotation = 0.0;
  double input_gain = 0.0;
  double balance = 0.0;
  bool mute_mid = false, mute_side = false, solo_mid = false, solo_side = false, invert_mid = false,
       invert_side = false, swap = false, mono = false, bypass = false, input_swap = false, flip = false;
  bool mute_left = false, mute_right = false, solo_left = false, solo_right = false, solo_in_place = true,
       invert_left = false, invert_right = false;

  MatrixSettings() = default;
  // The plug-in's current parameter values (audio thread: reads atomics only).
  explicit MatrixSettings(const iplug::Plugin& plugin);
  // From plain values in parameter index order.
  static MatrixSettings FromParamValues(const std::array<double, kNumParams>& values);
};

}  // namespace vrenn
