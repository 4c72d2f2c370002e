#pragma once
// The about page over the editor: product, version, the maker's link and the plug-in format's notices.
#include <nanovg.h>

namespace zendrel {

struct AboutInfo;

inline constexpr const char* kMakerWebAddress = "https://kelvara-audio.com";

void DrawAboutPage(NVGcontext* vg, const AboutInfo& about, int aboutHover);
// 1 on the link line (126 <= x < 316, 225 <= y < 245), else 0.
int HitTestAbout(float x, float y);

}  // namespace zendrel
