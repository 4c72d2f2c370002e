#include "SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace kv::platform {
namespace {

// fontconfig's configuration and font list, loaded at the first question and kept: a configuration of our own, so
// the host's (or another library's) use of the default one is never disturbed.
class FontList {
public:
  ~FontList()
  {
    if (mConfig) FcConfigDestroy(mConfig);
  }

  std::optional<SystemFace> Find(char32_t codepoint, bool bold)
  {
    if (!mLoaded) {
      mLoaded = true;
      mConfig = FcInitLoadConfigAndFonts();
    }
    if (!mConfig) return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return std::nullopt;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, codepoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(mConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(mConfig, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return std::nullopt;
    std::optional<SystemFace> found;
    // The sort ranks by every property; the character is the one that must hold.
    for (int i = 0; i < sorted->nfont && !found; ++i) {
      FcPattern* font = sorted->fonts[i];
      FcCharSet* chars = nullptr;
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      FcBool outline = FcFalse, color = FcFalse;
      int index = 0;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, codepoint))
        continue;
      // TrueType outlines are what both the editors' rasteriser and the PDF writer's embedding read.
      if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
        continue;
      if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
      if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color) continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      // The upper bits of an index name a variable font's named instance; the face is the lower ones.
      found = SystemFace{reinterpret_cast<const char*>(file), index & 0xFFFF};
    }
    FcFontSetDestroy(sorted);
    return found;
  }

private:
  bool mLoaded = false;
  FcConfig* mConfig = nullptr;
};

}  // namespace

std::optional<SystemFace> SystemFaceFor(char32_t codepoint, bool bold)
{
  static std::mutex mutex;
  static FontList fonts;
  static std::map<std::pair<char32_t, bool>, std::optional<SystemFace>> answers;
  std::lock_guard<std::mutex> lock(mutex);
  const auto key = std::make_pair(codepoint, bold);
  if (auto it = answers.find(key); it != answers.end()) return it->second;
  return answers.emplace(key, fonts.Find(codepoint, bold)).first->second;
}

}  // namespace kv::platform
