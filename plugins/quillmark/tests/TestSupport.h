#pragma once
// Small helpers shared by the Quillmark tests.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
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

// A folder of its own below the system's temporary folder, removed with its contents at the end of the test.
// mkdtemp, because tests run as parallel processes and a name merely free at the moment can be taken twice.
struct TempFolder {
  juce::File dir = MakeUnique();
  ~TempFolder() { dir.deleteRecursively(); }

  static juce::File MakeUnique()
  {
    std::string pattern =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("quillmark-test-XXXXXX")
            .getFullPathName().toStdString();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    return juce::File(pattern);
  }
};

}  // namespace kelvara::test
