#pragma once
// The configuration record a plug-in constructor hands to the kit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

enum class EPlugType { Effect, Instrument, MIDIEffect };

// Four-character code as a big-endian 32-bit value: FourCC("Stlt").
constexpr uint32_t FourCC(const char (&s)[5])
{
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

constexpr int PackVersion(int major, int minor, int patch) { return major * 65536 + minor * 256 + patch; }
// "1.1.0" for 65792.
std::string VersionText(int packed);

// One supported channel configuration of the I/O string, e.g. "1-1 2-2" gives {1,1} and {2,2}.
struct ChannelConfig {
  int inputs = 0;
  int outputs = 0;
};
// Parses "1-1 2-2"; an empty or malformed string gives an empty list.
std::vector<ChannelConfig> ParseChannelIO(const std::string& io);
// The configuration a host gets until it picks another: stereo in and out where listed, else the first listed
// (hosts route a plug-in's default bus by it, and a stereo track must not meet a surround bus). 0 for an empty list.
size_t DefaultChannelConfig(const std::vector<ChannelConfig>& configs);
// "Mono", "Stereo", "5.1", "7.1" or "7.1.4" for 1, 2, 6, 8 or 12 channels; nullptr for other counts.
const char* LayoutName(int channels);

struct Config {
  int nParams = 0;
  int nPresets = 1;
  std::string channelIO = "2-2";
  std::string pluginName;
  std::string productName;
  std::string mfrName;
  int vendorVersion = PackVersion(1, 0, 0);
  uint32_t uniqueID = 0;
  uint32_t mfrID = 0;
  int latency = 0;
  EPlugType plugType = EPlugType::Effect;
  bool stateChunks = false;  // true: the product writes its own chunk through SerializeState
  // VST3 hosts get the format's bypass parameter beside the product's (id NParams, outside the state's parameter
  // block, kept in the VST3 state's frame); the product reads it and may set it, the kit never bypasses audio itself.
  // CLAP has no such parameter.
  bool hostBypass = false;

  bool hasUI = false;
  int editorWidth = 0;
  int editorHeight = 0;
  bool hostResize = false;
  int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;

  std::string vst3Category = "Fx";              // e.g. "Fx|Tools"
  std::string clapID;                           // reverse-domain id, e.g. "com.kelvara-audio.stiltor"
  std::vector<std::string> clapFeatures = {"audio-effect"};
  std::string clapDescription;                  // the CLAP descriptor's one-line description
};

}  // namespace iplug
