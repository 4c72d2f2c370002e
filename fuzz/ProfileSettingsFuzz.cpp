// settings.ini of the standalone programs (and any file of the profile rules) as a user or a damaged disk may leave
// it. Whatever parses must write back to text that parses the same, and a value set is read back as set.
#include <cstdint>
#include <string>

#include "platform/ProfileFile.h"
#include "FuzzCheck.h"

namespace {

const char* const kKeys[][2] = {{"audio", "driver"}, {"audio", "indev"}, {"audio", "outdev"}, {"audio", "in1"},
                                {"audio", "in2"},    {"audio", "out1"},  {"audio", "out2"},   {"audio", "buffer"},
                                {"audio", "sr"},     {"midi", "indev"},  {"midi", "outdev"},  {"midi", "inchan"},
                                {"midi", "outchan"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  kv::platform::ProfileFile file;
  file.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const std::string text = file.Text();
  kv::platform::ProfileFile again;
  again.Parse(text);
  Check(again.Text() == text);
  for (const auto& key : kKeys) {
    Check(file.Get(key[0], key[1]) == again.Get(key[0], key[1]));
    (void)file.GetInt(key[0], key[1], 0);
  }
  // The program writes back every key it read; each then reads back as written.
  for (const auto& key : kKeys) {
    const std::string value = file.GetString(key[0], key[1], "fallback");
    std::string expected = value;
    for (char& c : expected)
      if (c == '\n' || c == '\r') c = ' ';
    file.Set(key[0], key[1], value);
    kv::platform::ProfileFile written;
    written.Parse(file.Text());
    const auto back = written.Get(key[0], key[1]);
    Check(back.has_value());
    Check(*back == expected);
  }
  return 0;
}
