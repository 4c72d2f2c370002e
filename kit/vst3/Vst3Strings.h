#pragma once
// Text between the kit (UTF-8 std::string) and the format's fixed-size fields (UTF-16 TChar, 8-bit char8). Reading
// a host's UTF-16 text is kit/core/Utf16.h's Utf16FieldToUtf8.
#include <string>
#include <string_view>

#include "kit/core/Utf16.h"
#include "pluginterfaces/base/ftypes.h"

namespace iplug::vst3 {

// Fills a fixed field of `capacity` units (terminator included), cut before a character that does not fit whole.
void CopyToField(std::string_view text, Steinberg::char16* field, int capacity);
void CopyToField(std::string_view text, Steinberg::char8* field, int capacity);

}  // namespace iplug::vst3
