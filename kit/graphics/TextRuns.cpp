/*
 * Turns a text into runs of one face in drawing order and caches the result. Build decodes the
 * text, reorders it, finds a face for each character and cuts a run wherever the face changes,
 * keeping each drawn character's byte offset in the typed text. LayOutTextRuns asks the one shared
 * cache, which calls Build on a miss. ForgetTextRuns must be called when a context goes, because
 * the cache is keyed by its address.
 */
#include "TextRuns.h"

#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "FontFallback.h"
#include "NanoVGText.h"
#include "platform/ScriptRuns.h"
#include "platform/TextOrder.h"

namespace iplug::igraphics {
namespace {

// The size at which `face` draws letters as tall as `font` at 1.
float MatchedSize(NVGcontext* vg, int font, int face)
{
  // Falls to x when either face gives no height for H. Heights of 0.7 wanted and 0.5 had give 1.4.
  for (unsigned letter : {unsigned('H'), unsigned('x')}) {
    const float want = LetterHeight(vg, font, letter), have = LetterHeight(vg, face, letter);
    if (want > 0.f && have > 0.f) return want / have;
  }
  return 1.f;
}

std::shared_ptr<const TextRuns> Build(NVGcontext* vg, int font, const std::string& string)
{
  auto layout = std::make_shared<TextRuns>();
  layout->logical = kv::platform::DecodeUtf8Text(string, &layout->offsets);
  const std::u32string& logical = layout->logical;
  const std::vector<size_t>& offsets = layout->offsets;
  const kv::platform::VisualText visual = kv::platform::ToVisualOrder(logical);
  // The character drawn for each logical one (its joined form, its mirror), absent where none is.
  std::u32string drawn(logical.size(), U'\0');
  std::vector<bool> shown(logical.size(), false);
  for (size_t v = 0; v < visual.text.size(); ++v) {
    drawn[visual.logical[v]] = visual.text[v];
    shown[visual.logical[v]] = true;
  }
  std::vector<int> faces{font};
  const auto refreshFaces = [&] {
    faces = {font};
    for (int f : FallbackFaces(vg, font)) faces.push_back(f);
  };
  refreshFaces();
  const auto anyHas = [&](char32_t c) {
    for (int f : faces)
      if (FaceHasGlyph(vg, f, unsigned(c), false)) return true;
    return false;
  };
  // Tests what is drawn, not what was typed, since a joined form needs its own glyph. Refreshing
  // after each addition lets a face just added serve the later characters too.
  for (size_t i = 0; i < logical.size(); ++i)
    if (shown[i] && drawn[i] >= 0x80 && !anyHas(drawn[i])) {
      AddFallbackFace(vg, font, unsigned(drawn[i]));
      refreshFaces();
    }

  // The result holds indexes into faces, so that list must not change from here on.
  const std::vector<int> chosen = kv::platform::FacesPerScriptRun(
      drawn, int(faces.size()), [&](int f, char32_t c) { return FaceHasGlyph(vg, faces[size_t(f)], unsigned(c), false); });
  std::vector<int> faceOf(logical.size(), font);
  for (size_t i = 0; i < logical.size(); ++i) {
    if (!shown[i]) continue;
    faceOf[i] = faces[size_t(chosen[i])];
    if (faceOf[i] != font || drawn[i] != logical[i]) layout->plain = false;
  }
  // Catches what the loop above cannot see: a change of order or a character that is not drawn.
  if (visual.text != logical) layout->plain = false;

  std::map<int, float> sizes;
  for (size_t v = 0; v < visual.text.size(); ++v) {
    const size_t i = visual.logical[v];
    const int face = faceOf[i];
    if (layout->runs.empty() || layout->runs.back().font != face) {
      TextRun run;
      run.font = face;
      if (!sizes.count(face)) sizes[face] = face == font ? 1.f : MatchedSize(vg, font, face);
      run.sizeScale = sizes[face];
      layout->runs.push_back(std::move(run));
    }
    TextRun& run = layout->runs.back();
    // Taken before the append, so it is where this character begins: after a first character of 2
    // bytes, the second starts at 2.
    run.starts.push_back(run.text.size());
    run.source.push_back(offsets[i]);
    kv::platform::AppendUtf8(run.text, visual.text[v]);
  }
  return layout;
}

// The layouts of each context, by face and text. Kept whole until the count grows past a bound, then started anew:
// the texts an editor shows stay far below it. A text found costs no allocation.
class LayoutCache {
public:
  std::shared_ptr<const TextRuns> Find(NVGcontext* vg, int font, const char* string, const char* end)
  {
    const std::string_view text(string, size_t(end - string));
    {
      std::lock_guard<std::mutex> lock(mMutex);
      Texts& texts = mLayouts[{vg, font}];
      if (auto found = texts.find(text); found != texts.end()) return found->second;
    }
    // Built outside the lock, so a slow layout does not hold up other threads' look-ups. The table
    // is fetched afresh afterwards, as Forget may have removed it meanwhile.
    auto layout = Build(vg, font, std::string(text));
    std::lock_guard<std::mutex> lock(mMutex);
    Texts& texts = mLayouts[{vg, font}];
    // Callers' shared pointers keep their layouts alive through the clear. If another thread added
    // the same text meanwhile, emplace leaves that entry.
    if (texts.size() >= kMaxTexts) texts.clear();
    texts.emplace(std::string(text), layout);
    return layout;
  }

  void Forget(NVGcontext* vg)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    std::erase_if(mLayouts, [vg](const auto& entry) { return entry.first.first == vg; });
  }

private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Texts = std::unordered_map<std::string, std::shared_ptr<const TextRuns>, TextHash, std::equal_to<>>;
  static constexpr size_t kMaxTexts = 4096;
  std::mutex mMutex;
  std::map<std::pair<NVGcontext*, int>, Texts> mLayouts;
};

LayoutCache& Cache()
{
  static LayoutCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const TextRuns> LayOutTextRuns(NVGcontext* vg, int font, const char* string, const char* end)
{
  return Cache().Find(vg, font, string, end);
}

void ForgetTextRuns(NVGcontext* vg) { Cache().Forget(vg); }

}  // namespace iplug::igraphics
