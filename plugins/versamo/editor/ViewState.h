#pragma once
// What the comparison editor draws from: a copy of the plug-in's parameters, slots, read-outs and blind test taken
// on the UI thread at most ten times a second, plus the editor's own page, hover and drag state.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ChainEngine.h"
#include "Geometry.h"
#include "hosting/BrowserState.h"

namespace pc {

struct SlotView {
  std::string name;
  int32_t status = kSlotEmpty;
};

// Empty without a reference, missing when the plug-in did not load, whatever its bypass flag.
int32_t SlotStatusOf(const SlotInfo& slot);

struct ViewState {
  template <typename T>
  using PerChain = std::array<T, kNumChains>;

  // Copied from the plug-in.
  int32_t mode = 0;  // 0 chain compare, 1 rack
  int32_t listeningChain = 0;
  PerChain<bool> rackOn{true, false, false, false};
  PerChain<bool> chainBypass{};
  bool blindActive = false;
  bool blindRevealed = false;
  std::array<int32_t, 4> blindOrder{0, 1, 2, 3};
  std::array<std::array<SlotView, kSlotsPerChain>, kNumChains> slots{};
  PerChain<float> chainLoudness{-100, -100, -100, -100};
  float inputLoudness = -100;
  PerChain<float> trimDb{};
  PerChain<bool> matchOn{true, true, true, true};
  PerChain<float> matchGainDb{};
  PerChain<float> dryWet{1, 1, 1, 1};
  int32_t measure = 0;
  float responseSeconds = 0.05f;
  float rangeDb = 24;
  int32_t pluginCount = 0;
  std::optional<std::string> statusText;
  std::string versionText = "v0.1";

  // The editor's own.
  bool settingsOpen = false;
  BrowserState browser;
  int32_t hoverRow = -1, hoverCategory = -1;
  int32_t scanState = 0;  // 0 idle, 1 scanning, 2 finished
  std::string formatName = "VST3";
  std::string buildText = __DATE__;
  int32_t hoverChain = -1, hoverSlot = -1;
  int32_t hoverKind = kHitNoKind, hoverCode = kCodeNone;
  int32_t dragChain = -1, dragSlot = -1;
  int32_t dropChain = -1, dropSlot = -1;
};

HitContext MakeHitContext(const ViewState& view, bool aboutOpen);

// Whether the values copied from the plug-in draw alike in a and b: read-outs by their texts (a loudness moving
// within a tenth, or below the shown range, draws the same), everything else by value.
bool PluginValuesDrawAlike(const ViewState& a, const ViewState& b);

}  // namespace pc
