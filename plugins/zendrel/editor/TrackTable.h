#pragma once
// The track table's own drawers and its number rules.
#include <nanovg.h>

#include <string>
#include <vector>

#include "EditorRegions.h"

namespace zendrel {

// "%+.1f" / "%.1f" in samples, "%+.2f" / "%.2f" in milliseconds (samples x 1000 / rate).
std::string FormatDelay(double samples, double sampleRate, bool showSamples, bool isSigned);
// A group's header, its rows and the gap after it.
float GroupBlockHeight(size_t memberCount);
// The scroll bar's thumb for a body of the given content height.
float ThumbHeight(float contentHeight);

// The MS / SMP switch, right-aligned at x 482; stores its rectangle and returns the width of "SMP".
float DrawUnitSwitch(NVGcontext* vg, float y, bool showSamples, bool hover, EditorRegions& regions);
void DrawCellSwitch(NVGcontext* vg, float a, float b, bool on, bool hover, bool mixed);
void DrawColumnSwitch(NVGcontext* vg, float a, float b, const std::vector<int>& slots, bool on, bool mixed,
                      SwitchColumn column, int id, const std::string& key, const EditorHit& hover,
                      EditorRegions& regions);

}  // namespace zendrel
