#pragma once
// Plain text out of RTF notes: visible text, breaks and tabs, escaped bytes and Unicode escapes; tables, pictures
// and formatting are dropped. Never fails: malformed RTF just gives fewer characters.
#include <juce_core/juce_core.h>

#include <cstddef>

namespace kelvara {

juce::String rtfToPlainText(const char* rtf, size_t length);

}  // namespace kelvara
