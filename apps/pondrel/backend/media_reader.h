#pragma once
// Decodes the first audio track of a file into blocks of interleaved 32-bit float samples, over FFmpeg.
// Every block comes out in the channel count and sample rate of the first decoded block, so a stream whose
// layout or rate changes later is converted and never hands out more samples than the first layout holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pondrel {

struct AudioBlock {
  const float* samples = nullptr;  // interleaved, `frames` × `channels`
  std::size_t frames = 0;
  std::uint32_t channels = 0;
  std::uint32_t sampleRate = 0;
};

class MediaReader {
public:
  enum class Status { Block, End, Error };

  // Opens and probes the file and prepares the decoder; on failure returns null and the German error text.
  static std::unique_ptr<MediaReader> open(const std::string& path, std::string& error);
  ~MediaReader();

  // Block: a decoded block is ready for `blockFormat` and `convert`. End: the stream is over (decoder and
  // converter drained). Error: `error` holds the German error text.
  Status next(std::string& error);

  // Channel count and sample rate of the block that `next` made ready, as decoded.
  std::uint32_t blockChannels() const;
  std::uint32_t blockSampleRate() const;

  // Converts the ready block into the first block's layout (NaN and infinite samples become 0); the samples
  // stay valid until the next call.
  bool convert(AudioBlock& block, std::string& error);

  struct Impl;

private:
  explicit MediaReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pondrel
