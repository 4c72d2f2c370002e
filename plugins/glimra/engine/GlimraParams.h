#pragma once
// The 62 host parameters of the analyser in index order. The state chunk stores their values in this order and
// list parameters store item indices, so neither the order nor the item lists may change.
#include <array>
#include <cstdint>
#include <vector>

enum class GlimraParamKind : int32_t { Number, List, Switch };

struct GlimraParamSpec {
  const char* name;
  GlimraParamKind kind;
  double defaultValue;  // list: item index; switch: 0 or 1
  double minimum, maximum, step;
  const char* label;
  std::vector<const char*> items;  // list only
  uint32_t modules;                // bit k: on the settings page of module kind k
};

enum GlimraParam : int {
  kSpectrumTilt = 0,
  kVuReference = 1,
  kSpeed = 3,
  kFftSize = 4,
  kDisplayRange = 6,
  kLoudnessTarget = 12,
  kCustomTarget = 13,
  kTruePeakLimit = 15,
  kChannelFormat = 35,
  kStereoModulesShow = 36,
  kSpectrumFill = 47,
  kGlimraNumParams = 62
};

const std::array<GlimraParamSpec, kGlimraNumParams>& GlimraParamTable();

// Whether the parameter of a settings row belongs on the settings page of a module kind.
bool IsParamOfModule(int paramIdx, int moduleKind);

// FFT size for a value of "FFT Size": the value truncated and clamped to the four items.
uint64_t FftSizeFromParam(double value);
