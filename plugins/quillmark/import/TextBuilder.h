#pragma once
// A long text built from many pieces in one buffer that grows geometrically. juce::String's appends reallocate to the
// exact size every time, so a page, a clipboard text or a message made of one piece per note would cost the square
// of its length.
#include <juce_core/juce_core.h>

#include <string>

namespace kelvara {

class TextBuilder {
public:
  TextBuilder& operator<<(const juce::String& text)
  {
    bytes.append(text.toRawUTF8(), text.getNumBytesAsUTF8());
    return *this;
  }
  TextBuilder& operator<<(const char* utf8)
  {
    bytes.append(utf8);
    return *this;
  }
  TextBuilder& operator<<(char c)
  {
    bytes.push_back(c);
    return *this;
  }
  TextBuilder& operator<<(int number)
  {
    bytes.append(std::to_string(number));
    return *this;
  }
  // The text with each &, <, >, " escaped and every line break (CR LF or LF) as <br>.
  TextBuilder& appendHtmlEscaped(const juce::String& text);

  bool isEmpty() const { return bytes.empty(); }
  juce::String toString() const { return juce::String::fromUTF8(bytes.data(), int(bytes.size())); }

private:
  std::string bytes;
};

}  // namespace kelvara
