#pragma once
// The three built-in arrangements of the presets menu, each a layout and a few parameter values.
#include <string>
#include <utility>
#include <vector>

#include "ModuleLayout.h"

struct AnalyzerPreset {
  std::string name;
  ModuleLayout layout = ModuleLayout::Empty();
  std::vector<std::pair<int, double>> params;  // applied in this order
};

constexpr int kFactoryPresetCount = 3;
const std::vector<AnalyzerPreset>& FactoryPresets();
