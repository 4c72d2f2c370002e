#pragma once
// The faces a report embeds for characters that WinAnsi lacks (names in Cyrillic, Greek, Hebrew, Japanese...):
// TrueType faces of the system (platform/SystemFonts), each embedded as a CID font with Identity-H encoding, cut
// down to the glyphs used, with a ToUnicode map so the text can be copied out of the document.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemFonts.h"

namespace chronalt::pdf {

class EmbeddedFaces {
public:
  EmbeddedFaces();
  ~EmbeddedFaces();
  EmbeddedFaces(const EmbeddedFaces&) = delete;
  EmbeddedFaces& operator=(const EmbeddedFaces&) = delete;

  struct Glyph {
    size_t face;     // index among the embedded faces
    uint16_t glyph;  // glyph number in that face, also its code in the text
  };
  // The glyph of a system face that has the character (bold where the system has a bold face with it), noted for
  // embedding; nullopt when no face has it.
  std::optional<Glyph> Find(char32_t codepoint, bool bold);

  size_t Count() const;
  // The five objects of face k, numbered from first: the Type0 font (the one a page's resources name), its CID
  // font, the font descriptor, the font file and the ToUnicode map. Each is "N 0 obj\n...\nendobj\n"'s middle part.
  std::vector<std::string> Objects(size_t k, size_t first) const;
  static constexpr size_t kObjectsPerFace = 5;

private:
  struct Face;
  std::vector<std::unique_ptr<Face>> mFaces;
  std::vector<kv::platform::SystemFace> mUnusable;  // faces the system named that cannot be embedded
  std::map<std::pair<char32_t, bool>, std::optional<Glyph>> mFound;
};

}  // namespace chronalt::pdf
