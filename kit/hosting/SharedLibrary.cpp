#include "SharedLibrary.h"

#include <dlfcn.h>

#include <filesystem>

#include "HostError.h"

namespace kvhost {

SharedLibrary::SharedLibrary(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw HostError(path + ": no such file");
  if (!std::filesystem::is_regular_file(path, ec)) throw HostError(path + ": not a plug-in file");
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    const char* error = dlerror();
    std::string reason = error ? error : "unknown reason";
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);  // the loader repeats the path
    throw HostError(path + ": cannot load: " + reason);
  }
}

SharedLibrary::~SharedLibrary() { dlclose(mHandle); }

void* SharedLibrary::Symbol(const char* name) const { return dlsym(mHandle, name); }

}  // namespace kvhost
