#pragma once
// User presets: a name, a module layout and parameter values, kept in presets.cfg for every instance of the user.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ModuleLayout.h"

struct AnalyzerPreset {
  std::string name;
  ModuleLayout layout = ModuleLayout::Empty();
  std::vector<std::pair<int, double>> params;  // applied in this order
  bool operator==(const AnalyzerPreset&) const = default;
};

constexpr size_t kMaxUserPresets = 24;

std::vector<AnalyzerPreset> ParsePresetsText(std::string_view text);
std::string FormatPresetsText(const std::vector<AnalyzerPreset>& list);
std::vector<AnalyzerPreset> LoadPresetsFile(const std::string& path);
bool WritePresetsFile(const std::string& path, const std::vector<AnalyzerPreset>& list);

// Loaded from presets.cfg on first use (thread-safe); then UI thread only.
std::vector<AnalyzerPreset>& UserPresets();
void SaveUserPresets();
