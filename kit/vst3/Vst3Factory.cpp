/*
 * Tells the host which classes the module offers and makes objects of them. A plug-in built once
 * as a probe supplies the names, codes and version; the class id is worked out from its two codes,
 * and the listing calls and createInstance both read that cached record. Index 0 is the effect,
 * and the product's further classes follow from index 1. If the probe cannot be made, the module
 * lists nothing and creates nothing, further classes included.
 */
#include "kit/vst3/Vst3Factory.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "kit/core/Plugin.h"
#include "kit/vst3/Vst3Effect.h"
#include "kit/vst3/Vst3Extras.h"
#include "kit/vst3/Vst3Strings.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace iplug::vst3 {

using namespace Steinberg;

// Bytes 0-3 hold mfrID and 4-7 uniqueID, highest byte first, so 0x41424344 becomes 41 42 43 44;
// bytes 8-15 hold a hash. Hosts find a plug-in in saved projects by this id, so changing the byte
// order, the seed or the mixed text makes existing projects lose it.
void MakeClassId(uint32_t mfrID, uint32_t uniqueID, TUID out)
{
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = uint8_t(mfrID >> (24 - 8 * i));
    bytes[4 + i] = uint8_t(uniqueID >> (24 - 8 * i));
  }
  // FNV-1a over both codes and the format's name keeps ids of other formats or kits from colliding.
  uint64_t hash = 0xcbf29ce484222325ull;
  // FNV-1a xors before it multiplies; the unsigned product wraps at 64 bits, as the hash expects.
  const auto mix = [&hash](uint8_t b) { hash = (hash ^ b) * 0x100000001b3ull; };
  for (int i = 0; i < 8; ++i) mix(bytes[i]);
  for (char c : std::string_view("kelvara-kit-vst3")) mix(uint8_t(c));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = uint8_t(hash >> (56 - 8 * i));
  for (int i = 0; i < 16; ++i) out[i] = char(bytes[i]);
}

ModuleExtras& Extras()
{
  // Built on first use, so a product's static object can fill it at load whatever order the
  // sources are initialised in.
  static ModuleExtras extras;
  return extras;
}

Vst3Factory& Vst3Factory::Instance()
{
  static Vst3Factory factory;
  return factory;
}

const Vst3Factory::ClassRecord& Vst3Factory::Record()
{
  // The initialiser runs once even if several threads arrive together, and its outcome stays: a
  // failed probe is not tried again. The probe itself is destroyed before the record is returned.
  static const ClassRecord record = [] {
    ClassRecord r;
    try {
      std::unique_ptr<Plugin> probe(MakePlug(InstanceInfo{}));
      if (probe) {
        r.config = probe->GetConfig();
        MakeClassId(r.config.mfrID, r.config.uniqueID, r.cid);
        r.valid = true;
      }
    } catch (...) {
      r.valid = false;  // a product that cannot be made offers no class
    }
    return r;
  }();
  return record;
}

tresult PLUGIN_API Vst3Factory::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  // These interfaces form one inheritance chain, so a single pointer serves all four ids. No
  // reference is added, as the factory is a static object whose life does not hang on a count.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API Vst3Factory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info) return kInvalidArgument;
  *info = PFactoryInfo{};
  CopyToField(Record().config.mfrName, info->vendor, PFactoryInfo::kNameSize);
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

// Two further classes give 3; a failed probe gives 0 however many the product registered.
int32 PLUGIN_API Vst3Factory::countClasses() { return Record().valid ? 1 + int32(Extras().classes.size()) : 0; }

namespace {

// The field's length is deduced from the array itself, for narrow and UTF-16 fields alike.
template <typename Char, size_t N>
void Put(std::string_view text, Char (&field)[N])
{
  CopyToField(text, field, int(N));
}

// The fields every kind of class info shares.
template <typename Info>
void FillClassInfo(const Config& config, const TUID cid, Info& info)
{
  info = Info{};
  std::copy_n(cid, 16, info.cid);
  info.cardinality = PClassInfo::kManyInstances;
  Put(kVstAudioEffectClass, info.category);
  Put(config.pluginName, info.name);
}

// ...and those the second and the Unicode kind add.
template <typename Info>
void FillClassInfo2(const Config& config, const TUID cid, Info& info)
{
  // Must come first: it resets the whole record and would wipe fields set before it.
  FillClassInfo(config, cid, info);
  // Never distributable: component and controller are one object. Other flags are the product's.
  info.classFlags = Extras().effectClassFlags & ~uint32(Vst::kDistributable);
  Put(config.vst3Category, info.subCategories);
  Put(config.mfrName, info.vendor);
  Put(VersionText(config.vendorVersion), info.version);
  Put(kVstVersionString, info.sdkVersion);
}

// A product's further class at `index` (1 and up), described like the effect but with its own names and flags.
const ExtraClass* ExtraAt(int32 index)
{
  const std::vector<ExtraClass>& classes = Extras().classes;
  // With two further classes, 1 and 2 give entries 0 and 1, while 0, 3 and negative values give
  // nullptr. The lower bound is tested first because a negative index would turn huge as size_t.
  return index >= 1 && size_t(index) <= classes.size() ? &classes[size_t(index - 1)] : nullptr;
}

template <typename Info>
void FillExtraInfo(const ExtraClass& extra, Info& info)
{
  info = Info{};
  std::copy_n(extra.cid, 16, info.cid);
  info.cardinality = PClassInfo::kManyInstances;
  Put(extra.category, info.category);
  Put(extra.name, info.name);
}

template <typename Info>
void FillExtraInfo2(const Config& config, const ExtraClass& extra, Info& info)
{
  FillExtraInfo(extra, info);
  info.classFlags = extra.classFlags;
  Put(extra.subCategories, info.subCategories);
  Put(config.mfrName, info.vendor);
  Put(VersionText(config.vendorVersion), info.version);
  Put(kVstVersionString, info.sdkVersion);
}

}  // namespace

tresult PLUGIN_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassRecord& r = Record();
  if (!info || !r.valid) return kInvalidArgument;
  if (const ExtraClass* extra = ExtraAt(index)) {
    FillExtraInfo(*extra, *info);
    return kResultOk;
  }
  // Not a further class, so anything but the effect's own index is out of range.
  if (index != 0) return kInvalidArgument;
  FillClassInfo(r.config, r.cid, *info);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassRecord& r = Record();
  if (!info || !r.valid) return kInvalidArgument;
  if (const ExtraClass* extra = ExtraAt(index)) {
    FillExtraInfo2(r.config, *extra, *info);
    return kResultOk;
  }
  if (index != 0) return kInvalidArgument;
  FillClassInfo2(r.config, r.cid, *info);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassRecord& r = Record();
  if (!info || !r.valid) return kInvalidArgument;
  if (const ExtraClass* extra = ExtraAt(index)) {
    FillExtraInfo2(r.config, *extra, *info);
    return kResultOk;
  }
  if (index != 0) return kInvalidArgument;
  FillClassInfo2(r.config, r.cid, *info);
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!cid || !iid || !obj) return kInvalidArgument;
  *obj = nullptr;
  try {
    const ClassRecord& r = Record();
    if (!r.valid) return kNoInterface;
    for (const ExtraClass& extra : Extras().classes) {
      if (!FUnknownPrivate::iidEqual(cid, extra.cid)) continue;
      FUnknown* object = extra.create ? extra.create() : nullptr;
      // A missing create function and one that returns nullptr are reported alike.
      if (!object) return kOutOfMemory;
      const tresult result = object->queryInterface(iid, obj);
      // Drops the creator's reference: on success the caller's remains, on failure the object
      // goes.
      object->release();
      return result;
    }
    if (!FUnknownPrivate::iidEqual(cid, r.cid)) return kNoInterface;
    // One instance at a time, whichever threads a host creates them on: products set up process-wide parts then.
    static std::mutex creation;
    std::unique_lock lock(creation);
    std::unique_ptr<Plugin> plug(MakePlug(InstanceInfo{}));
    if (!plug) return kOutOfMemory;
    auto* effect = new Vst3Effect(std::move(plug));
    // Only construction needs the lock; an exception before this point releases it through the
    // destructor.
    lock.unlock();
    const tresult result = effect->queryInterface(iid, obj);
    effect->release();  // the interface just handed out holds the only reference now
    return result;
  } catch (...) {
    // Exceptions must not cross into the host, which may be built with another compiler or
    // runtime.
    return kInternalError;
  }
}

// Accepted but not kept: each effect gets its host context through initialize().
tresult PLUGIN_API Vst3Factory::setHostContext(FUnknown*) { return kResultOk; }

}  // namespace iplug::vst3
