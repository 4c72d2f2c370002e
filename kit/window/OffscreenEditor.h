#pragma once
// An editor rendered without a window: tests and kvshot drive it with events and read its pixels.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenContext.h"
#include "kit/graphics/IGraphics.h"

namespace iplug::window {

class OffscreenEditor {
public:
  // Opens the graphics (NanoVG, layout, link to the plug-in) in an offscreen context; null with a reason on failure.
  static std::unique_ptr<OffscreenEditor> Open(std::unique_ptr<igraphics::IGraphics> graphics, std::string& error);
  // The plug-in's own editor (its make-graphics and layout functions).
  static std::unique_ptr<OffscreenEditor> Open(Plugin& plugin, std::string& error);
  ~OffscreenEditor();

  igraphics::IGraphics& Graphics() { return *mGraphics; }

  // Draws a frame (only when the editor is dirty unless forced) and reads it back; false when nothing was drawn.
  bool Render(bool force = true);
  int Width() const { return mFramebuffer.Width(); }
  int Height() const { return mFramebuffer.Height(); }
  // Rows top to bottom, RGBA.
  const std::vector<uint8_t>& Pixels() const { return mPixels; }
  std::array<uint8_t, 4> PixelAt(int x, int y) const;
  // The same in editor units, the total scale applied: the pixel under a point, and how many pixels of a rectangle
  // pass a test.
  std::array<uint8_t, 4> PixelAtUnits(float x, float y) const;
  int CountPixelsInUnits(float x, float y, float w, float h,
                         const std::function<bool(std::array<uint8_t, 4>)>& test) const;

private:
  OffscreenEditor() = default;
  std::unique_ptr<OffscreenContext> mContext;
  Framebuffer mFramebuffer;
  std::unique_ptr<igraphics::IGraphics> mGraphics;
  std::vector<uint8_t> mPixels;
};

// Writes RGBA rows as a PNG file; false when the file cannot be written.
bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace iplug::window
