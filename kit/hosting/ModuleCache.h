#pragma once
// One loaded module per file for the whole process: a module is entered once however many instances are made from
// it, and left when the last of them lets go. Any thread may open one; the cache is guarded by one mutex.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kvhost {

// The module already open for path, or the one make() returns (a new Module*), kept for later callers.
template <typename Module, typename Make>
std::shared_ptr<Module> OpenShared(const std::string& path, Make&& make)
{
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<Module>> open;
  std::error_code ec;
  const std::string key = std::filesystem::weakly_canonical(path, ec).string();
  std::lock_guard guard(lock);
  if (auto existing = open[key].lock()) return existing;
  std::shared_ptr<Module> module(make());
  open[key] = module;
  return module;
}

}  // namespace kvhost
