#pragma once
// Which face draws each character of a text, for every product's drawing (the kit's NanoVG editors, KV Quillmark's
// and the Reader's JUCE typefaces). The face is chosen per run of one script (HarfBuzz gives each character's
// script): the product's face where it has every letter of the run, else the first face behind it that has them all,
// so a Greek word is never part product face, part system face. A mark goes with its letter; digits, spaces and
// signs stay in the product's face where it has them, so a number reads alike in every name.
#include <functional>
#include <string_view>
#include <vector>

namespace kv::platform {

// For each character of `drawn` (the characters as drawn: joined forms, mirrored brackets; U+0000 for one the
// drawing leaves out, which gets 0), the index of its face among [0, faceCount), 0 being the product's. `has` tells
// whether a face has a glyph for a character. A character no face has gets the product's face (its box).
std::vector<int> FacesPerScriptRun(std::u32string_view drawn, int faceCount,
                                   const std::function<bool(int face, char32_t c)>& has);

}  // namespace kv::platform
