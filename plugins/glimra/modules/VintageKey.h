#pragma once
// The vintage look's push key: a cap that sinks when lit, with a caption alone or a caption and an amber value
// window.
#include <nanovg.h>

#include "ViewLayout.h"

namespace glimra_modules {

// value may be null. Returns the width of the last text drawn.
float DrawVintageKey(NVGcontext* vg, const ViewRect& r, const char* caption, const char* value, bool lit,
                     float xOffset = 0);

}  // namespace glimra_modules
