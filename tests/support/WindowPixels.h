#pragma once
// Two captures of one window compared (kvhost::EditorWindow::Capture: RGB rows, top row first), for tests that wait
// until an editor shows what they did.
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kelvara::test {

// Pixels that differ by more than `tolerance` in some channel within the box of (2 halfWidth + 1) x (2 halfHeight + 1)
// pixels around (x, y); pixels outside either capture are not counted.
inline int ChangedPixelsAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int x, int y,
                               int halfWidth, int halfHeight, int tolerance = 0)
{
  int changed = 0;
  for (int py = y - halfHeight; py <= y + halfHeight; ++py)
    for (int px = x - halfWidth; px <= x + halfWidth; ++px) {
      if (px < 0 || py < 0 || px >= width) continue;
      const size_t i = (size_t(py) * size_t(width) + size_t(px)) * 3;
      if (i + 2 >= a.size() || i + 2 >= b.size()) continue;
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
          ++changed;
          break;
        }
    }
  return changed;
}

}  // namespace kelvara::test
