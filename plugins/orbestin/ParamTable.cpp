/*
 * Holds the constant data behind the parameter indices: the name, key, type, range, default, step
 * and unit of each parameter, and the texts of the routing choices. A row is found by its position
 * alone; ParseValue, for one, takes its clamping limits from the row at the index it is given.
 */
#include "ParamTable.h"

namespace vrenn {

namespace {
constexpr ParamType D = ParamType::Double;
constexpr ParamType B = ParamType::Bool;
constexpr ParamType E = ParamType::Enum;
}  // namespace

// Row order must match ParamIndex, since no row names its enumerator: a row moved here gives its
// range to another parameter. Too many rows fail to compile, but a missing one leaves the last
// entry with null texts and a zero range.
const std::array<ParamSpec, kNumParams> kParamTable = {{
    {"Routing", "routing", E, 0, 3, 0, 1, ""},
    {"Mid gain", "mid_gain", D, -24, 24, 0, 0.1, "dB"},
    {"Side gain", "side_gain", D, -24, 24, 0, 0.1, "dB"},
    {"Stereo width", "width", D, 0, 200, 100, 1, "%"},
    {"Mono bass", "mono_bass", D, 0, 500, 0, 1, "Hz"},
    {"Output trim", "output", D, -24, 12, 0, 0.1, "dB"},
    {"Mute mid", "mute_mid", B, 0, 1, 0, 1, ""},
    {"Mute side", "mute_side", B, 0, 1, 0, 1, ""},
    {"Solo mid", "solo_mid", B, 0, 1, 0, 1, ""},
    {"Solo side", "solo_side", B, 0, 1, 0, 1, ""},
    {"Invert mid", "invert_mid", B, 0, 1, 0, 1, ""},
    {"Invert side", "invert_side", B, 0, 1, 0, 1, ""},
    {"Swap L/R", "swap", B, 0, 1, 0, 1, ""},
    {"Mono check", "mono", B, 0, 1, 0, 1, ""},
    {"Bypass", "bypass", B, 0, 1, 0, 1, ""},
    {"Swap inputs", "input_swap", B, 0, 1, 0, 1, ""},
    {"Flip 180", "flip", B, 0, 1, 0, 1, ""},
    {"Mid pan", "mid_pan", D, -100, 100, 0, 1, "%"},
    {"Side pan", "side_pan", D, -100, 100, 0, 1, "%"},
    {"Rotation", "rotation", D, -180, 180, 0, 1, "deg"},
    {"Mute left", "mute_left", B, 0, 1, 0, 1, ""},
    {"Mute right", "mute_right", B, 0, 1, 0, 1, ""},
    {"Input gain", "input_gain", D, -24, 24, 0, 0.1, "dB"},
    {"Balance", "balance", D, -100, 100, 0, 1, "%"},
    {"Solo left", "solo_left", B, 0, 1, 0, 1, ""},
    {"Solo right", "solo_right", B, 0, 1, 0, 1, ""},
    {"Solo in place", "solo_in_place", B, 0, 1, 1, 1, ""},
    {"Invert left", "invert_left", B, 0, 1, 0, 1, ""},
    {"Invert right", "invert_right", B, 0, 1, 0, 1, ""},
}};

// Order follows the routing index and must agree with InputIsMS and OutputIsMS.
const std::array<const char*, 4> kRoutingTexts = {"Stereo", "Encode L/R to M/S", "Decode M/S to L/R",
                                                  "M/S in and out"};

}  // namespace vrenn
