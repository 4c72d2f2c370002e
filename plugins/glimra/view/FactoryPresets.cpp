/*
 * Builds the built-in presets from layout text and pairs of parameter number and value on first
 * use, then hands out the same list.
 */
#include "FactoryPresets.h"

namespace {
AnalyzerPreset Make(const char* name, const char* layoutText, std::vector<std::pair<int, double>> params)
{
  AnalyzerPreset p;
  p.name = name;
  ModuleLayout::Parse(layoutText, p.layout);  // on failure the layout stays empty
  // Set after Parse, so no preset opens with a module maximised, whatever Parse left there.
  p.layout.maximised = -1;
  p.params = std::move(params);
  return p;
}

std::vector<AnalyzerPreset> MakeFactoryPresets()
{
  return {
      Make("TRACKING", "T:H(V(H(2@0.6,4@0.4)@0.4,0@0.6)@0.75,3@0.25)", {{3, 2}, {7, 1}, {19, 0}, {1, -18}}),
      Make("MIXING", "T:H(V(2@0.46,7@0.54)@0.223,V(0@0.55,H(4@0.4,1@0.6)@0.45)@0.652,3@0.125)",
           {{3, 1}, {5, 1}, {19, 0}, {1, -18}, {12, 0}, {16, 3}, {46, 1}}),
      Make("MASTERING", "T:H(V(H(1@0.435,0@0.565)@0.6,H(4@0.215,7@0.217,6@0.568)@0.4)@0.89,3@0.11)",
           {{3, 0}, {5, 2}, {4, 3}, {16, 3}, {12, 0}, {46, 1}, {32, 0}, {45, 1}}),
  };
}
}  // namespace

const std::vector<AnalyzerPreset>& FactoryPresets()
{
  // A function static: later calls return the same object, so references to it stay valid.
  static const std::vector<AnalyzerPreset> presets = MakeFactoryPresets();
  return presets;
}
