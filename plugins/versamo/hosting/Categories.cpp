/*
 * Sorts plug-ins into the browser's fixed categories by plain substring search over lower-cased
 * text. Classify tries each piece of the sub-category text first and turns to the plug-in's name
 * only when no piece decides; both searches share one ordered keyword table. ApplyMakerRule works
 * on a reference that already has its name, vendor and category, and can overwrite all three.
 */
#include "Categories.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace pc {

// The tables below and Classify spell these names again as their own literals, so a renamed
// category must be changed there too.
const std::array<const char*, 14> kCategories = {"EQ",      "Dynamics", "Reverb",   "Delay",       "Modulation",
                                                 "Distortion", "Filter", "Pitch",   "Spatial",     "Analyzer",
                                                 "Restoration", "Mastering", "Tools", "Other"};

namespace {

struct KeywordRow {
  const char* category;
  std::initializer_list<const char*> keywords;
};

// The first row with a hit wins, so row order matters: "dereverb" contains "reverb" and must meet
// Restoration before Reverb, and "tuner" must meet Analyzer before the "tune" of Pitch. Keywords
// are in lower case because the searched text is.
const KeywordRow kKeywords[] = {
    {"Analyzer", {"analy", "meter", "scope", "spectrum", "lufs", "loudness", "tuner", "correlat"}},
    {"Restoration",
     {"restor", "denois", "de-nois", "noise", "declick", "de-click", "decrackl", "dehum", "de-hum", "repair", "dereverb",
      "de-reverb"}},
    {"Reverb", {"reverb", "verb", "room", "hall", "plate", "spaces", "ambien", "convol"}},
    {"Delay", {"delay", "echo"}},
    {"Pitch", {"pitch", "tune", "auto-key", "harmoniz", "vocoder", "formant", "doubler"}},
    {"Modulation", {"chorus", "flang", "phaser", "tremolo", "vibrato", "modulat", "rotary", "ensemble"}},
    {"EQ", {"eq", "equali", "pultec", "tilt"}},
    {"Dynamics",
     {"dynamic", "comp", "limit", "gate", "expander", "de-ess", "deess", "transient", "1176", "la-2a", "la2a", "opto",
      "leveler", "maximi", "vca", "fet", "squeez"}},
    {"Distortion",
     {"distort", "satur", "drive", "tape", "tube", "amp", "fuzz", "crush", "clip", "warm", "harmonic", "exciter",
      "decapitator"}},
    {"Filter", {"filter", "wah"}},
    {"Spatial", {"spatial", "stereo", "imager", "width", "pan", "surround", "binaural", "widen", "mono"}},
    {"Mastering", {"master"}},
    {"Tools", {"tool", "utility", "gain", "trim", "test", "generator", "phase", "invert", "channel", "strip", "console"}},
};

// The maker's products, keyed by name in lower case without spaces, hyphens and underscores.
const std::pair<const char*, const char*> kMakerProducts[] = {
    {"stiltor", "Tools"},       {"orbestin", "Spatial"},  {"ferrowin", "Tools"},    {"zendrel", "Tools"},
    {"brakkor", "Tools"},       {"levora", "Tools"},      {"versamo", "Tools"},     {"duovex", "Analyzer"},
    {"glimra", "Analyzer"},     {"chronalt", "Tools"},    {"quillmark", "Tools"},   {"pondrel", "Analyzer"},
    {"kvversamo", "Tools"},     {"kvbrakkor", "Tools"},   {"kvduovex", "Analyzer"},
};

const char* MatchKeyword(const std::string& lower)
{
  for (const KeywordRow& row : kKeywords)
    for (const char* keyword : row.keywords)
      if (lower.find(keyword) != std::string::npos) return row.category;
  return nullptr;
}

std::string_view Trim(std::string_view piece)
{
  while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  return piece;
}

}  // namespace

std::string ToLower(const std::string& text)
{
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string Classify(const std::string& subCategories, const std::string& name)
{
  const std::string lower = ToLower(subCategories);
  size_t start = 0;
  // With <= an empty text still makes one pass, whose empty piece is skipped. "fx|reverb" gives
  // "fx" from 0 to 2, then "reverb" from 3 to 9, and start becomes 10, which ends the loop.
  while (start <= lower.size()) {
    size_t end = lower.find_first_of(",;|", start);
    if (end == std::string::npos) end = lower.size();
    const std::string piece(Trim(std::string_view(lower).substr(start, end - start)));
    start = end + 1;
    // These pieces tell only effect or channel layout, so a later one may decide; "stereo" and
    // "mono" would otherwise hit the Spatial keywords.
    if (piece.empty() || piece == "fx" || piece == "effects" || piece == "effect" || piece == "audio-effect" ||
        piece == "stereo" || piece == "mono")
      continue;
    if (piece == "eq" || piece == "equalizer") return "EQ";
    if (piece == "pitch shift") return "Pitch";
    if (piece == "surround" || piece == "up-downmix") return "Spatial";
    if (piece == "generator" || piece == "network") return "Tools";
    if (const char* category = MatchKeyword(piece)) return category;
  }
  const char* category = MatchKeyword(ToLower(name));
  return category ? category : "Other";
}

void ApplyMakerRule(PluginRef& ref)
{
  const bool prefixed = ref.name.rfind("KV ", 0) == 0;
  if (!prefixed && ToLower(ref.vendor) != "kelvara audio") return;
  ref.vendor = "Kelvara Audio";
  if (prefixed) ref.name.erase(0, 3);
  std::string key;
  // Dropping separators lets one table key match several spellings. The keys that begin with "kv"
  // catch names written with "KV-" or "KV_", whose prefix the test above leaves in place.
  for (char c : ToLower(ref.name))
    if (c != ' ' && c != '-' && c != '_') key += c;
  // A product without a row keeps the category it came with.
  for (const auto& [product, category] : kMakerProducts)
    if (key == product) ref.category = category;
}

}  // namespace pc
