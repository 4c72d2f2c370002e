#pragma once
// The colours the editor's painters share; the ones a single painter uses stay with it.
#include <nanovg.h>

namespace chronalt::colours {

inline NVGcolor Rgba(int r, int g, int b, int a = 255)
{
  return nvgRGBA(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
                 static_cast<unsigned char>(a));
}

inline NVGcolor Cyan(int a = 255) { return Rgba(62, 232, 242, a); }
inline NVGcolor Amber(int a = 255) { return Rgba(255, 183, 74, a); }
inline NVGcolor Red() { return Rgba(255, 90, 80); }
inline NVGcolor Grey() { return Rgba(140, 143, 149); }
inline NVGcolor Light() { return Rgba(214, 216, 220); }
inline NVGcolor Bright() { return Rgba(240, 241, 243); }
inline NVGcolor Mid() { return Rgba(176, 179, 185); }
inline NVGcolor Dim() { return Rgba(88, 91, 97); }

}  // namespace chronalt::colours
