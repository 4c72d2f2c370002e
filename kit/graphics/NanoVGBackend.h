#pragma once
// The GL side of the layer: NanoVG's OpenGL 2 renderer, clearing the frame and decoding PNG images.
#include <cstddef>
#include <vector>

#include <nanovg.h>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

// With a GL context current; null when the renderer cannot start (missing GL functions or shaders).
NVGcontext* CreateNanoVGContext();
void DeleteNanoVGContext(NVGcontext* vg);

// Sets the viewport to the frame and clears colour and stencil.
void ClearFramebuffer(int pixelWidth, int pixelHeight, const IColor& color);

// PNG (or any format stb_image reads) from memory into 8-bit RGBA; false for data it cannot read.
bool DecodePNG(const unsigned char* data, size_t size, std::vector<unsigned char>& rgba, int& width, int& height);

}  // namespace iplug::igraphics
