// Writes a VST3 bundle's Contents/Resources/moduleinfo.json from the factory of its built module, so hosts and
// browsers know the plug-in without loading it. Each further argument is a class id the bundle's audio class
// replaces in saved projects.
// Usage: kvmoduleinfo <bundle.vst3> [<replaced class id>...]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostError.h"
#include "Vst3Com.h"
#include "Vst3Module.h"

namespace fs = std::filesystem;
using namespace Steinberg;

namespace {

std::string Json(const std::string& s)
{
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative and
      // taken for a control character.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes the array by reference so that N is its true size; strnlen stops there when a text fills
// the whole field and has no terminator.
template <size_t N>
std::string Text(const char8 (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

std::string JsonList(const std::vector<std::string>& items)
{
  std::string out = "[";
  // The list starts as "[", so a length above 1 means an item is already there and a comma is due.
  for (const std::string& item : items) out += (out.size() > 1 ? ", " : "") + Json(item);
  return out + "]";
}

// Splits at the bars and drops empty parts: "Fx|EQ" and "Fx||EQ|" both give Fx and EQ, and an
// empty text gives an empty list.
std::vector<std::string> SubCategories(const std::string& joined)
{
  std::vector<std::string> parts;
  size_t start = 0;
  // After a bar at the very end start equals the size; substr still allows that and gives an empty
  // part.
  while (start <= joined.size()) {
    const size_t bar = joined.find('|', start);
    const std::string part = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!part.empty()) parts.push_back(part);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

// Every class the factory offers, in its order; a factory without the second interface gives the first's fields.
std::vector<PClassInfo2> Classes(IPluginFactory* factory)
{
  auto factory2 = kvhost::vst3::Query<IPluginFactory2>(factory, IPluginFactory2_iid);
  std::vector<PClassInfo2> classes;
  for (int32 i = 0; i < factory->countClasses(); ++i) {
    const kvhost::HostError unreadable("class " + std::to_string(i) + " unreadable");
    // Zeroed, so the fields the older interface lacks (vendor, version, SDK version,
    // sub-categories, flags) come out as empty texts and 0.
    PClassInfo2 c{};
    if (factory2) {
      if (factory2->getClassInfo2(i, &c) != kResultOk) throw unreadable;
    } else {
      PClassInfo plain{};
      if (factory->getClassInfo(i, &plain) != kResultOk) throw unreadable;
      std::memcpy(c.cid, plain.cid, sizeof(TUID));
      c.cardinality = plain.cardinality;
      std::memcpy(c.category, plain.category, sizeof plain.category);
      std::memcpy(c.name, plain.name, sizeof plain.name);
    }
    classes.push_back(c);
  }
  return classes;
}

// Builds the whole JSON text in memory, and throws before anything is written if the factory gives
// no information, a class cannot be read or there is no audio class.
std::string ModuleInfo(IPluginFactory* factory, const std::vector<std::string>& replaced)
{
  PFactoryInfo info{};
  if (factory->getFactoryInfo(&info) != kResultOk) throw kvhost::HostError("no factory information");
  const std::vector<PClassInfo2> classes = Classes(factory);
  // The first audio class in factory order names the bundle. The pointer stays good because
  // classes is const and does not move its elements.
  const PClassInfo2* main = nullptr;
  for (const PClassInfo2& c : classes)
    if (!main && Text(c.category) == kVstAudioEffectClass) main = &c;
  if (!main) throw kvhost::HostError("no audio class");

  // Gives bare true or false, which go into the JSON unquoted as booleans.
  const auto flag = [&](int32 bit) { return (info.flags & bit) ? "true" : "false"; };
  std::string out = "{\n  \"Name\": " + Json(Text(main->name)) + ",\n  \"Version\": " + Json(Text(main->version)) +
                    ",\n  \"Factory Info\": {\n    \"Vendor\": " + Json(Text(info.vendor)) +
                    ",\n    \"URL\": " + Json(Text(info.url)) + ",\n    \"E-Mail\": " + Json(Text(info.email)) +
                    ",\n    \"Flags\": {\n      \"Unicode\": " + flag(PFactoryInfo::kUnicode) +
                    ",\n      \"Classes Discardable\": " + flag(PFactoryInfo::kClassesDiscardable) +
                    ",\n      \"Component Non Discardable\": " + flag(PFactoryInfo::kComponentNonDiscardable) +
                    "\n    }\n  },\n";
  // Left out altogether when no replaced ids were given. The old ids go in as typed on the command
  // line, the new one is the main class's.
  if (!replaced.empty())
    out += "  \"Compatibility\": [\n    {\n      \"New\": " + Json(kvhost::vst3::CidToString(main->cid)) +
           ",\n      \"Old\": " + JsonList(replaced) + "\n    }\n  ],\n";
  out += "  \"Classes\": [";
  for (size_t i = 0; i < classes.size(); ++i) {
    const PClassInfo2& c = classes[i];
    // The comma goes before each class but the first, because JSON allows none after the last.
    out += std::string(i ? "," : "") + "\n    {\n      \"CID\": " + Json(kvhost::vst3::CidToString(c.cid)) +
           ",\n      \"Category\": " + Json(Text(c.category)) + ",\n      \"Name\": " + Json(Text(c.name)) +
           ",\n      \"Vendor\": " + Json(Text(c.vendor)) + ",\n      \"Version\": " + Json(Text(c.version)) +
           ",\n      \"SDKVersion\": " + Json(Text(c.sdkVersion)) +
           ",\n      \"Sub Categories\": " + JsonList(SubCategories(Text(c.subCategories))) +
           ",\n      \"Class Flags\": " + std::to_string(c.classFlags) +
           ",\n      \"Cardinality\": " + std::to_string(c.cardinality) + ",\n      \"Snd Flags\": {}\n    }";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace

// Exits with 2 for a wrong call, 1 when the module cannot be read or the result cannot be written,
// and 0 when the file is in place.
int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: kvmoduleinfo <bundle.vst3> [<replaced class id>...]\n");
    return 2;
  }
  const fs::path bundle = argv[1];
  const std::vector<std::string> replaced(argv + 2, argv + argc);
  std::string text;
  try {
    // The object Open returns lives until the end of this statement, so the factory is used while
    // the module is held; only the finished text is kept.
    text = ModuleInfo(kvhost::vst3::Vst3Module::Open(bundle.string())->Factory(), replaced);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmoduleinfo: %s: %s\n", argv[1], e.what());
    return 1;
  }
  // Written beside and renamed, so a failed run never leaves half a file in the bundle.
  const fs::path folder = bundle / "Contents" / "Resources";
  const fs::path target = folder / "moduleinfo.json", partial = folder / "moduleinfo.json.part";
  std::error_code ec;
  // An error here is not looked at: if the folder is missing, opening the partial file fails and
  // is reported below.
  fs::create_directories(folder, ec);
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings a full disk or a file that did not open to light here, while the old
    // moduleinfo.json is still untouched.
    if (!out.flush()) {
      std::fprintf(stderr, "kvmoduleinfo: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  // Both names are in one folder, so the rename stays within one file system and replaces an older
  // file in one step.
  fs::rename(partial, target, ec);
  if (ec) {
    std::fprintf(stderr, "kvmoduleinfo: %s: %s\n", target.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
