/*
 * Opens one audio file with FFmpeg and hands out its sound as interleaved float blocks of one
 * fixed layout and rate. open() gives a reader only once the file, its container and its codec
 * have proved usable. next() then steps through phases: packets are read and decoded, the decoder
 * is drained, and last the converter. convert() produces the samples of the block that next() has
 * just announced, so it belongs after a next() that returned Block. They share one Impl, whose
 * sample buffer is reused from block to block.
 */
#include "media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "allocation_limit.h"
#include "platform/RegularFile.h"

namespace pondrel {

namespace {

constexpr int kReadBufferSize = 64 * 1024;

// Only the containers the widget names; anything else reads as an unsupported format.
constexpr const char* kDemuxers = "wav,aiff,caf,mov,matroska,ogg,flac,mp3,aac";

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The range test relies on FFmpeg numbering its ADPCM codecs after the PCM ones. An id accepted
// here may still lack a decoder in the installed library, which open() checks separately.
bool isSupportedCodec(AVCodecID id) {
  if (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT) return true;  // every PCM kind
  switch (id) {
    case AV_CODEC_ID_ADPCM_MS:
    case AV_CODEC_ID_ADPCM_IMA_WAV:
    case AV_CODEC_ID_ADPCM_IMA_QT:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_VORBIS:
      return true;
    default:
      return false;
  }
}

// The file is read through our own descriptor, so the path is never parsed as a protocol URL.
int readFile(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (got > 0) return static_cast<int>(got);
    // FFmpeg expects the end of the file as this code; a read callback must not return 0 for it.
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

std::int64_t seekFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // A question for the file's length, which must leave the read position where it is.
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag of FFmpeg's that lseek does not know, so it is masked out of `whence`.
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

// `layout` must arrive empty, and the caller has to uninit it afterwards. A frame whose layout is
// unspecified or invalid gets FFmpeg's default for its channel count, so two channels become
// stereo.
void layoutOf(const AVFrame& frame, AVChannelLayout& layout) {
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0) {
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&layout, &frame.ch_layout);
  }
}

}  // namespace

// Owns the descriptor and the FFmpeg objects. open() fills it step by step and may drop it half
// built, so the members start as null or -1 and the destructor copes with each stage.
struct MediaReader::Impl {
  // The phase only moves forward, and Done makes each further next() return End.
  enum class Phase { Reading, DrainingDecoder, DrainingConverter, Done };

  std::uint64_t fileSize = 0;  // what the container's allocations are bounded by
  int fd = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* converter = nullptr;
  int streamIndex = -1;
  Phase phase = Phase::Reading;
  bool drainReady = false;  // the ready block is the converter's remainder, not a frame

  bool haveOutput = false;
  AVChannelLayout outLayout{};
  int outRate = 0;
  // What the present converter was built for; ensureConverter() compares each frame with it.
  AVChannelLayout inLayout{};
  int inRate = 0;
  int inFormat = -1;
  // Holds the samples that an AudioBlock points to, so a block is valid only until the next
  // conversion.
  std::vector<float> buffer;

  ~Impl() {
    swr_free(&converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    // The format context goes before `io`, which it still uses. With custom I/O, FFmpeg leaves
    // freeing `io` to us, and the descriptor is closed last because the callbacks of `io` work on
    // it.
    avformat_close_input(&format);
    if (io != nullptr) {
      // Freed through the context and not through the pointer open() allocated, because FFmpeg may
      // have replaced the buffer in the meantime.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
    if (fd >= 0) ::close(fd);
  }

  // Reuses the converter while the frame's layout, rate and sample format stay the same, and
  // otherwise builds a new one towards the unchanged output. Needs fixOutputLayout() to have run.
  bool ensureConverter(const AVChannelLayout& layout, std::string& error) {
    if (converter != nullptr && inRate == frame->sample_rate && inFormat == frame->format &&
        av_channel_layout_compare(&inLayout, &layout) == 0) {
      return true;
    }
    swr_free(&converter);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_copy(&inLayout, &layout);
    inRate = frame->sample_rate;
    inFormat = frame->format;
    int code = swr_alloc_set_opts2(&converter, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                   static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    if (code >= 0) code = swr_init(converter);
    if (code < 0) {
      // Leaves the pointer null, so that a later call cannot take a converter whose setup failed
      // for a usable one.
      swr_free(&converter);
      error = "Dekodierfehler: " + avError(code);
      return false;
    }
    return true;
  }

  // The first decoded block decides the layout and rate of every block handed out.
  void fixOutputLayout() {
    // Frames without channels or a rate do not count as the first block; the next usable frame
    // decides instead.
    if (haveOutput || frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0) return;
    layoutOf(*frame, outLayout);
    outRate = frame->sample_rate;
    haveOutput = true;
  }

  // A NaN or infinite sample (float files can hold them) would poison the meter's filters for the rest of the
  // file, so it counts as silence.
  AudioBlock outputBlock(int frames) {
    const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(outLayout.nb_channels);
    // Tested on the bits (all exponent bits set), which the compiler turns into vector code.
    for (std::size_t i = 0; i < count; ++i) {
      const auto bits = std::bit_cast<std::uint32_t>(buffer[i]);
      buffer[i] = std::bit_cast<float>((bits & 0x7f800000u) == 0x7f800000u ? 0u : bits);
    }
    return {buffer.data(), static_cast<std::size_t>(frames), static_cast<std::uint32_t>(outLayout.nb_channels),
            static_cast<std::uint32_t>(outRate)};
  }

  // Grows the conversion buffer only when a block needs more room than it has.
  float* reserve(int frames) {
    const auto needed = static_cast<std::size_t>(frames) * static_cast<std::size_t>(outLayout.nb_channels);
    // The size counts floats, not frames: 1024 stereo frames need 2048. Growing may move the
    // storage and discards the old samples, which the conversion overwrites anyway.
    if (buffer.size() < needed) buffer.assign(needed, 0.0f);
    return buffer.data();
  }
};

MediaReader::MediaReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MediaReader::~MediaReader() = default;

std::unique_ptr<MediaReader> MediaReader::open(const std::string& path, std::string& error) {
  // Problems surface as the error texts; the library's own log would only clutter the terminal.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto impl = std::make_unique<Impl>();
  // Opened without blocking: a FIFO or a device named like an audio file would otherwise wait for a writer
  // forever. Only regular files are read.
  kv::platform::ReadOutcome outcome;
  std::uint64_t size = 0;
  impl->fd = kv::platform::OpenRegularFile(path, outcome, size);
  if (impl->fd < 0) {
    // For other outcomes the folder check is not run, so no further file system call can change
    // errno before its text is taken.
    const bool folder = outcome == kv::platform::ReadOutcome::NotRegular && std::filesystem::is_directory(path);
    error = std::string("Datei kann nicht geöffnet werden: ") +
            (outcome != kv::platform::ReadOutcome::NotRegular ? std::strerror(errno)
             : folder                                          ? std::strerror(EISDIR)
                                                               : "keine gewöhnliche Datei");
    return nullptr;
  }
  impl->fileSize = size;
  // Held until open() returns, so it covers probing and the search for stream details as well.
  // next() opens a section of its own for each packet.
  const AllocationLimit bound(size);

  auto* readBuffer = static_cast<unsigned char*>(av_malloc(kReadBufferSize));
  // The callbacks receive the address of `fd`, which stays valid because Impl lives on the heap
  // and only the pointer to it moves into the reader.
  impl->io = readBuffer ? avio_alloc_context(readBuffer, kReadBufferSize, 0, &impl->fd, readFile, nullptr, seekFile)
                        : nullptr;
  impl->format = avformat_alloc_context();
  impl->packet = av_packet_alloc();
  impl->frame = av_frame_alloc();
  // Without a context nothing else owns the read buffer. av_free accepts null, the case where the
  // buffer itself could not be allocated.
  if (impl->io == nullptr) av_free(readBuffer);
  if (impl->io == nullptr || impl->format == nullptr || impl->packet == nullptr || impl->frame == nullptr) {
    error = "Dekodierfehler: " + avError(AVERROR(ENOMEM));
    return nullptr;
  }
  impl->format->pb = impl->io;
  impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;

  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  // The name is only a hint for probing (its extension); the content decides.
  const int opened = avformat_open_input(&impl->format, path.c_str(), nullptr, &options);
  // The options are freed whether or not opening worked. A failed open has also freed the format
  // context and set it to null, so the test below has to look at `opened` before it touches
  // probe_score.
  av_dict_free(&options);
  // A guess from the extension alone (an empty file named .flac) is no recognised format.
  if (opened < 0 || impl->format->probe_score < AVPROBE_SCORE_RETRY ||
      avformat_find_stream_info(impl->format, nullptr) < 0) {
    error = "Format wird nicht unterstützt";
    return nullptr;
  }

  const AVCodecParameters* parameters = nullptr;
  // The first audio stream with a known codec id is taken. Embedded cover art, which FFmpeg lists
  // as a video stream, is passed over, and later audio streams are not measured.
  for (unsigned i = 0; i < impl->format->nb_streams; ++i) {
    const AVCodecParameters* candidate = impl->format->streams[i]->codecpar;
    if (candidate->codec_type == AVMEDIA_TYPE_AUDIO && candidate->codec_id != AV_CODEC_ID_NONE) {
      impl->streamIndex = static_cast<int>(i);
      parameters = candidate;
      break;
    }
  }
  if (parameters == nullptr) {
    error = "Keine Audiospur gefunden";
    return nullptr;
  }

  const AVCodec* codec = isSupportedCodec(parameters->codec_id) ? avcodec_find_decoder(parameters->codec_id)
                                                                  : nullptr;
  impl->decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (impl->decoder == nullptr || avcodec_parameters_to_context(impl->decoder, parameters) < 0 ||
      avcodec_open2(impl->decoder, codec, nullptr) < 0) {
    error = "Codec wird nicht unterstützt";
    return nullptr;
  }
  // Tells the decoder the unit of the packets' timestamps, which the copied parameters do not
  // carry.
  impl->decoder->pkt_timebase = impl->format->streams[impl->streamIndex]->time_base;
  return std::unique_ptr<MediaReader>(new MediaReader(std::move(impl)));
}

// Asks the decoder first and reads a packet only when it wants more input, because one packet can
// yield several frames. The frame stays in Impl for convert() until the next call.
MediaReader::Status MediaReader::next(std::string& error) {
  Impl& s = *impl_;
  s.drainReady = false;
  while (s.phase != Impl::Phase::Done) {
    if (s.phase == Impl::Phase::DrainingConverter) {
      // Set before the test, so the remainder is announced at most once.
      s.phase = Impl::Phase::Done;
      // The converter is null if no frame was ever converted. A delay above zero means it still
      // holds samples, as it can when a later frame's rate differed from the first.
      if (s.converter != nullptr && swr_get_delay(s.converter, s.outRate) > 0) {
        s.drainReady = true;
        return Status::Block;
      }
      break;
    }

    const int received = avcodec_receive_frame(s.decoder, s.frame);
    if (received == 0) {
      s.fixOutputLayout();
      return Status::Block;
    }
    if (received == AVERROR_INVALIDDATA) continue;  // malformed data: skip it
    // After the end was signalled there is no packet left to send, so a request for more input
    // counts as the end too and does not lead back to reading.
    if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && s.phase == Impl::Phase::DrainingDecoder)) {
      s.phase = Impl::Phase::DrainingConverter;
      continue;
    }
    if (received != AVERROR(EAGAIN)) {
      error = "Dekodierfehler: " + avError(received);
      return Status::Error;
    }

    int read;
    {
      // The mutex behind the bound is not recursive, so this thread must not hold another section
      // here. The braces end it before decoding, which lets other files read in between.
      const AllocationLimit bound(s.fileSize);
      read = av_read_frame(s.format, s.packet);
    }
    if (read == AVERROR_EOF) {
      // A null packet puts the decoder into draining, so that it gives out the frames it has held
      // back.
      avcodec_send_packet(s.decoder, nullptr);
      s.phase = Impl::Phase::DrainingDecoder;
      continue;
    }
    if (read < 0) {
      error = "Lesefehler: " + avError(read);
      return Status::Error;
    }
    if (s.packet->stream_index != s.streamIndex) {
      av_packet_unref(s.packet);
      continue;
    }
    const int sent = avcodec_send_packet(s.decoder, s.packet);
    // The packet is ours to release whether or not the decoder accepted it; the decoder keeps its
    // own reference to what it needs.
    av_packet_unref(s.packet);
    // Invalid data costs only this packet and the file is read on; codes other than the two
    // exempted here end it.
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
      error = "Dekodierfehler: " + avError(sent);
      return Status::Error;
    }
  }
  return Status::End;
}

// The converter's remainder has no frame behind it, so the fixed output layout answers for it.
// Otherwise this is the frame's own count, which can differ from the output after the first block.
std::uint32_t MediaReader::blockChannels() const {
  if (impl_->drainReady) return static_cast<std::uint32_t>(impl_->outLayout.nb_channels);
  return static_cast<std::uint32_t>(std::max(impl_->frame->ch_layout.nb_channels, 0));
}

std::uint32_t MediaReader::blockSampleRate() const {
  if (impl_->drainReady) return static_cast<std::uint32_t>(impl_->outRate);
  return static_cast<std::uint32_t>(std::max(impl_->frame->sample_rate, 0));
}

// False means an error. True with an empty block means that this step yielded no samples, and the
// caller simply goes on.
bool MediaReader::convert(AudioBlock& block, std::string& error) {
  Impl& s = *impl_;
  block = AudioBlock{};
  if (s.drainReady) {
    const int capacity = swr_get_out_samples(s.converter, 0);
    if (capacity <= 0) return true;
    auto* out = reinterpret_cast<std::uint8_t*>(s.reserve(capacity));
    // Null input with a count of 0 makes the converter give out what it still holds.
    const int frames = swr_convert(s.converter, &out, capacity, nullptr, 0);
    if (frames > 0) block = s.outputBlock(frames);
    return true;
  }

  // A frame without channels or rate holds nothing we could measure.
  if (s.frame->ch_layout.nb_channels <= 0 || s.frame->sample_rate <= 0 || s.frame->nb_samples <= 0) return true;

  AVChannelLayout layout{};
  layoutOf(*s.frame, layout);
  const bool ready = s.ensureConverter(layout, error);
  // Released before the result is examined, so both ways out are covered; the converter was set up
  // from the copy in inLayout.
  av_channel_layout_uninit(&layout);
  if (!ready) return false;

  // An upper bound that includes samples held back earlier. The count can exceed the input: 1024
  // frames at 44100 Hz become about 1115 at 48000 Hz.
  const int capacity = swr_get_out_samples(s.converter, s.frame->nb_samples);
  if (capacity < 0) {
    error = "Dekodierfehler: " + avError(capacity);
    return false;
  }
  auto* out = reinterpret_cast<std::uint8_t*>(s.reserve(capacity));
  // Planar audio with more than eight channels has more planes than the frame's `data` array can
  // list; extended_data holds them all.
  const auto** in = const_cast<const std::uint8_t**>(s.frame->extended_data);
  const int frames = swr_convert(s.converter, &out, capacity, in, s.frame->nb_samples);
  if (frames < 0) {
    error = "Dekodierfehler: " + avError(frames);
    return false;
  }
  block = s.outputBlock(frames);
  return true;
}

}  // namespace pondrel
