#pragma once
// Text between the kit (UTF-8 std::string) and the format's fixed-size fields (UTF-16 TChar, 8-bit char8).
#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace iplug::vst3 {

// Malformed UTF-8 and unpaired surrogates become U+FFFD; nothing is ever read past the given length.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Reads a host's zero-terminated UTF-16 text, never looking further than maxChars.
std::string Utf16FieldToUtf8(const Steinberg::char16* text, int maxChars);

// Fills a fixed field of `capacity` units (terminator included), cut before a character that does not fit whole.
void CopyToField(std::string_view text, Steinberg::char16* field, int capacity);
void CopyToField(std::string_view text, Steinberg::char8* field, int capacity);

}  // namespace iplug::vst3
