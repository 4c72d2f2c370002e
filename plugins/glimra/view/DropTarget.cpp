/*
 * Decides where a dragged module would land, and returns that place with a preview rectangle and
 * caption. Narrow bands along the edges of module groups are tried first; only if none accepts the
 * pointer does the module beneath it become the target. State and layout are only read, and a
 * result with valid false means there is nowhere to drop.
 */
#include "DropTarget.h"

#include <algorithm>

namespace {
// The comparisons are strict, so ties go to the earlier of left, right, top and bottom.
int NearestSide(float left, float right, float top, float bottom)
{
  int side = left > right ? 1 : 0;
  float d = std::min(left, right);
  if (top < d) side = 2, d = top;
  if (bottom < d) side = 3;
  return side;
}

float SideDistance(int side, float left, float right, float top, float bottom)
{
  const float d[4] = {left, right, top, bottom};
  return d[side];
}

const char* const kSideWords[4] = {"LEFT OF", "RIGHT OF", "ABOVE", "BELOW"};
}  // namespace

DropTarget FindModuleDropTarget(const ViewState& state, const ViewLayout& layout, float px, float py)
{
  DropTarget none;
  const LayoutNode& root = state.layout.root;
  int count = 0;
  for (const LayoutNode& c : root.children) count += LayoutNode::CountModules(c);
  if (!root.IsSplit() || count <= 1 || !layout.moduleArea.Contains(px, py)) return none;
  const int m = state.movingModule;
  if (m >= 0 && m < kModuleKindCount && layout.moduleFrame[m].Contains(px, py)) return none;

  for (const DropZone& z : CollectDropZones(state.layout, layout.moduleArea)) {
    const ViewRect& r = z.rect;
    if (!r.Contains(px, py)) continue;
    const float dl = px - r.x, dr = r.x + r.w - px, dt = py - r.y, db = r.y + r.h - py;
    const int side = NearestSide(dl, dr, dt, db);
    const bool rootZone = z.path.empty();
    if (SideDistance(side, dl, dr, dt, db) >= (rootZone ? 30.0f : 22.0f)) continue;
    // Counts the group's modules without the dragged one. With fewer than two left, only the root
    // zone still qualifies.
    const int n = int(std::count_if(z.kinds.begin(), z.kinds.end(), [m](int k) { return k != m; }));
    if (!(n > 1 || rootZone)) continue;
    DropTarget t;
    t.valid = true;
    t.zoneTarget = true;
    t.path = z.path;
    t.side = side;
    const float share = rootZone ? 0.30f : 0.35f;
    // The preview is a share of the zone up to a cap: a root 1600 wide would give 480, so 420 is
    // used.
    const float I = std::min(420.0f, r.w * share), K = std::min(300.0f, r.h * share);
    switch (side) {
      case 0: t.preview = {r.x, r.y, I, r.h}; break;
      case 1: t.preview = {r.x + r.w - I, r.y, I, r.h}; break;
      case 2: t.preview = {r.x, r.y, r.w, K}; break;
      default: t.preview = {r.x, r.y + r.h - K, r.w, K}; break;
    }
    if (rootZone) t.caption = side >= 2 ? "FULL WIDTH" : "FULL HEIGHT";
    else t.caption = std::string(kSideWords[side]) + " " + std::to_string(n) + " MODULES";
    return t;
  }

  const ModuleRect* under = nullptr;
  for (const ModuleRect& mr : layout.modules)
    if (mr.Rect().Contains(px, py)) {
      under = &mr;
      break;
    }
  if (!under || under->kind < 0 || under->kind == m || under->kind >= kModuleKindCount) return none;
  const int k = under->kind;
  const ViewRect& F = layout.moduleFrame[k];
  // Distances are fractions of the frame, so its shape doesn't favour one side. In a 400 by 100
  // frame, a point 60 from the left and 20 from the top gives 0.15 against 0.2 and picks left.
  const float fx = (px - F.x) / F.w, fy = (py - F.y) / F.h;
  DropTarget t;
  t.valid = true;
  t.targetModule = k;
  t.side = NearestSide(fx, 1 - fx, fy, 1 - fy);
  switch (t.side) {
    case 0: t.preview = {F.x, F.y, 0.4f * F.w, F.h}; break;
    case 1: t.preview = {F.x + F.w - 0.4f * F.w, F.y, 0.4f * F.w, F.h}; break;
    case 2: t.preview = {F.x, F.y, F.w, 0.4f * F.h}; break;
    default: t.preview = {F.x, F.y + F.h - 0.4f * F.h, F.w, 0.4f * F.h}; break;
  }
  t.caption = std::string(kSideWords[t.side]) + " " + ModuleCatalogue(k).name;
  return t;
}
