/*
 * Copies the plug-in's parameters into one plain struct, so that a whole block is computed from
 * one set of values. The constructor gathers them in index order and FromParamValues assigns them
 * to named fields. Nothing is clamped here; ComputeTargets limits the ranges.
 */
#include "MatrixSettings.h"

#include "kit/core/Plugin.h"

namespace vrenn {

MatrixSettings::MatrixSettings(const iplug::Plugin& plugin)
{
  std::array<double, kNumParams> values{};
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam* param = plugin.GetParam(i);
    // A missing parameter falls back to its table default, so each slot is filled.
    values[size_t(i)] = param ? param->Value() : kParamTable[size_t(i)].defaultValue;
  }
  *this = FromParamValues(values);
}

MatrixSettings MatrixSettings::FromParamValues(const std::array<double, kNumParams>& v)
{
  // Switches arrive as doubles; exactly 0.5, and NaN too, reads as off.
  auto flag = [&v](int i) { return v[size_t(i)] > 0.5; };
  MatrixSettings s;
  s.routing = RoutingIndex(v[kRouting]);
  s.mid_gain = v[kMidGain];
  s.side_gain = v[kSideGain];
  s.width = v[kWidth];
  s.mono_bass = v[kMonoBass];
  s.output = v[kOutput];
  s.mid_pan = v[kMidPan];
  s.side_pan = v[kSidePan];
  s.rotation = v[kRotation];
  s.input_gain = v[kInputGain];
  s.balance = v[kBalance];
  s.mute_mid = flag(kMuteMid);
  s.mute_side = flag(kMuteSide);
  s.solo_mid = flag(kSoloMid);
  s.solo_side = flag(kSoloSide);
  s.invert_mid = flag(kInvertMid);
  s.invert_side = flag(kInvertSide);
  s.swap = flag(kSwap);
  s.mono = flag(kMono);
  s.bypass = flag(kBypass);
  s.input_swap = flag(kInputSwap);
  s.flip = flag(kFlip);
  s.mute_left = flag(kMuteLeft);
  s.mute_right = flag(kMuteRight);
  s.solo_left = flag(kSoloLeft);
  s.solo_right = flag(kSoloRight);
  s.solo_in_place = flag(kSoloInPlace);
  s.invert_left = flag(kInvertLeft);
  s.invert_right = flag(kInvertRight);
  return s;
}

}  // namespace vrenn
