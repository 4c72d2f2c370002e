#pragma once
// Text from outside bytes (states, project files, sidecars): always valid UTF-8, whatever the bytes were.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvara {

// Decodes UTF-8; every byte that does not start a well-formed sequence (overlong forms, surrogates, values above
// U+10FFFF, cut-off sequences) becomes U+FFFD. A zero byte ends the text.
juce::String textFromUtf8(const char* bytes, size_t count);
// Appends one code point as UTF-8; surrogates and values beyond U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, uint32_t codePoint);

// Whether needle stands in text, in time linear in both: juce::String::contains tries every start, which costs the
// product of the lengths for long notes.
bool containsText(std::string_view text, std::string_view needle);
inline std::string_view utf8View(const juce::String& s) { return {s.toRawUTF8(), s.getNumBytesAsUTF8()}; }

}  // namespace kelvara
