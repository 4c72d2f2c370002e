/*
 * Picks the VST3 or the CLAP module code by a path's extension and turns what that code throws
 * into an error text. ListPlugins and LoadPlugin do the work and may throw; the Try functions run
 * them inside GuardText, and their forms without a module file pass an empty one on.
 * FindPluginFiles looks only at names and file types, so it finds candidates without opening a
 * module.
 */
#include "PluginLoader.h"

#include <algorithm>
#include <filesystem>

#include "ClapPlugin.h"
#include "HostError.h"
#include "TextUtil.h"
#include "Vst3Plugin.h"

namespace kvhost {
namespace {

namespace fs = std::filesystem;

enum class Kind { Vst3, Clap };

// The extension alone decides, case ignored; the file's content plays no part here.
Kind KindOf(const std::string& path)
{
  std::error_code ec;
  if (!fs::exists(path, ec)) throw HostError(path + ": no such file");
  fs::path p = fs::path(path).lexically_normal();
  // A trailing slash leaves an empty last component with no extension, so the parent is taken
  // instead.
  if (!p.has_filename()) p = p.parent_path();  // "Name.vst3/"
  const std::string ext = ToLower(p.extension().string());
  if (ext == ".vst3") return Kind::Vst3;
  if (ext == ".clap") return Kind::Clap;
  throw HostError(path + ": not a plug-in (expected a .vst3 bundle or a .clap file)");
}

std::vector<PluginInfo> ListPlugins(const std::string& path, const std::string& moduleFile)
{
  if (KindOf(path) == Kind::Clap) return clap::ClapModule::Open(path, moduleFile)->Plugins();
  const auto module = vst3::Vst3Module::Open(path, moduleFile);
  std::vector<PluginInfo> list;
  for (const auto& c : module->AudioClasses()) list.push_back(c.info);
  return list;
}

std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path, const std::string& id, const std::string& moduleFile)
{
  if (KindOf(path) == Kind::Clap) {
    auto module = clap::ClapModule::Open(path, moduleFile);
    const PluginInfo info = module->FindPlugin(id);
    return std::make_unique<clap::ClapPlugin>(module, info);
  }
  auto module = vst3::Vst3Module::Open(path, moduleFile);
  const auto audioClass = module->FindClass(id);
  return std::make_unique<vst3::Vst3Plugin>(module, audioClass);
}

}  // namespace

Result<std::vector<PluginInfo>> TryListPlugins(const std::string& path) { return TryListPlugins(path, ""); }

Result<std::vector<PluginInfo>> TryListPlugins(const std::string& path, const std::string& moduleFile)
{
  Result<std::vector<PluginInfo>> result;
  result.error = GuardText([&] { result.value = ListPlugins(path, moduleFile); });
  return result;
}

LoadResult TryLoadPlugin(const std::string& path, const std::string& id) { return TryLoadPlugin(path, id, ""); }

LoadResult TryLoadPlugin(const std::string& path, const std::string& id, const std::string& moduleFile)
{
  LoadResult result;
  result.error = GuardText([&] { result.plugin = LoadPlugin(path, id, moduleFile); });
  // The bare text names no file, so the path goes in front; other texts pass through unchanged.
  if (result.error == "unknown failure") result.error = path + ": cannot load: unknown failure";
  return result;
}

std::string ModuleFile(const std::string& path)
{
  fs::path p = fs::path(path).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return ToLower(p.extension().string()) == ".vst3" ? vst3::Vst3BinaryPath(path) : path;
}

std::vector<std::string> FindPluginFiles(const std::string& folder)
{
  std::vector<std::string> found;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return found;
  auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
  // A failed step sets ec and ends the walk, and what was found until then is still returned.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = ToLower(it->path().extension().string());
    // The type tests pass over a plain file named .vst3 and a folder named .clap, though the walk
    // still goes down into the latter.
    if (ext == ".vst3" && it->is_directory(ec)) {
      found.push_back(it->path().string());
      it.disable_recursion_pending();  // a bundle's insides are not more plug-ins
    } else if (ext == ".clap" && it->is_regular_file(ec)) {
      found.push_back(it->path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace kvhost
