#pragma once
// Small helpers shared by the Quillmark tests.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace kelvara::test {

inline std::vector<uint8_t> Bytes(const juce::MemoryBlock& block)
{
  const auto* p = static_cast<const uint8_t*>(block.getData());
  return {p, p + block.getSize()};
}

inline std::vector<uint8_t> Bytes(std::initializer_list<std::string> parts)
{
  std::vector<uint8_t> out;
  for (const std::string& s : parts) out.insert(out.end(), s.begin(), s.end());
  return out;
}

// The shared temporary folder with the juce::File the JUCE code takes.
struct JuceTempFolder {
  TempFolder folder{"quillmark-test"};
  juce::File dir{juce::String(folder.Path())};
};

}  // namespace kelvara::test
