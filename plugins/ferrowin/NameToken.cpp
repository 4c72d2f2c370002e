#include "NameToken.h"

namespace ferrowin {

uint64_t NameToken(std::string_view name)
{
  if (name.empty()) return 0;
  uint64_t h = 0x14650FB0739D0383ull;
  for (char c : name) h = (h ^ uint8_t(c)) * 0x100000001B3ull;
  return h == 0 ? 1 : h;
}

}  // namespace ferrowin
