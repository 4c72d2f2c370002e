// Writes a VST3 bundle's Contents/Resources/moduleinfo.json from its built factory, with the class it replaces as
// Compatibility (JUCE 7.0.5 writes no module information of its own).
// Usage: quillmark_moduleinfo <module .so> <moduleinfo.json>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CompatibleClasses.h"
#include "pluginterfaces/base/ipluginbase.h"

using namespace Steinberg;

namespace {

std::string Json(const std::string& s)
{
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else
      out += c;
  }
  return out + "\"";
}

// The factory's text fields are arrays of fixed size: strnlen stops at the terminator or after n
// bytes, so a completely filled field is not read past its end.
std::string Text(const char8* s, size_t n) { return std::string(s, strnlen(s, n)); }

// Writes the 16 bytes in memory order as 32 upper-case digits without separators, the same form as
// kReplacedVst3Class.
std::string Cid(const TUID id)
{
  std::string out;
  char buffer[3];
  for (int i = 0; i < 16; ++i) {
    // Where char is signed, a byte such as 0xAB would without the cast widen to FFFFFFAB, and the
    // three-byte buffer would cut that to "FF".
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned char>(id[i]));
    out += buffer;
  }
  return out;
}

// Splits at the bars and drops empty parts: "Fx||Delay" gives ["Fx", "Delay"], and an empty string
// gives [].
std::string SubCategories(const std::string& joined)
{
  std::string out = "[";
  size_t start = 0;
  while (start <= joined.size()) {
    const size_t bar = joined.find('|', start);
    const std::string part = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // The opening bracket alone has size 1, so a larger size means an earlier part needs a comma
    // after it.
    if (!part.empty()) out += (out.size() > 1 ? ", " : "") + Json(part);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: quillmark_moduleinfo <module .so> <moduleinfo.json>\n");
    return 2;
  }
  // RTLD_NOW resolves the module's functions at once, so an unresolved symbol is reported here by
  // dlerror instead of ending the program at a later call.
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  using Entry = bool (*)(void*);
  using Exit = bool (*)();
  using GetFactory = IPluginFactory* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(module, "ModuleEntry"));
  const auto exit = reinterpret_cast<Exit>(dlsym(module, "ModuleExit"));
  const auto getFactory = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
  // ModuleEntry runs last in this test, only once all three exports are found, and has to succeed
  // before the factory is requested.
  if (!entry || !exit || !getFactory || !entry(module)) return 1;
  IPluginFactory* factory = getFactory();
  if (!factory) return 1;
  PFactoryInfo info{};
  factory->getFactoryInfo(&info);
  // Stays null when the factory has only the first interface; the loop then falls back to
  // PClassInfo.
  IPluginFactory2* factory2 = nullptr;
  factory->queryInterface(IPluginFactory2_iid, reinterpret_cast<void**>(&factory2));

  std::string classes, name, version, mainCid;
  for (int32 i = 0; i < factory->countClasses(); ++i) {
    PClassInfo2 c{};
    if (factory2) {
      factory2->getClassInfo2(i, &c);
    } else {
      PClassInfo plain{};
      factory->getClassInfo(i, &plain);
      // PClassInfo has no vendor, version, SDK version, subcategories or flags. Those fields of c
      // keep their zeros and come out as empty strings, an empty list and 0.
      std::memcpy(c.cid, plain.cid, sizeof(TUID));
      c.cardinality = plain.cardinality;
      std::memcpy(c.category, plain.category, sizeof plain.category);
      std::memcpy(c.name, plain.name, sizeof plain.name);
    }
    const std::string category = Text(c.category, sizeof c.category);
    if (category == "Audio Module Class") {  // the component, kVstAudioEffectClass
      // If several classes have this category, the last one supplies the top-level name and
      // version and the "New" class ID.
      name = Text(c.name, sizeof c.name);
      version = Text(c.version, sizeof c.version);
      mainCid = Cid(c.cid);
    }
    classes += std::string(classes.empty() ? "" : ",\n") + "    {\n      \"CID\": " + Json(Cid(c.cid)) +
               ",\n      \"Category\": " + Json(category) + ",\n      \"Name\": " + Json(Text(c.name, sizeof c.name)) +
               ",\n      \"Vendor\": " + Json(Text(c.vendor, sizeof c.vendor)) + ",\n      \"Version\": " +
               Json(Text(c.version, sizeof c.version)) + ",\n      \"SDKVersion\": " +
               Json(Text(c.sdkVersion, sizeof c.sdkVersion)) + ",\n      \"Sub Categories\": " +
               SubCategories(Text(c.subCategories, sizeof c.subCategories)) +
               ",\n      \"Class Flags\": " + std::to_string(c.classFlags) +
               ",\n      \"Cardinality\": " + std::to_string(c.cardinality) + ",\n      \"Snd Flags\": {}\n    }";
  }
  // The references go back before ModuleExit shuts the module down. What is written below comes
  // from info and the strings, which are this program's own copies.
  if (factory2) factory2->release();
  factory->release();
  exit();

  auto flag = [&](int32 bit) { return (info.flags & bit) ? "true" : "false"; };
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "{\n  \"Name\": " << Json(name) << ",\n  \"Version\": " << Json(version) << ",\n  \"Factory Info\": {\n"
      << "    \"Vendor\": " << Json(Text(info.vendor, sizeof info.vendor)) << ",\n    \"URL\": "
      << Json(Text(info.url, sizeof info.url)) << ",\n    \"E-Mail\": " << Json(Text(info.email, sizeof info.email))
      << ",\n    \"Flags\": {\n      \"Unicode\": " << flag(PFactoryInfo::kUnicode)
      << ",\n      \"Classes Discardable\": " << flag(PFactoryInfo::kClassesDiscardable)
      << ",\n      \"Component Non Discardable\": " << flag(PFactoryInfo::kComponentNonDiscardable)
      << "\n    }\n  },\n  \"Compatibility\": [\n    {\n      \"New\": " << Json(mainCid)
      << ",\n      \"Old\": [" << Json(kelvara::kReplacedVst3Class) << "]\n    }\n  ],\n  \"Classes\": [\n"
      << classes << "\n  ]\n}\n";
  // A module without an audio component leaves mainCid empty and gives exit code 1, though the
  // output has been written by then.
  return out.good() && !mainCid.empty() ? 0 : 1;
}
