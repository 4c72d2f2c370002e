/*
 * Builds the descriptor a CLAP host reads, copying the texts out of the configuration record and
 * pointing the C struct at the copies. A product without an id of its own gets one made from its
 * maker and name. The struct holds bare pointers into the object's members, so these must stay
 * unchanged once the constructor is done.
 */
#include "ClapDescriptor.h"

namespace iplug {

namespace {

// A dash is written only when another letter or digit follows, so none stands at either end: "Kick
// & Co." gives "kick-co". Bytes outside ASCII count as separators.
std::string Slug(const std::string& text)
{
  std::string out;
  bool pendingDash = false;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      pendingDash = !out.empty();
      continue;
    }
    if (pendingDash) out += '-';
    pendingDash = false;
    out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

std::string DeriveClapId(const std::string& maker, const std::string& name)
{
  const std::string makerSlug = Slug(maker);
  const std::string nameSlug = Slug(name);
  // Each part has a stand-by, so two empty texts still give "com.unknown.plugin".
  return "com." + (makerSlug.empty() ? std::string("unknown") : makerSlug) + "." +
         (nameSlug.empty() ? std::string("plugin") : nameSlug);
}

ClapDescriptor::ClapDescriptor(const Config& config)
    : mId(config.clapID.empty() ? DeriveClapId(config.mfrName, config.pluginName) : config.clapID),
      mName(config.pluginName),
      mVendor(config.mfrName),
      mVersion(VersionText(config.vendorVersion)),
      mDescription(config.clapDescription),
      mFeatures(config.clapFeatures)
{
  // The pointers are taken once mFeatures is complete; adding a string later could move the others
  // and leave these dangling.
  for (const std::string& feature : mFeatures) mFeaturePtrs.push_back(feature.c_str());
  mFeaturePtrs.push_back(nullptr);

  mDescriptor.clap_version = CLAP_VERSION;
  mDescriptor.id = mId.c_str();
  mDescriptor.name = mName.c_str();
  mDescriptor.vendor = mVendor.c_str();
  mDescriptor.url = "";
  mDescriptor.manual_url = "";
  mDescriptor.support_url = "";
  mDescriptor.version = mVersion.c_str();
  mDescriptor.description = mDescription.c_str();
  mDescriptor.features = mFeaturePtrs.data();
}

}  // namespace iplug
