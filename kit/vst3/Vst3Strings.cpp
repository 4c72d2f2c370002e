#include "kit/vst3/Vst3Strings.h"

#include <algorithm>
#include <cstdint>

namespace iplug::vst3 {

void CopyToField(std::string_view text, Steinberg::char16* field, int capacity)
{
  if (!field || capacity <= 0) return;
  const std::u16string wide = Utf8ToUtf16(text);
  size_t length = std::min(wide.size(), size_t(capacity - 1));
  // Never leave the first half of a surrogate pair at the cut.
  if (length > 0 && length < wide.size() && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
  std::copy_n(wide.data(), length, field);
  field[length] = 0;
}

void CopyToField(std::string_view text, Steinberg::char8* field, int capacity)
{
  if (!field || capacity <= 0) return;
  size_t length = std::min(text.size(), size_t(capacity - 1));
  // Step back over continuation bytes so a multi-byte character is never cut in half.
  if (length < text.size()) {
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80) --length;
  }
  std::copy_n(text.data(), length, field);
  field[length] = 0;
}

}  // namespace iplug::vst3
