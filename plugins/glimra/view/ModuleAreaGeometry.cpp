/*
 * Turns the module tree into pixel rectangles, and turns a splitter drag back into weights.
 * SplitSizes is where weights become lengths; modules, bars, drop zones and drags all use it,
 * directly or through ChildRects, so they agree when given the same tree and area. The walks start
 * at the root and hand each child its share of the rectangle. A path of child indices names a
 * split and fits only the tree structure it was collected from.
 */
#include "ModuleAreaGeometry.h"

#include <algorithm>
#include <cmath>

std::vector<float> ChildWeights(const LayoutNode& split)
{
  std::vector<float> w;
  w.reserve(split.children.size());
  for (const LayoutNode& c : split.children) w.push_back(c.weight);
  return w;
}

std::vector<float> SplitSizes(float length, const std::vector<float>& weights)
{
  std::vector<float> sizes;
  if (weights.empty()) return sizes;
  const size_t n = weights.size();
  // The gaps come off first and the weights share the rest: length 306 with weights 0.75 and 0.25
  // leaves 300, which gives 225 and 75. A length too short for the gaps gives sizes of zero, not
  // negative ones.
  const float available = std::max(length - float(n - 1) * kSplitGap, 0.0f);
  float sum = 0.0f;
  // The floor of 0.01 keeps the divisor above zero; the loop below applies the same floor, so that
  // the sizes add up to the available length.
  for (float w : weights) sum += std::max(w, 0.01f);
  sizes.reserve(n);
  for (float w : weights) sizes.push_back(std::max(w, 0.01f) * available / sum);
  return sizes;
}

namespace {
std::vector<ViewRect> ChildRects(const LayoutNode& split, const ViewRect& rect)
{
  const std::vector<float> sizes = SplitSizes(split.vertical ? rect.h : rect.w, ChildWeights(split));
  std::vector<ViewRect> out;
  out.reserve(sizes.size());
  float start = split.vertical ? rect.y : rect.x;
  for (float s : sizes) {
    out.push_back(split.vertical ? ViewRect{rect.x, start, rect.w, s} : ViewRect{start, rect.y, s, rect.h});
    start += s + kSplitGap;
  }
  return out;
}

float RoundAway(float v) { return std::round(v); }  // std::round takes halves away from zero
}  // namespace

ViewRect ChildRect(const LayoutNode& split, const ViewRect& rect, size_t index)
{
  const std::vector<ViewRect> rects = ChildRects(split, rect);
  // An index past the last child gives an empty rectangle, which Contains never hits.
  return index < rects.size() ? rects[index] : ViewRect{};
}

void PlaceModules(const LayoutNode& node, const ViewRect& rect, std::vector<ModuleRect>& out)
{
  if (node.kind >= 0) {
    ModuleRect m;
    m.kind = node.kind;
    m.x = RoundAway(rect.x);
    m.y = RoundAway(rect.y);
    // The right edge is rounded, not the width: x = 10.4 and w = 20.3 give round(30.7) - 10 = 21.
    // A neighbour that starts one gap further on rounds the same way, so the gap keeps its 6
    // pixels.
    m.w = RoundAway(rect.x + rect.w) - m.x;
    m.h = RoundAway(rect.y + rect.h) - m.y;
    out.push_back(m);
    return;
  }
  const std::vector<ViewRect> rects = ChildRects(node, rect);
  for (size_t i = 0; i < rects.size(); ++i) PlaceModules(node.children[i], rects[i], out);
}

void CollectSplitters(const LayoutNode& node, const ViewRect& rect, std::vector<int32_t>& path,
                      std::vector<SplitterBar>& out)
{
  if (node.kind >= 0) return;
  const std::vector<ViewRect> rects = ChildRects(node, rect);
  for (size_t i = 0; i < rects.size(); ++i) {
    const ViewRect& c = rects[i];
    // The last child has no bar after it, so n children give n - 1 bars.
    if (i + 1 < rects.size()) {
      SplitterBar bar;
      bar.rect = node.vertical ? ViewRect{c.x, c.y + c.h, c.w, kSplitGap} : ViewRect{c.x + c.w, c.y, kSplitGap, c.h};
      // Copied before i is pushed, because it must name the split that owns the bar. The pop after
      // the recursion restores it for the next child.
      bar.path = path;
      bar.index = int32_t(i);
      bar.vertical = node.vertical;
      out.push_back(std::move(bar));
    }
    path.push_back(int32_t(i));
    CollectSplitters(node.children[i], c, path, out);
    path.pop_back();
  }
}

float MinimumExtent(const LayoutNode& node, bool height)
{
  if (node.kind >= 0) {
    const ModuleInfo& info = ModuleCatalogue(node.kind);
    return height ? info.minHeight : info.minWidth;
  }
  // Also keeps size() - 1 below from wrapping round when there are no children.
  if (node.children.empty()) return 0.0f;
  // Along the split's own axis the children's minimums add up with the gaps; across it the largest
  // one counts. Two stacked modules with minimum heights 100 and 120 need 226.
  const bool along = node.vertical == height;
  float result = 0.0f;
  for (const LayoutNode& c : node.children) {
    const float e = MinimumExtent(c, height);
    result = along ? result + e : std::max(result, e);
  }
  if (along) result += kSplitGap * float(node.children.size() - 1);
  return result;
}

void DragSplitter(LayoutNode& root, const SplitterBar& bar, float delta, const ViewRect& area)
{
  LayoutNode* node = &root;
  ViewRect rect = area;
  // Follows the path to the owning split and narrows the rectangle on the way. A path that does
  // not fit the tree returns with the layout unchanged.
  for (int32_t i : bar.path) {
    if (!node->IsSplit() || i < 0 || size_t(i) >= node->children.size()) return;
    rect = ChildRect(*node, rect, size_t(i));
    node = &node->children[size_t(i)];
  }
  if (!node->IsSplit() || node->vertical != bar.vertical || bar.index < 0 ||
      size_t(bar.index) + 1 >= node->children.size())
    return;
  std::vector<float> sizes = SplitSizes(node->vertical ? rect.h : rect.w, ChildWeights(*node));
  const size_t a = size_t(bar.index), b = a + 1;
  const float m0 = MinimumExtent(node->children[a], node->vertical);
  const float m1 = MinimumExtent(node->children[b], node->vertical);
  // How far the bar may move before a neighbour reaches its minimum: sizes 300 and 200 with
  // minimums 120 and 150 allow -180 to 50. A child already under its minimum gives a limit of 0,
  // so it cannot shrink further but can still grow.
  const float lower = -(sizes[a] - std::min(sizes[a], m0));
  const float upper = sizes[b] - std::min(sizes[b], m1);
  const float d = std::clamp(delta, lower, upper);
  sizes[a] += d;
  sizes[b] -= d;
  float sum = 0.0f;
  for (float s : sizes) sum += s;
  // With no room at all there are no proportions to store, so the weights stay as they were.
  if (sum <= 0.0f) return;
  // All children are rewritten, not just the two beside the bar, so that their weights stay on one
  // scale: 340 and 160 become 0.68 and 0.32.
  for (size_t i = 0; i < sizes.size(); ++i) node->children[i].weight = std::max(sizes[i] / sum, 0.01f);
}

namespace {
void CollectDropZonesIn(const LayoutNode& node, const ViewRect& rect, std::vector<int32_t>& path,
                        std::vector<DropZone>& zones)
{
  if (node.kind >= 0 || node.children.empty()) return;
  DropZone z;
  z.path = path;
  z.rect = rect;
  for (const LayoutNode& c : node.children) {
    std::vector<int> kinds;
    LayoutNode::CollectKinds(c, kinds);
    z.kinds.insert(z.kinds.end(), kinds.begin(), kinds.end());
  }
  z.vertical = node.vertical;
  zones.push_back(std::move(z));
  const std::vector<ViewRect> rects = ChildRects(node, rect);
  for (size_t i = 0; i < rects.size(); ++i) {
    path.push_back(int32_t(i));
    CollectDropZonesIn(node.children[i], rects[i], path, zones);
    path.pop_back();
  }
}
}  // namespace

std::vector<DropZone> CollectDropZones(const ModuleLayout& layout, const ViewRect& area)
{
  std::vector<DropZone> zones;
  // A maximised module, or a layout with one module at most, leaves nothing to land beside.
  if (layout.maximised >= 0 || LayoutNode::CountModules(layout.root) <= 1 || !layout.root.IsSplit()) return zones;
  std::vector<int32_t> path;
  CollectDropZonesIn(layout.root, area, path, zones);
  // Outer splits come first, and the stable sort keeps tree order within a depth: {}, {0}, {0,1},
  // {1} becomes {}, {0}, {1}, {0,1}.
  std::stable_sort(zones.begin(), zones.end(),
                   [](const DropZone& a, const DropZone& b) { return a.path.size() < b.path.size(); });
  return zones;
}

bool LayoutShows(const ModuleLayout& layout, int kind) { return LayoutNode::FindModule(layout.root, kind) != nullptr; }

int MainModuleOf(const ModuleLayout& layout)
{
  if (LayoutShows(layout, 0)) return 0;
  if (LayoutShows(layout, 1)) return 1;
  return 2;
}
