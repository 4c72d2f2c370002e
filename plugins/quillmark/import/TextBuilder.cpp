#include "TextBuilder.h"

namespace kelvara {

TextBuilder& TextBuilder::appendHtmlEscaped(const juce::String& text)
{
  // Byte by byte: every character that changes is ASCII, so the UTF-8 of everything else passes unchanged.
  const char* p = text.toRawUTF8();
  for (; *p != 0; ++p) {
    switch (*p) {
      case '&': bytes.append("&amp;"); break;
      case '<': bytes.append("&lt;"); break;
      case '>': bytes.append("&gt;"); break;
      case '"': bytes.append("&quot;"); break;
      case '\n': bytes.append("<br>"); break;
      case '\r':
        if (p[1] == '\n') {
          bytes.append("<br>");
          ++p;
          break;
        }
        [[fallthrough]];
      default: bytes.push_back(*p);
    }
  }
  return *this;
}

}  // namespace kelvara
