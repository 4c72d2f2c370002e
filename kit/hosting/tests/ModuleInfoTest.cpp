// Every VST3 bundle of the tree carries a moduleinfo.json that is valid JSON and says what its module's factory
// says, so hosts and browsers that read only the file see the plug-in as loading it would.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Vst3Com.h"
#include "Vst3Module.h"

namespace kvhost::vst3 {
namespace {

using namespace Steinberg;
using nlohmann::json;

// The list is split on '|', so "a|b" gives two bundles; an empty list gives none and a trailing
// '|' adds no empty entry.
std::vector<std::string> Bundles()
{
  std::vector<std::string> bundles;
  std::stringstream joined(KV_VST3_BUNDLE_LIST);
  for (std::string bundle; std::getline(joined, bundle, '|');) bundles.push_back(bundle);
  return bundles;
}

// N is deduced from the array, so strnlen stops at the field's end even when the text fills it
// without a terminator.
template <size_t N>
std::string Text(const char8 (&field)[N])
{
  return std::string(field, strnlen(field, N));
}

// Puts a JSON array into the factory's form for comparison: ["Fx", "Reverb"] becomes "Fx|Reverb",
// and an empty array becomes an empty string.
std::string Joined(const json& list)
{
  std::string out;
  for (const json& item : list) out += (out.empty() ? "" : "|") + item.get<std::string>();
  return out;
}

class ModuleInfo : public ::testing::TestWithParam<std::string> {};

TEST_P(ModuleInfo, ParsesAndMatchesTheFactory)
{
  std::ifstream file(GetParam() + "/Contents/Resources/moduleinfo.json", std::ios::binary);
  ASSERT_TRUE(file) << "no moduleinfo.json in " << GetParam();
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // check reports under this bundle's name.
  const json info = json::parse(file, nullptr, false);
  ASSERT_FALSE(info.is_discarded()) << "not JSON";

  const std::shared_ptr<Vst3Module> module = Vst3Module::Open(GetParam());
  IPluginFactory* factory = module->Factory();
  PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  // `at` throws when a key is missing, which fails the test for this bundle; `operator[]` on a
  // const json requires the key to exist.
  const json& factoryJson = info.at("Factory Info");
  EXPECT_EQ(factoryJson.at("Vendor"), Text(factoryInfo.vendor));
  // Two empty vendors would pass the comparison above, so an empty one is refused separately.
  EXPECT_FALSE(Text(factoryInfo.vendor).empty());
  EXPECT_EQ(factoryJson.at("URL"), Text(factoryInfo.url));
  EXPECT_EQ(factoryJson.at("E-Mail"), Text(factoryInfo.email));
  const json& flags = factoryJson.at("Flags");
  // The file holds a boolean for each flag where the factory packs them as bits, so each bit is
  // tested before comparing.
  EXPECT_EQ(flags.at("Unicode"), (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
  EXPECT_EQ(flags.at("Classes Discardable"), (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
  EXPECT_EQ(flags.at("Component Non Discardable"),
            (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);

  // Sub categories, version, SDK version and a per-class vendor exist only in PClassInfo2, which
  // needs this interface.
  auto factory2 = Query<IPluginFactory2>(factory, IPluginFactory2_iid);
  ASSERT_TRUE(factory2);
  const json& classes = info.at("Classes");
  // A count mismatch ends the test here, because the loop indexes the JSON array by factory index.
  // The order of the file's classes therefore has to be the factory's.
  ASSERT_EQ(classes.size(), size_t(factory->countClasses()));
  std::vector<std::string> cids;
  for (int32 i = 0; i < factory->countClasses(); ++i) {
    SCOPED_TRACE("class " + std::to_string(i));
    PClassInfo2 c{};
    ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
    const json& entry = classes.at(size_t(i));
    cids.push_back(CidToString(c.cid));
    // A plain string comparison: the file has to use CidToString's form, 32 upper-case hex digits
    // without separators.
    EXPECT_EQ(entry.at("CID"), cids.back());
    EXPECT_EQ(entry.at("Category"), Text(c.category));
    EXPECT_EQ(entry.at("Name"), Text(c.name));
    EXPECT_EQ(entry.at("Vendor"), Text(c.vendor));
    EXPECT_EQ(entry.at("Version"), Text(c.version));
    EXPECT_EQ(entry.at("SDKVersion"), Text(c.sdkVersion));
    EXPECT_EQ(Joined(entry.at("Sub Categories")), Text(c.subCategories));
    EXPECT_EQ(entry.at("Class Flags"), c.classFlags);
    EXPECT_EQ(entry.at("Cardinality"), c.cardinality);
  }

  // The module is named and versioned after its audio class, which is also the one a compatibility entry renews.
  ASSERT_FALSE(module->AudioClasses().empty());
  // The first audio class in factory order, the same one FindClass picks for an empty id.
  const PluginInfo& audio = module->AudioClasses().front().info;
  EXPECT_EQ(info.at("Name"), audio.name);
  EXPECT_EQ(info.at("Version"), audio.version);
  // The key is optional: without it the default empty array makes the loop do nothing.
  for (const json& compatibility : info.value("Compatibility", json::array())) {
    EXPECT_EQ(compatibility.at("New"), audio.id);
    for (const json& old : compatibility.at("Old")) {
      const std::string id = old.get<std::string>();
      // Replaced ids belong to classes the factory need not list, so only their form can be
      // checked: that of CidToString.
      EXPECT_EQ(id.size(), 32u);
      EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    }
  }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "My-Synth
// 2.vst3" runs as "MySynth2". Names must also be unique, so two bundles may not differ in
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(EveryBundle, ModuleInfo, ::testing::ValuesIn(Bundles()), [](const auto& param) {
  std::string name;
  for (const char c : std::filesystem::path(param.param).stem().string())
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
});

}  // namespace
}  // namespace kvhost::vst3
