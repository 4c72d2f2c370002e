// Derived CLAP ids end up in host projects: they must not drift.
#include <gtest/gtest.h>

#include "kit/clap/ClapDescriptor.h"

namespace {

TEST(ClapDescriptor, DerivedIdsAreStable)
{
  struct Case {
    const char* maker;
    const char* name;
    const char* id;
  };
  // Letters become lower case and a run of other characters becomes one hyphen, with none left at
  // either end: "Zendrel 2 (beta)" gives "zendrel-2-beta". A maker or name without any ASCII
  // letter or digit falls back to "unknown" or "plugin".
  const Case cases[] = {
      {"Kelvara Audio", "KV Ferrowin", "com.kelvara-audio.kv-ferrowin"},
      {"  Kelvara--Audio ", "Glimra", "com.kelvara-audio.glimra"},
      {"Kelvara Audio", "Zendrel 2 (beta)", "com.kelvara-audio.zendrel-2-beta"},
      {"", "", "com.unknown.plugin"},
      {"\xc3\x9c", "!!", "com.unknown.plugin"},
  };
  for (const Case& c : cases) EXPECT_EQ(iplug::DeriveClapId(c.maker, c.name), c.id) << c.maker << "/" << c.name;
}

TEST(ClapDescriptor, GivenIdAndFieldsAreUsed)
{
  iplug::Config config;
  config.clapID = "com.kelvara-audio.levora";
  config.pluginName = "Levora";
  config.mfrName = "Kelvara Audio";
  config.vendorVersion = iplug::PackVersion(1, 0, 4);
  config.clapFeatures = {"audio-effect", "compressor", "mixing", "utility"};
  const iplug::ClapDescriptor descriptor(config);
  const clap_plugin_descriptor_t* d = descriptor.Get();
  EXPECT_STREQ(d->id, "com.kelvara-audio.levora");
  EXPECT_STREQ(d->version, "1.0.4");
  // No description was configured; the field must still be an empty string, since a null pointer
  // would fail this comparison.
  EXPECT_STREQ(d->description, "");
  // The feature list ends with a null pointer, which is what stops the count.
  int n = 0;
  while (d->features[n]) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(d->features[3], "utility");
}

}  // namespace
