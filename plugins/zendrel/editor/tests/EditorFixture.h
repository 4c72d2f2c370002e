#pragma once
// An instance of the plug-in with its own editor rendered offscreen, probed in editor units.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "EditorControl.h"
#include "Zendrel.h"
#include "kit/core/tests/TestDoubles.h"
#include "kit/window/OffscreenEditor.h"

namespace zendrel::test {

struct EditorInstance {
  explicit EditorInstance(const std::string& trackName)
  {
    setenv("KV_FONTS_DIR", KV_FONTS_DIR, 0);
    plug.SetHostBridge(&host);
    plug.SetSampleRateAndBlockSize(48000.0, 512);
    plug.OnReset();
    iplug::TrackInfo track;
    track.name = trackName;
    plug.SetTrackInfo(track);
    plug.OnIdle();
  }
  bool Open(std::string& error)
  {
    editor = iplug::window::OffscreenEditor::Open(plug, error);
    return editor != nullptr;
  }
  iplug::igraphics::IGraphics& G() { return editor->Graphics(); }
  EditorControl& Control() { return *dynamic_cast<EditorControl*>(G().GetControl(0)); }
  // The pixel under a point given in editor units.
  std::array<uint8_t, 4> At(float x, float y) { return editor->PixelAtUnits(x, y); }
  // Pixels of a rectangle in editor units that pass the test.
  int Count(float x, float y, float w, float h, const std::function<bool(std::array<uint8_t, 4>)>& test)
  {
    return editor->CountPixelsInUnits(x, y, w, h, test);
  }

  iplug::test::RecordingHost host;
  Zendrel plug{iplug::InstanceInfo{}};
  std::unique_ptr<iplug::window::OffscreenEditor> editor;
};

inline bool Near(std::array<uint8_t, 4> p, int r, int g, int b, int tolerance = 2)
{
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

inline int Luma(std::array<uint8_t, 4> p) { return (p[0] * 2126 + p[1] * 7152 + p[2] * 722) / 10000; }

}  // namespace zendrel::test
