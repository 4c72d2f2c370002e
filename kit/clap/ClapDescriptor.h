#pragma once
// The CLAP descriptor of a product, built once from its configuration record and kept for the life of the module.
#include <clap/plugin.h>

#include <string>
#include <vector>

#include "kit/core/Config.h"

namespace iplug {

// "com.<maker>.<name>" in lower case, every run of other characters turned into one '-'.
std::string DeriveClapId(const std::string& maker, const std::string& name);

class ClapDescriptor {
public:
  explicit ClapDescriptor(const Config& config);
  ClapDescriptor(const ClapDescriptor&) = delete;
  ClapDescriptor& operator=(const ClapDescriptor&) = delete;

  const clap_plugin_descriptor_t* Get() const { return &mDescriptor; }
  const std::string& Id() const { return mId; }

private:
  std::string mId, mName, mVendor, mVersion, mDescription;
  std::vector<std::string> mFeatures;
  std::vector<const char*> mFeaturePtrs;  // null-terminated, as the host reads it
  clap_plugin_descriptor_t mDescriptor{};
};

}  // namespace iplug
