#pragma once
// The three built-in arrangements of the presets menu, each a layout and a few parameter values.
#include <vector>

#include "UserPresets.h"

constexpr int kFactoryPresetCount = 3;
const std::vector<AnalyzerPreset>& FactoryPresets();
