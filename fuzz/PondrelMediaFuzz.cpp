// The start of a media file as Pondrel's reader opens it: probing, the stream and decoder set-up, and the first
// decoded blocks with their conversion into the first block's layout. The bytes go to a file of this process,
// since the reader opens paths.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media_reader.h"
#include "FuzzCheck.h"

namespace {

constexpr int kMaxBlocks = 8;

const std::string& FilePath()
{
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/kv-fuzz-media-XXXXXX";
    const int fd = mkstemp(p.data());
    Check(fd >= 0);
    close(fd);
    std::atexit([] { unlink(FilePath().c_str()); });
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FILE* file = std::fopen(FilePath().c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  std::string error;
  auto reader = pondrel::MediaReader::open(FilePath(), error);
  if (!reader) {
    Check(!error.empty());
    return 0;
  }
  for (int i = 0; i < kMaxBlocks; ++i) {
    const auto status = reader->next(error);
    if (status != pondrel::MediaReader::Status::Block) break;
    pondrel::AudioBlock block;
    if (!reader->convert(block, error)) break;
    Check(block.channels > 0 && block.sampleRate > 0);
    for (size_t k = 0; k < block.frames * block.channels; ++k) Check(std::isfinite(block.samples[k]));
  }
  return 0;
}
