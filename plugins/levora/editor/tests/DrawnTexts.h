#pragma once
// The texts one frame of an offscreen editor drew, with the points they were drawn at.
#include <cmath>
#include <string>
#include <vector>

#include "Draw.h"
#include "kit/window/OffscreenEditor.h"

namespace levora::test {

struct Drawn {
  std::string text;
  float x, y;
};

inline std::vector<Drawn> DrawnTexts(iplug::window::OffscreenEditor& window)
{
  std::vector<Drawn> texts;
  ui::SetTextProbe([&texts](const std::string& text, float x, float y) { texts.push_back({text, x, y}); });
  EXPECT_TRUE(window.Render());
  ui::SetTextProbe(nullptr);
  return texts;
}

inline const Drawn* DrawnAt(const std::vector<Drawn>& texts, float x, float y)
{
  for (const Drawn& t : texts)
    if (std::fabs(t.x - x) < 0.01f && std::fabs(t.y - y) < 0.01f) return &t;
  return nullptr;
}

}  // namespace levora::test
