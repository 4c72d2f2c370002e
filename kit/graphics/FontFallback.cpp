#include "FontFallback.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NanoVGText.h"
#include "platform/RegularFile.h"
#include "platform/SystemFonts.h"

namespace iplug::igraphics {
namespace {

// The system faces read so far, each once per process: NanoVG only reads a face's bytes, so every context shares
// them. Kept until the module goes, after every editor.
class SystemFaceFiles {
public:
  struct File {
    kv::platform::SystemFace face;
    std::vector<uint8_t> bytes;  // empty when the file could not be read
  };

  // The face's number and file, reading it at its first use.
  std::pair<size_t, const File*> Load(const kv::platform::SystemFace& face)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t n = 0; n < mFiles.size(); ++n)
      if (mFiles[n]->face == face) return {n, mFiles[n].get()};
    auto file = std::make_unique<File>();
    file->face = face;
    if (kv::platform::ReadRegularFile(face.path, file->bytes, kMaxFaceBytes) != kv::platform::ReadOutcome::Read)
      file->bytes.clear();
    mFiles.push_back(std::move(file));
    return {mFiles.size() - 1, mFiles.back().get()};
  }

  size_t Count()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFiles.size();
  }

private:
  static constexpr size_t kMaxFaceBytes = size_t(64) << 20;
  std::mutex mMutex;
  std::vector<std::unique_ptr<File>> mFiles;
};

SystemFaceFiles& Files()
{
  static SystemFaceFiles files;
  return files;
}

// The name a system face goes by in a context (NanoVG keeps 63 characters of a name, too few for a path).
std::string FaceName(size_t n) { return "kv-system-face-" + std::to_string(n); }

}  // namespace

void AddFallbackFace(NVGcontext* vg, int font, unsigned codepoint)
{
  SystemFaceFiles& files = Files();
  for (size_t n = 0, count = files.Count(); n < count; ++n) {
    const int id = nvgFindFont(vg, FaceName(n).c_str());
    if (id >= 0 && FaceHasGlyph(vg, id, codepoint, false)) {
      nvgAddFallbackFontId(vg, font, id);
      return;
    }
  }
  const std::optional<kv::platform::SystemFace> face = kv::platform::SystemFaceFor(char32_t(codepoint));
  if (!face) return;
  const auto [n, file] = files.Load(*face);
  if (file->bytes.empty()) return;
  const std::string name = FaceName(n);
  int id = nvgFindFont(vg, name.c_str());
  if (id < 0)
    id = nvgCreateFontMemAtIndex(vg, name.c_str(), const_cast<unsigned char*>(file->bytes.data()),
                                 int(file->bytes.size()), 0, face->index);
  if (id >= 0 && FaceHasGlyph(vg, id, codepoint, false)) nvgAddFallbackFontId(vg, font, id);
}

}  // namespace iplug::igraphics
