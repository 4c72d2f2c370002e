#pragma once
// The editors' faces compiled into the deliverable, so a plug-in copied on its own draws like an installed one.
#include <cstddef>
#include <string>

namespace iplug::igraphics {

struct EmbeddedFont {
  const char* fileName;
  const unsigned char* data;
  size_t size;
};

extern const EmbeddedFont kEmbeddedFonts[];
extern const size_t kEmbeddedFontCount;

// The face compiled in under this file name; nullptr when there is none.
const EmbeddedFont* FindEmbeddedFont(const std::string& fileName);

}  // namespace iplug::igraphics
