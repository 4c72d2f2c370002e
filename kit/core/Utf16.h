#pragma once
// Text between the kit (UTF-8 std::string) and UTF-16, as the VST3 interfaces hand it over, on both sides of them.
#include <cstddef>
#include <string>
#include <string_view>

namespace iplug {

// Malformed UTF-8 and unpaired surrogates become U+FFFD; nothing is ever read past the given length.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Reads a zero-terminated UTF-16 text from someone else, never looking further than maxUnits.
std::string Utf16FieldToUtf8(const char16_t* text, size_t maxUnits);

}  // namespace iplug
