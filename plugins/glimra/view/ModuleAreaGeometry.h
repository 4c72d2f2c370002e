#pragma once
// The module tree in pixels: each split shares its length among its children by weight with 6 px gaps, every
// module gets its rectangle, every gap is a bar the user can drag, and the groups a moved module can land beside.
#include <cstdint>
#include <vector>

#include "ModuleLayout.h"

struct ViewRect {
  float x = 0, y = 0, w = 0, h = 0;
  // Absent rectangles (no width) are never hit.
  bool Contains(float px, float py) const { return w > 0 && px >= x && px < x + w && py >= y && py < y + h; }
  bool Present() const { return w > 0; }
};

constexpr float kSplitGap = 6.0f;

struct ModuleRect {
  int32_t kind = -1;
  float x = 0, y = 0, w = 0, h = 0;
  ViewRect Rect() const { return {x, y, w, h}; }
};

struct SplitterBar {
  ViewRect rect;
  std::vector<int32_t> path;  // child indices from the root to the owning split
  int32_t index = 0;          // the bar lies between children index and index + 1
  bool vertical = false;      // the owning split stacks its children
};

struct DropZone {
  std::vector<int32_t> path;
  ViewRect rect;
  std::vector<int32_t> kinds;
  bool vertical = false;
};

std::vector<float> ChildWeights(const LayoutNode& split);
std::vector<float> SplitSizes(float length, const std::vector<float>& weights);
ViewRect ChildRect(const LayoutNode& split, const ViewRect& rect, size_t index);
void PlaceModules(const LayoutNode& node, const ViewRect& rect, std::vector<ModuleRect>& out);
void CollectSplitters(const LayoutNode& node, const ViewRect& rect, std::vector<int32_t>& path,
                      std::vector<SplitterBar>& out);
// Along the axis: true the height, false the width.
float MinimumExtent(const LayoutNode& node, bool height);
// delta is the pointer's whole movement since the drag began, applied to the layout as it was then.
void DragSplitter(LayoutNode& root, const SplitterBar& bar, float delta, const ViewRect& area);
std::vector<DropZone> CollectDropZones(const ModuleLayout& layout, const ViewRect& area);
bool LayoutShows(const ModuleLayout& layout, int kind);
// The module the status line speaks of: SPECTRUM when shown, else LOUDNESS, else VU METER (2).
int MainModuleOf(const ModuleLayout& layout);
