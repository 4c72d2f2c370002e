#pragma once
// Text in right-to-left scripts (names and notes in Hebrew or Arabic) in the order it is drawn: stored and typed text
// keeps its logical order, every drawing of it (the kit's editors, KV Quillmark and its Reader, the PDF report) lays
// it out left to right through FriBidi, with Arabic letters in their joined forms (Unicode's presentation forms, which
// the system faces have) and brackets mirrored inside right-to-left runs.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

struct VisualText {
  std::u32string text;          // from left to right
  std::vector<size_t> logical;  // for each character of text, the index of the logical character it stands for
};

// True when the text has a character that a left-to-right drawing gets wrong (a right-to-left letter, an Arabic
// digit or a right-to-left control). Texts without one are drawn as they are.
bool NeedsVisualOrder(std::u32string_view logical);

// The text as drawn, each line (between line breaks, which stay in place) a paragraph of its own whose direction
// follows its first strong character. Bidi controls, and the second letter of an Arabic ligature, are left out.
// A text without a right-to-left character comes back unchanged, and so does one too long to lay out (over a million
// characters).
VisualText ToVisualOrder(std::u32string_view logical);

// The typed letters a drawn character stands for: an Arabic joined form or ligature gives its letter or letters (in
// typed order), any other character itself. For text extracted from a drawing (the PDF report's Unicode maps).
std::u32string TypedLetters(char32_t drawn);

// UTF-8 to code points and back, as the drawing needs them: decoding stops at the first byte that is no UTF-8 (as
// NanoVG does); `offsets` (when given) gets each character's byte offset.
std::u32string DecodeUtf8Text(std::string_view utf8, std::vector<size_t>* offsets = nullptr);
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace kv::platform
