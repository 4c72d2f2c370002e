/*
 * Turns a VST3 bundle path into a loaded module with its factory and a list of its audio classes.
 * Open works out the binary and goes through OpenShared, whose callback runs the constructor; that
 * loads the library, calls the optional ModuleEntry, fetches the factory, gives it a host context
 * and reads the classes once. FindClass then answers from that list. Failures to open a module or
 * find a class are thrown as HostError, with the bundle path in front.
 */
#include "Vst3Module.h"

#include <cstring>
#include <filesystem>

#include "HostError.h"
#include "ModuleCache.h"
#include "TextUtil.h"
#include "Vst3HostContext.h"

namespace kvhost::vst3 {

namespace fs = std::filesystem;

// A path that is not a directory is taken as the binary itself. For a bundle, "/x/Foo.vst3" gives
// "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string Vst3BinaryPath(const std::string& path)
{
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return path;
  const fs::path bundle = fs::path(path).lexically_normal();
  // With a trailing slash the path has no file name, so the name comes from the parent:
  // "/x/Foo.vst3/" still gives "Foo".
  const std::string stem = (bundle.has_filename() ? bundle : bundle.parent_path()).stem().string();
  return (fs::path(path) / "Contents" / "x86_64-linux" / (stem + ".so")).string();
}

// Writes the 16 bytes in memory order, high digit first: 0x0A becomes "0A", and the result is
// always 32 characters.
std::string CidToString(const Steinberg::TUID cid)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // char may be signed; without the cast a byte of 0x80 or more would give a negative index.
    const auto b = static_cast<uint8_t>(cid[i]);
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::shared_ptr<Vst3Module> Vst3Module::Open(const std::string& path, const std::string& moduleFile)
{
  // A given module file is used as it stands; otherwise the path is derived from the bundle and
  // resolved.
  const std::string binary = moduleFile.empty() ? ResolvedFile(Vst3BinaryPath(path)) : moduleFile;
  return OpenShared<Vst3Module>(binary, [&] { return new Vst3Module(path, binary); });
}

Vst3Module::Vst3Module(const std::string& bundlePath, const std::string& binary) : mBundlePath(bundlePath)
{
  std::error_code ec;
  if (!fs::exists(bundlePath, ec)) throw HostError(bundlePath + ": no such file");
  if (!fs::exists(binary, ec))
    throw HostError(bundlePath + ": not a VST3 bundle (no " + Vst3BinaryPath(bundlePath) + ")");
  mLibrary = std::make_unique<SharedLibrary>(binary);

  using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*)();
  using ModuleEntry = bool (*)(void*);
  const auto getFactory = reinterpret_cast<GetFactory>(mLibrary->Symbol("GetPluginFactory"));
  if (!getFactory) throw HostError(bundlePath + ": not a VST3 plug-in (no GetPluginFactory)");
  // A module without ModuleEntry is accepted. When present it has to succeed before the factory is
  // requested, and mEntered records that the destructor owes the matching ModuleExit.
  if (const auto entry = reinterpret_cast<ModuleEntry>(mLibrary->Symbol("ModuleEntry"))) {
    if (!entry(mLibrary->Handle())) throw HostError(bundlePath + ": ModuleEntry failed");
    mEntered = true;
  }
  mFactory = Steinberg::owned(getFactory());
  if (!mFactory) throw HostError(bundlePath + ": GetPluginFactory returned nothing");
  // The null side means this context offers no run loop; the factory belongs to no single
  // instance.
  mFactoryContext = MakeCom<HostApplication>(nullptr);
  // Only factories with the third interface take a context. The cast picks one of
  // HostApplication's two FUnknown bases, which would otherwise be ambiguous.
  if (auto factory3 = Query<Steinberg::IPluginFactory3>(mFactory.get(), Steinberg::IPluginFactory3_iid))
    factory3->setHostContext(static_cast<Steinberg::Vst::IHostApplication*>(mFactoryContext.get()));
  ReadClasses();
}

Vst3Module::~Vst3Module()
{
  // The factory's code lives in the library, so it is released before ModuleExit shuts the module
  // down.
  mFactory = nullptr;
  if (mEntered) {
    using ModuleExit = bool (*)();
    if (const auto exit = reinterpret_cast<ModuleExit>(mLibrary->Symbol("ModuleExit"))) exit();
  }
}

void Vst3Module::ReadClasses()
{
  Steinberg::PFactoryInfo factoryInfo{};
  mFactory->getFactoryInfo(&factoryInfo);
  auto factory2 = Query<Steinberg::IPluginFactory2>(mFactory.get(), Steinberg::IPluginFactory2_iid);
  const int count = mFactory->countClasses();
  for (int i = 0; i < count; ++i) {
    Steinberg::PClassInfo classInfo{};
    // Unreadable classes and those of other categories, such as controllers, are skipped, so a
    // position in mClasses may differ from the factory index.
    if (mFactory->getClassInfo(i, &classInfo) != Steinberg::kResultOk) continue;
    if (std::strncmp(classInfo.category, kVstAudioEffectClass, sizeof(classInfo.category)) != 0) continue;
    AudioClass entry{};
    std::memcpy(entry.cid, classInfo.cid, sizeof(entry.cid));
    entry.info.format = PluginFormat::Vst3;
    entry.info.path = mBundlePath;
    entry.info.id = CidToString(classInfo.cid);
    entry.info.name = std::string(classInfo.name, strnlen(classInfo.name, sizeof(classInfo.name)));
    // The factory's vendor is the default; a non-empty vendor of the class replaces it below.
    // Without the second interface, version and categories stay unset.
    entry.info.vendor = std::string(factoryInfo.vendor, strnlen(factoryInfo.vendor, sizeof(factoryInfo.vendor)));
    Steinberg::PClassInfo2 info2{};
    if (factory2 && factory2->getClassInfo2(i, &info2) == Steinberg::kResultOk) {
      const std::string vendor(info2.vendor, strnlen(info2.vendor, sizeof(info2.vendor)));
      if (!vendor.empty()) entry.info.vendor = vendor;
      entry.info.version = std::string(info2.version, strnlen(info2.version, sizeof(info2.version)));
      entry.info.categories =
          std::string(info2.subCategories, strnlen(info2.subCategories, sizeof(info2.subCategories)));
    }
    mClasses.push_back(entry);
  }
}

// An empty id picks the first audio class. Otherwise ids match regardless of case, and an unknown
// one throws, so the returned reference is valid for as long as the module lives.
const Vst3Module::AudioClass& Vst3Module::FindClass(const std::string& id) const
{
  if (mClasses.empty()) throw HostError(mBundlePath + ": the VST3 module holds no audio plug-in");
  if (id.empty()) return mClasses.front();
  for (const AudioClass& c : mClasses)
    if (ToLower(c.info.id) == ToLower(id)) return c;
  throw HostError(mBundlePath + ": no plug-in with id " + id);
}

}  // namespace kvhost::vst3
