/*
 * Converts between the configuration's compact forms and what the rest of the kit uses: packed
 * versions to text, the I/O string to channel counts, and counts to layout names.
 */
#include "kit/core/Config.h"

#include <charconv>
#include <sstream>

namespace iplug {

std::string VersionText(int packed)
{
  // A negative value reads as "0.0.0". Otherwise 131844, which is 2 * 65536 + 3 * 256 + 4, gives
  // "2.3.4".
  if (packed < 0) packed = 0;
  return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

namespace {

// More channels than this on one side is a typo, not a bus: refuse it rather than size buffers for it.
constexpr int kMaxChannelsPerSide = 64;

bool ParseCount(const char* first, const char* last, int& out)
{
  if (first == last) return false;
  const auto [end, ec] = std::from_chars(first, last, out);
  // The whole text must be used up: in "1-2-3" the second part "2-3" stops at its dash and is
  // refused. "1--1" parses as -1 and fails the range check.
  return ec == std::errc() && end == last && out >= 0 && out <= kMaxChannelsPerSide;
}

}  // namespace

std::vector<ChannelConfig> ParseChannelIO(const std::string& io)
{
  std::vector<ChannelConfig> configs;
  std::istringstream words(io);
  std::string word;
  while (words >> word) {
    const size_t dash = word.find('-');
    if (dash == std::string::npos) return {};
    const char* text = word.data();
    ChannelConfig config;
    if (!ParseCount(text, text + dash, config.inputs) ||
        !ParseCount(text + dash + 1, text + word.size(), config.outputs))
      return {};
    configs.push_back(config);
  }
  return configs;
}

size_t DefaultChannelConfig(const std::vector<ChannelConfig>& configs)
{
  for (size_t i = 0; i < configs.size(); ++i)
    if (configs[i].inputs == 2 && configs[i].outputs == 2) return i;
  // Also the answer for an empty list, so check for that before indexing.
  return 0;
}

const char* LayoutName(int channels)
{
  switch (channels) {
    case 1: return "Mono";
    case 2: return "Stereo";
    case 6: return "5.1";
    case 8: return "7.1";
    case 12: return "7.1.4";
    default: return nullptr;
  }
}

}  // namespace iplug
