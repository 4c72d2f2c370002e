/*
 * Finds a compiled-in face by a linear scan for an exact, case-sensitive file name.
 */
#include "EmbeddedFonts.h"

namespace iplug::igraphics {

const EmbeddedFont* FindEmbeddedFont(const std::string& fileName)
{
  for (size_t i = 0; i < kEmbeddedFontCount; ++i)
    if (fileName == kEmbeddedFonts[i].fileName) return &kEmbeddedFonts[i];
  return nullptr;
}

}  // namespace iplug::igraphics
