#pragma once
// Where a module dragged by its grip would land: beside a group of modules near the group's edge, or beside the
// module under the pointer.
#include <string>
#include <vector>

#include "ViewLayout.h"

struct DropTarget {
  bool valid = false;
  int targetModule = -1;
  int side = 1;  // 0 left, 1 right, 2 above, 3 below
  bool zoneTarget = false;
  std::vector<int32_t> path;
  ViewRect preview;
  std::string caption;
};

DropTarget FindModuleDropTarget(const ViewState& state, const ViewLayout& layout, float px, float py);
