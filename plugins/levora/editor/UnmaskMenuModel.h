#pragma once
// Where the UNMASK menu sits and which of its rows a press hits.
#include <cstddef>

#include "Layout.h"

namespace levora::ui {

// One row's height even while the list is empty, so the explanation still fits.
Rect UnmaskMenuRect(size_t rows);
// The row under the point, -1 off the rows.
int UnmaskMenuRowAt(size_t rows, float x, float y);

}  // namespace levora::ui
