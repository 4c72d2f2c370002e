// The loader's dispatch by format, and the rule that keeps the comparison plug-in out of its own chains.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "HostedPlugin.h"
#include "KitPlugin.h"

namespace pc {

// Turns a plug-in reference into a loaded plug-in or an error text. LoadPlugin forwards with an
// empty module file to LoadPluginFromFile, which checks the format, then refuses references to
// this plug-in itself, and only then hands over to LoadKitPlugin. The other functions label
// formats, compare names and tell effects from instruments; they keep no state.
const char* FormatLabel(int32_t format)
{
  switch (format) {
    case kFormatVst3: return "VST3";
    case kFormatClap: return "CLAP";
    case kFormatAu: return "AU";
    default: return "?";
  }
}

// Spaces are dropped and letters lowered before the whole key is compared: "KV Versamo" becomes
// "kvversamo" and matches, while "Versamo 2" becomes "versamo2" and does not.
bool NamesVersamo(const std::string& name)
{
  std::string key;
  for (char c : name)
    if (c != ' ') key += char(std::tolower(static_cast<unsigned char>(c)));
  return key == "kvversamo" || key == "versamo";
}

// VST3 categories are searched as plain text, other formats' features are compared whole. An empty
// string counts as an effect, and so does "Instrument|Fx" in VST3.
bool IsEffect(int32_t format, const std::string& categories)
{
  if (format == kFormatVst3)
    return categories.find("Instrument") == std::string::npos || categories.find("Fx") != std::string::npos;
  std::vector<std::string> features;
  size_t start = 0;
  while (start < categories.size()) {
    // Without a further '|' find returns npos, which min cuts to the size; start then lands past
    // the end and the loop stops.
    const size_t end = std::min(categories.find('|', start), categories.size());
    features.push_back(categories.substr(start, end - start));
    start = end + 1;
  }
  auto has = [&features](const char* f) { return std::find(features.begin(), features.end(), f) != features.end(); };
  return has("audio-effect") || !has("instrument");
}

namespace {
// A saved chain naming this plug-in would load itself again from its own state, without end.
bool RefersToVersamo(const PluginRef& ref)
{
  std::filesystem::path path(ref.path);
  // A bundle path ending in a separator has no file name, so its stem would be empty; the parent
  // of "/p/Versamo.vst3/" is the same path without the separator.
  if (!path.empty() && !path.has_filename()) path = path.parent_path();
  return NamesVersamo(path.stem().string()) || NamesVersamo(ref.name) || ref.id == kVersamoClapId;
}
}  // namespace

LoadResult LoadPlugin(const PluginRef& ref, double sampleRate, int maxBlockSize, int channels)
{
  return LoadPluginFromFile(ref, "", sampleRate, maxBlockSize, channels);
}

LoadResult LoadPluginFromFile(const PluginRef& ref, const std::string& moduleFile, double sampleRate,
                              int maxBlockSize, int channels)
{
  if (ref.format != kFormatVst3 && ref.format != kFormatClap) return {nullptr, "Format not supported on this system"};
  if (RefersToVersamo(ref)) return {nullptr, "Plugin could not be loaded"};
  return LoadKitPlugin(ref, moduleFile, sampleRate, maxBlockSize, channels);
}

}  // namespace pc
