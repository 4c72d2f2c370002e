#pragma once
namespace glimra_modules {

// Running-mean blur of a w x h float buffer in place, over 2 rx + 1 cells along the rows and 2 ry + 1 down the
// columns, cells beyond an edge counting as the edge cell. The cost does not grow with the radius.
void BoxBlur(float* buffer, int w, int h, int rx, int ry);
// The same from `source` into `target` (w x h cells each), leaving the source as it was.
void BoxBlur(const float* source, float* target, int w, int h, int rx, int ry);

}  // namespace glimra_modules
