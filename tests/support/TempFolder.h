#pragma once
// A folder of its own below the system's temporary folder for one test, removed with its contents at the end.
// mkdtemp, because tests run as parallel processes and a name merely free at the moment can be taken twice.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kelvara::test {

class TempFolder {
public:
  explicit TempFolder(const std::string& prefix = "kv-test")
  {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    mPath = pattern;
  }
  ~TempFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return mPath; }

private:
  std::string mPath;
};

// A private folder for the whole process (fuzz targets, benchmarks), removed when the process ends: no other user's
// file or link can stand at a name written there.
inline const std::filesystem::path& ProcessTempFolder()
{
  static const TempFolder folder("kv-scratch");
  static const std::filesystem::path path = folder.Path();
  return path;
}

}  // namespace kelvara::test
