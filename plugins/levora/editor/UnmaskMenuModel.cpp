/*
 * Derives the menu box and the row under a point from one set of constants.
 */
#include "UnmaskMenuModel.h"

#include <algorithm>
#include <cmath>

namespace levora::ui {

namespace {
constexpr float kMenuX = 636.0f, kMenuY = 54.0f, kMenuW = 340.0f, kRowsTop = 88.0f, kRowH = 30.0f;
}

Rect UnmaskMenuRect(size_t rows)
{
  // Seven rows give 84 + 7 * 30 = 294 units.
  return {kMenuX, kMenuY, kMenuW, 84.0f + kRowH * float(std::max<size_t>(rows, 1))};
}

int UnmaskMenuRowAt(size_t rows, float x, float y)
{
  if (x < kMenuX || x >= kMenuX + kMenuW || y < kRowsTop) return -1;
  // y 119 gives 31 / 30, so row 1.
  const auto r = size_t(std::floor((y - kRowsTop) / kRowH));
  return r < rows ? int(r) : -1;
}

}  // namespace levora::ui
