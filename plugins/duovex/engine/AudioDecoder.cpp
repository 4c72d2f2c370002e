/*
 * Maps file names to decoders by their lower-cased extension. The supported list drives the file
 * check and the dialog filter, while the decoding function has its own chain of comparisons, so a
 * new format has to be added in both places.
 */
#include "AudioDecoder.h"

#include <stdexcept>

#include "FlacDecoder.h"
#include "Mp3Decoder.h"

namespace kelvara {

const std::vector<std::string>& SupportedAudioExtensions()
{
  // Built once on the first call, so the returned reference stays valid for later callers.
  static const std::vector<std::string> list{".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc", ".flac", ".mp3"};
  return list;
}

std::string LowerExtension(const std::filesystem::path& path)
{
  std::string ext = path.filename().extension().string();
  // Only ASCII letters change, whatever the locale; the bytes of other characters stay as they
  // are.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

bool IsSupportedAudioFile(const std::filesystem::path& path)
{
  const std::string ext = LowerExtension(path);
  for (const std::string& s : SupportedAudioExtensions())
    if (ext == s) return true;
  return false;
}

std::string AudioExtensionFilter()
{
  std::string text;
  for (const std::string& s : SupportedAudioExtensions()) {
    if (!text.empty()) text += ' ';
    // Skips the leading dot, which the filter text leaves out.
    text += s.substr(1);
  }
  return text;
}

DecodedAudio DecodeAudioFile(const std::filesystem::path& path, uint64_t frameLimit, const CancelCheck& cancel)
{
  const std::string ext = LowerExtension(path);
  if (ext == ".wav" || ext == ".wave" || ext == ".bwf") return ReadWav(path, frameLimit, cancel);
  if (ext == ".aif" || ext == ".aiff" || ext == ".aifc") return ReadAiff(path, frameLimit, cancel);
  if (ext == ".flac") return DecodeFlac(path, frameLimit, cancel);
  if (ext == ".mp3") return DecodeMp3(path, frameLimit, cancel);
  throw std::runtime_error("Unsupported audio format");
}

}  // namespace kelvara
