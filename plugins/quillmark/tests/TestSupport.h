#pragma once
// Small helpers shared by the Quillmark tests.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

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

// A folder below the system's temporary folder, removed with its contents at the end of the test.
struct TempFolder {
  juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile("quillmark-test", "", false);
  TempFolder() { dir.createDirectory(); }
  ~TempFolder() { dir.deleteRecursively(); }
};

}  // namespace kelvara::test
