#pragma once
// Whether a space-separated extension list (EGL's, GLX's) names the extension as a whole word.
#include <cstring>

namespace iplug::window {

inline bool HasExtension(const char* list, const char* name)
{
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

}  // namespace iplug::window
