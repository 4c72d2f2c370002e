#include "ScriptRuns.h"

#include <hb.h>

namespace kv::platform {
namespace {

bool IsScriptless(hb_script_t script)
{
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

enum class Kind { Letter, Mark, Other };

// Each character's script, a scriptless one (space, digit, punctuation, mark) taking the script before it, or at the
// start the first one after it.
std::vector<hb_script_t> Scripts(std::u32string_view text, std::vector<Kind>& kinds)
{
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(text.size());
  kinds.assign(text.size(), Kind::Other);
  hb_script_t current = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < text.size(); ++i) {
    const hb_script_t script = hb_unicode_script(funcs, hb_codepoint_t(text[i]));
    kinds[i] = !IsScriptless(script) ? Kind::Letter : script == HB_SCRIPT_INHERITED ? Kind::Mark : Kind::Other;
    if (kinds[i] == Kind::Letter) {
      if (IsScriptless(current))
        for (size_t k = 0; k < i; ++k) scripts[k] = script;
      current = script;
    }
    scripts[i] = current;
  }
  return scripts;
}

}  // namespace

std::vector<int> FacesPerScriptRun(std::u32string_view drawn, int faceCount,
                                   const std::function<bool(int face, char32_t c)>& has)
{
  const auto anyHas = [&](char32_t c) {
    for (int f = 0; f < faceCount; ++f)
      if (has(f, c)) return true;
    return false;
  };
  std::vector<Kind> kinds;
  const std::vector<hb_script_t> scripts = Scripts(drawn, kinds);
  std::vector<int> faceOf(drawn.size(), 0);
  for (size_t begin = 0, end; begin < drawn.size(); begin = end) {
    for (end = begin + 1; end < drawn.size() && scripts[end] == scripts[begin];) ++end;
    // The first face with every letter of the run (letters no face has aside).
    int runFace = -1;
    for (int f = 0; f < faceCount && runFace < 0; ++f) {
      bool all = true;
      for (size_t i = begin; i < end && all; ++i)
        if (drawn[i] != 0 && kinds[i] == Kind::Letter && anyHas(drawn[i])) all = has(f, drawn[i]);
      if (all) runFace = f;
    }
    // A letter in the run's face where it has it, a mark in its letter's face, a digit, space or sign in the
    // product's face where it has it; else the run's face, else the face of the character before, else the first
    // face that has it.
    int previous = 0;
    for (size_t i = begin; i < end; ++i) {
      const char32_t c = drawn[i];
      if (c == 0) continue;
      const int preferred = kinds[i] == Kind::Letter ? runFace : kinds[i] == Kind::Mark ? previous : 0;
      int chosen = 0;
      if (preferred >= 0 && has(preferred, c)) {
        chosen = preferred;
      } else if (runFace >= 0 && has(runFace, c)) {
        chosen = runFace;
      } else if (has(previous, c)) {
        chosen = previous;
      } else {
        for (int f = 0; f < faceCount; ++f)
          if (has(f, c)) {
            chosen = f;
            break;
          }
      }
      faceOf[i] = chosen;
      previous = chosen;
    }
  }
  return faceOf;
}

}  // namespace kv::platform
