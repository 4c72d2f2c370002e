#pragma once
// Which audio files the comparison reads, and the one entry that decodes any of them by its extension.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioFileReaders.h"

namespace kelvara {

// ".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc", ".flac", ".mp3", in this order.
const std::vector<std::string>& SupportedAudioExtensions();
// The file name's extension with its dot, 'A'-'Z' lowered; empty for none (also for ".wav" alone, "." and "..").
std::string LowerExtension(const std::filesystem::path& path);
bool IsSupportedAudioFile(const std::filesystem::path& path);
// "wav wave bwf aif aiff aifc flac mp3" for the file dialogs.
std::string AudioExtensionFilter();

// By extension, not by content. Throws the decoders' texts, or "Unsupported audio format".
DecodedAudio DecodeAudioFile(const std::filesystem::path& path, uint64_t frameLimit = 0,
                             const CancelCheck& cancel = {});

}  // namespace kelvara
