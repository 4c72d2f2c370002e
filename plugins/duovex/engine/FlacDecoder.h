#pragma once
// FLAC files decoded whole through libFLAC's stream decoder into the readers' two-channel record.
#include <cstdint>
#include <filesystem>

#include "AudioFileReaders.h"
#include "FileWorkCancel.h"

namespace kelvara {

// frameLimit 0: 1800 s at the file's rate. Throws std::runtime_error with "Cannot decode FLAC", "Audio file is too
// long" or "Invalid audio format"; FileWorkCancelled once the check says so.
DecodedAudio DecodeFlac(const std::filesystem::path& path, uint64_t frameLimit = 0, const CancelCheck& cancel = {});

}  // namespace kelvara
