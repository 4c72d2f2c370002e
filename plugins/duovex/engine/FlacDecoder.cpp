#include "FlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace kelvara {
namespace {

constexpr double kDefaultLimitSeconds = 1800.0;
// Music takes one to three bytes a frame; what a header announces beyond this many frames a byte is not reserved.
constexpr uint64_t kReservedFramesPerByte = 16;

// libFLAC allocates a seek table by its length field before it reads it: every metadata block must fit in the file.
// The stream marker comes first, or right after an ID3v2 tag (which libFLAC skips).
bool MetadataFitsTheFile(const ReadOnlyFile& file)
{
  int64_t at = 0;
  uint8_t head[10];
  if (file.ReadAt(0, head, sizeof head) && std::memcmp(head, "ID3", 3) == 0)
    at = 10 + (int64_t(head[6] & 0x7F) << 21 | int64_t(head[7] & 0x7F) << 14 | int64_t(head[8] & 0x7F) << 7 |
               int64_t(head[9] & 0x7F)) + ((head[5] & 0x10) ? 10 : 0);
  uint8_t marker[4];
  if (!file.ReadAt(at, marker, sizeof marker) || std::memcmp(marker, "fLaC", 4) != 0) return false;
  at += 4;
  for (int64_t blocks = 0; blocks < kMaxChunks; ++blocks) {
    uint8_t block[4];
    if (!file.ReadAt(at, block, sizeof block)) return false;
    at += 4 + (int64_t(block[1]) << 16 | int64_t(block[2]) << 8 | int64_t(block[3]));
    if (at > file.Size()) return false;
    if (block[0] & 0x80) return true;  // the last one
  }
  return false;
}

struct Decoding {
  DecodedAudio audio;
  int64_t fileBytes = 0;
  uint64_t frameLimit = 0;
  const CancelCheck* cancel = nullptr;
  bool tooLong = false;
  bool failed = false;

  uint64_t Limit(uint32_t rate) const
  {
    return frameLimit != 0 ? frameLimit : uint64_t(std::floor(std::max(double(rate), 1.0) * kDefaultLimitSeconds));
  }
};

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client)
{
  auto& d = *static_cast<Decoding*>(client);
  if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  d.audio.sampleRate = m->data.stream_info.sample_rate;
  d.audio.channels = m->data.stream_info.channels;
  const uint64_t total = m->data.stream_info.total_samples;
  // The header's length is checked before anything is decoded; an unknown length (0) is checked as frames arrive.
  if (total > d.Limit(d.audio.sampleRate))
    d.tooLong = true;
  else
    ReserveAnnounced(d.audio, total, d.fileBytes, kReservedFramesPerByte);
}

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client)
{
  auto& d = *static_cast<Decoding*>(client);
  const unsigned channels = frame->header.channels;
  const unsigned bits = frame->header.bits_per_sample;
  // Nothing may be thrown through the decoder's C frames: it is told to stop, and the caller throws.
  if (d.cancel->Cancelled()) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  if (d.tooLong || channels == 0 || bits == 0 || bits > 32) {
    d.failed = !d.tooLong;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const size_t blocksize = frame->header.blocksize;
  if (d.audio.left.size() + blocksize > d.Limit(frame->header.sample_rate)) {
    d.tooLong = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const double scale = std::ldexp(1.0, -int(bits - 1));
  for (size_t i = 0; i < blocksize; ++i) {
    const float l = float(buffer[0][i] * scale);
    d.audio.left.push_back(l);
    d.audio.right.push_back(channels > 1 ? float(buffer[1][i] * scale) : l);
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
  static_cast<Decoding*>(client)->failed = true;
}

struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
};

}  // namespace

DecodedAudio DecodeFlac(const std::filesystem::path& path, uint64_t frameLimit, const CancelCheck& cancel)
{
  ReadOnlyFile file(path);  // only regular files: a pipe named by a state or preset would block the worker
  if (!file.IsOpen() || !MetadataFitsTheFile(file)) throw std::runtime_error("Cannot decode FLAC");
  const int64_t fileBytes = file.Size();
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) throw std::runtime_error("Cannot decode FLAC");
  FILE* stream = ::fdopen(file.Descriptor(), "rb");
  if (!stream) throw std::runtime_error("Cannot decode FLAC");
  file.Release();  // the stream owns it now, and from here on the decoder owns the stream
  Decoding d;
  d.fileBytes = fileBytes;
  d.frameLimit = frameLimit;
  d.cancel = &cancel;
  if (FLAC__stream_decoder_init_FILE(decoder.get(), stream, OnWrite, OnMetadata, OnError, &d) !=
      FLAC__STREAM_DECODER_INIT_STATUS_OK)
    throw std::runtime_error("Cannot decode FLAC");
  const bool ok = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
  FLAC__stream_decoder_finish(decoder.get());
  cancel.ThrowIfCancelled();
  if (d.tooLong) throw std::runtime_error("Audio file is too long");
  if (!ok || d.failed) throw std::runtime_error("Cannot decode FLAC");
  if (d.audio.channels == 0 || d.audio.sampleRate == 0) throw std::runtime_error("Invalid audio format");
  d.audio.left.shrink_to_fit();
  d.audio.right.shrink_to_fit();
  return std::move(d.audio);
}

}  // namespace kelvara
