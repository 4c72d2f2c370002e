#include "NanoVGBackend.h"

#include <climits>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#define NANOVG_GL2_IMPLEMENTATION 1
#include <nanovg_gl.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace iplug::igraphics {

NVGcontext* CreateNanoVGContext() { return nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES); }

void DeleteNanoVGContext(NVGcontext* vg)
{
  if (vg) nvgDeleteGL2(vg);
}

void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color)
{
  glViewport(0, 0, pixelWidth, pixelHeight);
  glClearColor(float(color.R) / 255.f, float(color.G) / 255.f, float(color.B) / 255.f, float(color.A) / 255.f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height)
{
  if (!data || size == 0 || size > size_t(INT_MAX)) return false;
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace iplug::igraphics
