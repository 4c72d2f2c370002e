#include "Mp3Decoder.h"

#include <mpg123.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kelvara {
namespace {

constexpr double kDefaultLimitSeconds = 1800.0;
// The lowest rates take some eight frames a byte; what a header announces beyond this many frames a byte is not
// reserved.
constexpr uint64_t kReservedFramesPerByte = 64;

[[noreturn]] void Fail(const char* text) { throw std::runtime_error(text); }

struct HandleDeleter {
  void operator()(mpg123_handle* h) const
  {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

DecodedAudio DecodeMp3(const std::filesystem::path& path, uint64_t frameLimit, const CancelCheck& cancel)
{
  const ReadOnlyFile file(path);  // only regular files: a pipe named by a state or preset would block the worker
  if (!file.IsOpen()) Fail("Cannot decode MP3");

  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> h(mpg123_new(nullptr, &err));
  if (!h) Fail("Cannot decode MP3");
  // Tags are not read: libmpg123 would allocate an ID3v2 tag by its size field before reading it.
  mpg123_param2(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
  mpg123_format_none(h.get());
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open_fd(h.get(), file.Descriptor()) != MPG123_OK) Fail("Cannot decode MP3");

  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) Fail("Cannot decode MP3");
  if (rate <= 0 || channels <= 0 || channels > 2 || encoding != MPG123_ENC_FLOAT_32) Fail("Invalid audio format");
  // The first format is the file's: a stream that changes it later is refused rather than converted.
  mpg123_format_none(h.get());
  mpg123_format(h.get(), rate, channels, MPG123_ENC_FLOAT_32);

  const uint64_t limit =
      frameLimit != 0 ? frameLimit : uint64_t(std::floor(std::max(double(rate), 1.0) * kDefaultLimitSeconds));
  DecodedAudio audio;
  audio.sampleRate = uint32_t(rate);
  audio.channels = uint32_t(channels);
  const off_t announced = mpg123_length(h.get());
  if (announced > 0) {
    if (uint64_t(announced) > limit) Fail("Audio file is too long");
    ReserveAnnounced(audio, uint64_t(announced), file.Size(), kReservedFramesPerByte);
  }

  std::vector<float> buffer(size_t(8192) * size_t(channels));
  for (;;) {
    cancel.ThrowIfCancelled();
    size_t bytes = 0;
    const int rc = mpg123_read(h.get(), buffer.data(), buffer.size() * sizeof(float), &bytes);
    const size_t frames = bytes / (sizeof(float) * size_t(channels));
    if (audio.left.size() + frames > limit) Fail("Audio file is too long");
    for (size_t i = 0; i < frames; ++i) {
      const float l = buffer[i * size_t(channels)];
      audio.left.push_back(l);
      audio.right.push_back(channels > 1 ? buffer[i * size_t(channels) + 1] : l);
    }
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) {
      long r = 0;
      int c = 0, e = 0;
      if (mpg123_getformat(h.get(), &r, &c, &e) != MPG123_OK || r != rate || c != channels || e != encoding)
        Fail("Cannot decode MP3");
      continue;
    }
    if (rc != MPG123_OK) Fail("Cannot decode MP3");
  }
  audio.left.shrink_to_fit();
  audio.right.shrink_to_fit();
  return audio;
}

}  // namespace kelvara
