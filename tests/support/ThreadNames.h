#pragma once
// The names the threads of this process carry now, as top -H shows them.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace kelvara::test {

inline std::vector<std::string> ThreadNamesOfThisProcess()
{
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);  // a thread that ended meanwhile has no file left
  }
  return names;
}

}  // namespace kelvara::test
