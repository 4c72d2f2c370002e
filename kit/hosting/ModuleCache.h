#pragma once
// One loaded module per file for the whole process: a module is entered once however many instances are made from
// it, and left when the last of them lets go. Any thread may open one; the cache is guarded by one mutex.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kvhost {

// The file with its links resolved, or the path as it stands when that fails.
inline std::string ResolvedFile(const std::string& path)
{
  std::error_code ec;
  std::string file = std::filesystem::weakly_canonical(path, ec).string();
  return ec || file.empty() ? path : file;
}

// The module already open for file, a resolved file, or the one make() returns (a new Module* that maps exactly that
// file), kept for later callers. Resolved once, so a link changed meanwhile cannot put another object under the key.
template <typename Module, typename Make>
std::shared_ptr<Module> OpenShared(const std::string& file, Make&& make)
{
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<Module>> open;
  std::lock_guard guard(lock);
  if (auto existing = open[file].lock()) return existing;
  std::shared_ptr<Module> module(make());
  open[file] = module;
  return module;
}

}  // namespace kvhost
