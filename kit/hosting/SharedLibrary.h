#pragma once
// A loaded shared object. Opening throws HostError with the loader's reason.
#include <string>

namespace kvhost {

class SharedLibrary {
public:
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* Symbol(const char* name) const;  // nullptr when missing
  void* Handle() const { return mHandle; }

private:
  void* mHandle = nullptr;
};

}  // namespace kvhost
