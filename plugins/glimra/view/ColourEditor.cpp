#include "ColourEditor.h"

#include <algorithm>
#include <cmath>

#include "AnalyzerView.h"
#include "kit/graphics/IGraphics.h"

Rgb HsvToRgb(float h, float s, float v)
{
  const float hp = (h - std::floor(h)) * 6.0f;
  const int i = int(hp);
  const float f = hp - float(i);
  s = std::clamp(s, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r, g, b;
  switch (i % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  auto byte = [](float x) { return uint8_t(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

Hsv RgbToHsv(const Rgb& c, float previousHue)
{
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out;
  out.s = mx > 0 ? d / mx : 0.0f;
  out.v = mx;
  if (d > 0) {
    float h = mx == r ? (g - b) / d : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h /= 6;
    out.h = h < 0 ? h + 1 : h;
  }
  if (out.s <= 0 || out.v <= 0) out.h = previousHue;
  return out;
}

void AnalyzerView::SyncColourEditor()
{
  const ColourSettings& shared = ColourSettingsInstance();
  const int kind = std::clamp(state.settingsModule, 0, kColourKinds - 1);
  const int index = std::clamp(state.colourIndex, 0, kColourCount - 1);
  const Hsv hsv = RgbToHsv(shared.moduleColours[size_t(kind)][size_t(index)], state.editorHue);
  state.editorHue = hsv.h, state.editorSaturation = hsv.s, state.editorValue = hsv.v;
}

void AnalyzerView::CommitColours()
{
  state.colours = ColourSettingsInstance();
  SyncColourEditor();
  SaveColourSettings();
}

void AnalyzerView::PickColour(float x, float y)
{
  const ViewLayout l = BuildLayout(state);
  if (dragMode == HitHueBar) {
    state.editorHue = std::clamp((y - l.hueBar.y) / l.hueBar.h, 0.0f, 0.999f);
  } else {
    state.editorSaturation = std::clamp((x - l.colourField.x) / l.colourField.w, 0.0f, 1.0f);
    state.editorValue = 1 - std::clamp((y - l.colourField.y) / l.colourField.h, 0.0f, 1.0f);
  }
  ColourSettings& shared = ColourSettingsInstance();
  const int kind = std::clamp(state.settingsModule, 0, kColourKinds - 1);
  shared.moduleColours[size_t(kind)][size_t(std::clamp(state.colourIndex, 0, kColourCount - 1))] =
      HsvToRgb(state.editorHue, state.editorSaturation, state.editorValue);
  state.colours = shared;
  coloursDirty = true;
}
