#include "RandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

namespace kv::platform {

uint32_t RandomU32()
{
  uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
    if (n > 0) {
      got += size_t(n);
    } else if (n < 0 && errno != EINTR) {
      // No kernel source at all: the clock's low bits still keep two values of one moment apart.
      return uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^ value;
    }
  }
  return value;
}

}  // namespace kv::platform
