/*
 * Runs an editor's graphics in an offscreen context and keeps the drawn frame in memory. Open
 * makes the context, then the framebuffer, then opens the graphics, each step needing the one
 * before. Render copies the frame into mPixels, which the pixel queries read, so they answer for
 * the last frame drawn and not for the graphics' present state.
 */
#include "OffscreenEditor.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace iplug::window {

std::unique_ptr<OffscreenEditor> OffscreenEditor::Open(std::unique_ptr<igraphics::IGraphics> graphics,
                                                       std::string& error)
{
  if (!graphics) {
    error = "the plug-in has no editor";
    return nullptr;
  }
  std::unique_ptr<OffscreenEditor> editor(new OffscreenEditor());
  editor->mContext = OffscreenContext::Create(error);
  if (!editor->mContext) return nullptr;
  if (!editor->mFramebuffer.Resize(graphics->WindowWidth(), graphics->WindowHeight())) {
    error = "cannot allocate a framebuffer of the editor's size";
    return nullptr;
  }
  // The offscreen "window" takes any size; the framebuffer follows at the next frame.
  graphics->SetWindowResizeHandler([](int, int) { return true; });
  // Create left the context current, which the renderer needs here to make its GL objects.
  if (!graphics->OpenWindow()) {
    error = "NanoVG could not start on the OpenGL context";
    return nullptr;
  }
  editor->mGraphics = std::move(graphics);
  return editor;
}

std::unique_ptr<OffscreenEditor> OffscreenEditor::Open(Plugin& plugin, std::string& error)
{
  return Open(igraphics::CreateEditorGraphics(plugin), error);
}

OffscreenEditor::~OffscreenEditor()
{
  // The members then go in reverse order: NanoVG's GL objects and the framebuffer while the context is current.
  if (mContext) mContext->MakeCurrent();
}

bool OffscreenEditor::Render(bool force)
{
  if (!force && !mGraphics->IsDirty()) return false;
  mContext->MakeCurrent();
  if (!mFramebuffer.Resize(mGraphics->WindowWidth(), mGraphics->WindowHeight())) return false;
  // Resize returns early at an unchanged size without binding, so the framebuffer is bound here
  // before the drawing.
  mFramebuffer.Bind();
  mGraphics->Draw();
  mFramebuffer.ReadRGBA(mPixels);
  return true;
}

std::array<uint8_t, 4> OffscreenEditor::PixelAt(int x, int y) const
{
  if (x < 0 || y < 0 || x >= Width() || y >= Height() || mPixels.empty()) return {0, 0, 0, 0};
  // In a frame 100 pixels wide, (3, 2) starts at byte (2 * 100 + 3) * 4 = 812.
  const uint8_t* p = mPixels.data() + (size_t(y) * size_t(Width()) + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::array<uint8_t, 4> OffscreenEditor::PixelAtUnits(float x, float y) const
{
  const float s = mGraphics->GetTotalScale();
  return PixelAt(int(x * s), int(y * s));
}

int OffscreenEditor::CountPixelsInUnits(float x, float y, float w, float h,
                                        const std::function<bool(std::array<uint8_t, 4>)>& test) const
{
  const float s = mGraphics->GetTotalScale();
  int n = 0;
  // Both edges are scaled and then truncated: at scale 1.5, x = 1 and w = 3 cover pixels 1 to 5.
  // Pixels outside the frame reach the test as four zeros.
  for (int py = int(y * s); py < int((y + h) * s); ++py)
    for (int px = int(x * s); px < int((x + w) * s); ++px) n += test(PixelAt(px, py)) ? 1 : 0;
  return n;
}

bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
  // Multiplied as size_t, so a large size does not overflow int; bytes beyond the last row are
  // ignored.
  if (width < 1 || height < 1 || rgba.size() < size_t(width) * size_t(height) * 4) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace iplug::window
