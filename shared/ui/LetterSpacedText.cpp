#include "DrawingHelpers.h"

namespace kelvara::ui {
namespace {

// Bytes of the character at s, from its lead byte. 0 for a sequence cut short by the end of the text: such a tail
// draws nothing and takes no room, and stepping over it would read past the terminator.
int CharLength(const char* s)
{
  const auto lead = static_cast<unsigned char>(s[0]);
  const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  for (int i = 1; i < length; ++i)
    if (s[i] == '\0') return 0;
  return length;
}

// Calls f(character, byte length) for each UTF-8 character of the text; a null text has none.
template <typename F>
void ForEachCharacter(const char* text, F&& f)
{
  if (!text) return;
  for (const char* s = text; *s != '\0';) {
    const int length = CharLength(s);
    if (length == 0) return;
    f(s, length);
    s += length;
  }
}

float Advance(NVGcontext* vg, const char* s, int length) { return nvgTextBounds(vg, 0.f, 0.f, s, s + length, nullptr); }

}  // namespace

float LetterSpacedTextWidth(NVGcontext* vg, const char* text, float spacing)
{
  float width = 0.f;
  int count = 0;
  ForEachCharacter(text, [&](const char* s, int length) {
    width += Advance(vg, s, length);
    ++count;
  });
  return count >= 2 ? width + float(count - 1) * spacing : width;
}

float DrawLetterSpacedText(NVGcontext* vg, float x, float y, const char* text, float spacing, int align)
{
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
  const float width = LetterSpacedTextWidth(vg, text, spacing);
  float pen = align == 1 ? x - 0.5f * width : align == 2 ? x - width : x;
  ForEachCharacter(text, [&](const char* s, int length) {
    nvgText(vg, pen, y, s, s + length);
    pen += Advance(vg, s, length) + spacing;
  });
  return width;
}

}  // namespace kelvara::ui
