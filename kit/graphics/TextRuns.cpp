#include "TextRuns.h"

#include <hb.h>

#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "FontFallback.h"
#include "NanoVGText.h"
#include "platform/TextOrder.h"

namespace iplug::igraphics {
namespace {

bool IsScriptless(hb_script_t script)
{
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

enum class Kind { Letter, Mark, Other };

// Each character's script, a scriptless one (space, digit, punctuation, mark) taking the script before it, or at the
// start the first one after it.
std::vector<hb_script_t> Scripts(const std::u32string& text, std::vector<Kind>& kinds)
{
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(text.size());
  kinds.assign(text.size(), Kind::Other);
  hb_script_t current = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < text.size(); ++i) {
    const hb_script_t script = hb_unicode_script(funcs, hb_codepoint_t(text[i]));
    kinds[i] = !IsScriptless(script) ? Kind::Letter : script == HB_SCRIPT_INHERITED ? Kind::Mark : Kind::Other;
    const bool letter = kinds[i] == Kind::Letter;
    if (letter) {
      if (IsScriptless(current))
        for (size_t k = 0; k < i; ++k) scripts[k] = script;
      current = script;
    }
    scripts[i] = current;
  }
  return scripts;
}

// The size at which `face` draws letters as tall as `font` at 1.
float MatchedSize(NVGcontext* vg, int font, int face)
{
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
  for (size_t i = 0; i < logical.size(); ++i)
    if (shown[i] && drawn[i] >= 0x80 && !anyHas(drawn[i])) {
      AddFallbackFace(vg, font, unsigned(drawn[i]));
      refreshFaces();
    }

  std::vector<Kind> kinds;
  const std::vector<hb_script_t> scripts = Scripts(logical, kinds);
  std::vector<int> faceOf(logical.size(), font);
  for (size_t begin = 0, end; begin < logical.size(); begin = end) {
    for (end = begin + 1; end < logical.size() && scripts[end] == scripts[begin];) ++end;
    // The first face with every letter of the run (letters no face has aside).
    int runFace = -1;
    for (int f : faces) {
      bool all = true;
      for (size_t i = begin; i < end && all; ++i)
        if (shown[i] && kinds[i] == Kind::Letter && anyHas(drawn[i])) all = FaceHasGlyph(vg, f, unsigned(drawn[i]), false);
      if (all) {
        runFace = f;
        break;
      }
    }
    // A letter in the run's face where it has it, a mark in its letter's face, a digit, space or sign in the
    // product's face where it has it (so a number reads alike in every name); else the face of the character before,
    // else the first face that has it.
    int previous = font;
    for (size_t i = begin; i < end; ++i) {
      if (!shown[i]) continue;
      const unsigned c = unsigned(drawn[i]);
      const int preferred = kinds[i] == Kind::Letter ? runFace : kinds[i] == Kind::Mark ? previous : font;
      int chosen = font;
      if (preferred >= 0 && FaceHasGlyph(vg, preferred, c, false)) {
        chosen = preferred;
      } else if (runFace >= 0 && FaceHasGlyph(vg, runFace, c, false)) {
        chosen = runFace;
      } else if (FaceHasGlyph(vg, previous, c, false)) {
        chosen = previous;
      } else {
        for (int f : faces)
          if (FaceHasGlyph(vg, f, c, false)) {
            chosen = f;
            break;
          }
      }
      faceOf[i] = chosen;
      if (chosen != font || drawn[i] != logical[i]) layout->plain = false;
      previous = chosen;
    }
  }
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
    auto layout = Build(vg, font, std::string(text));
    std::lock_guard<std::mutex> lock(mMutex);
    Texts& texts = mLayouts[{vg, font}];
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
