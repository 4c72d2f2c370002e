#pragma once
// MP3 files decoded whole through libmpg123 into the readers' two-channel record. The decoder trims the encoder's
// delay and padding, so lengths differ a little from other decoders'.
#include <cstdint>
#include <filesystem>

#include "AudioFileReaders.h"
#include "FileWorkCancel.h"

namespace kelvara {

// frameLimit 0: 1800 s at the file's rate. Throws std::runtime_error with "Cannot decode MP3", "Audio file is too
// long" or "Invalid audio format"; FileWorkCancelled once the check says so.
DecodedAudio DecodeMp3(const std::filesystem::path& path, uint64_t frameLimit = 0, const CancelCheck& cancel = {});

}  // namespace kelvara
