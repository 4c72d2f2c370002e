/*
 * Turns text that holds right-to-left characters into the order its glyphs are drawn in, and marks
 * text already turned. Both conversions ask needsDrawingOrder first and hand back other text
 * unchanged; forDrawing wraps its result in an override pair, by which isInDrawingOrder knows it
 * again.
 */
#include "DrawingOrder.h"

#include "platform/TextOrder.h"

namespace kelvara {

namespace {
constexpr juce::juce_wchar kOverride = 0x202D, kEnd = 0x202C;

std::u32string codepoints(const juce::String& text)
{
  std::u32string out;
  for (auto t = text.getCharPointer(); !t.isEmpty();) out += char32_t(t.getAndAdvance());
  return out;
}
}  // namespace

bool needsDrawingOrder(const juce::String& text)
{
  // Hebrew starts at U+0590, so text wholly below it, such as Latin or Cyrillic, is settled here
  // without building the UTF-32 copy.
  for (auto t = text.getCharPointer(); !t.isEmpty();)
    if (t.getAndAdvance() >= 0x0590) return kv::platform::NeedsVisualOrder(codepoints(text));
  return false;
}

juce::String inDrawingOrder(const juce::String& text, int& leftOut)
{
  leftOut = 0;
  if (!needsDrawingOrder(text)) return text;
  const std::u32string logical = codepoints(text);
  const kv::platform::VisualText visual = kv::platform::ToVisualOrder(logical);
  leftOut = int(logical.size() - visual.text.size());
  juce::String out;
  out.preallocateBytes(visual.text.size() * 3);
  for (char32_t c : visual.text) out += juce::String::charToString(juce::juce_wchar(c));
  return out;
}

juce::String forDrawing(const juce::String& text)
{
  if (!needsDrawingOrder(text)) return text;
  int leftOut = 0;
  return juce::String::charToString(kOverride) + inDrawingOrder(text, leftOut) + juce::String::charToString(kEnd);
}

bool isInDrawingOrder(const juce::String& text)
{
  return text.length() >= 2 && text[0] == kOverride && text.getLastCharacter() == kEnd;
}

}  // namespace kelvara
