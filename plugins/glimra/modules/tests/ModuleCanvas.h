#pragma once
// An offscreen NanoVG canvas with the analyser's four fonts: a test draws into it and reads pixels back.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/NanoVGBackend.h"
#include "kit/window/OffscreenContext.h"
#include "kit/window/OffscreenEditor.h"

namespace glimra::test {

class ModuleCanvas {
public:
  // Null (with the reason) when this machine can make no GL context.
  static std::unique_ptr<ModuleCanvas> Create(int width, int height, std::string& error)
  {
    std::unique_ptr<ModuleCanvas> c(new ModuleCanvas);
    c->context = iplug::window::OffscreenContext::Create(error);
    if (!c->context || !c->context->MakeCurrent()) return nullptr;
    if (!c->framebuffer.Resize(width, height)) {
      error = "framebuffer refused";
      return nullptr;
    }
    c->vg = iplug::igraphics::CreateNanoVGContext();
    if (!c->vg) {
      error = "no NanoVG";
      return nullptr;
    }
    const std::string dir = KV_FONTS_DIR;
    for (const auto& [face, file] : {std::pair{"Saira", "Saira-Medium.ttf"}, {"Rajdhani", "Rajdhani-SemiBold.ttf"},
                                     {"Michroma", "Michroma-Regular.ttf"},
                                     {"PermanentMarker", "PermanentMarker-Regular.ttf"}})
      nvgCreateFont(c->vg, face, (dir + "/" + file).c_str());
    return c;
  }
  ~ModuleCanvas()
  {
    if (vg) iplug::igraphics::DeleteNanoVGContext(vg);
  }

  NVGcontext* Context() { return vg; }
  int Width() const { return framebuffer.Width(); }
  int Height() const { return framebuffer.Height(); }

  // Clears to black, draws one frame and reads it back.
  void Render(const std::function<void(NVGcontext*)>& draw)
  {
    context->MakeCurrent();
    framebuffer.Bind();
    iplug::igraphics::ClearFramebuffer(Width(), Height(), iplug::igraphics::IColor(255, 0, 0, 0));
    nvgBeginFrame(vg, float(Width()), float(Height()), 1.0f);
    nvgSave(vg);
    draw(vg);
    nvgRestore(vg);
    nvgEndFrame(vg);
    framebuffer.ReadRGBA(pixels);
  }
  std::array<uint8_t, 4> At(int x, int y) const
  {
    const size_t i = (size_t(y) * size_t(Width()) + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  // The last render, RGBA rows top down.
  const std::vector<uint8_t>& Pixels() const { return pixels; }
  void Save(const std::string& path) const { iplug::window::WritePNG(path, Width(), Height(), pixels); }

private:
  ModuleCanvas() = default;
  std::unique_ptr<iplug::window::OffscreenContext> context;
  iplug::window::Framebuffer framebuffer;
  NVGcontext* vg = nullptr;
  std::vector<uint8_t> pixels;
};

}  // namespace glimra::test
