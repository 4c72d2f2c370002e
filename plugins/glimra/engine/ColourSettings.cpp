/*
 * Turns colour settings into text files and back, on top of built-in theme tables. Parsing starts
 * from defaults and skips lines it does not know; formatting writes what the parser needs to
 * rebuild the same choice. The live settings and the list of saved module colour sets are each one
 * shared object, loaded on first use and written back only by their save functions. A saved set
 * carries the five colours of one group, and moves between the list and the palette of the module
 * kind that owns the group.
 */
#include "ColourSettings.h"

#include <algorithm>
#include <optional>

#include "SettingsFiles.h"

namespace {

const char* const kThemeNames[kThemeCount] = {"KELVARA", "ICE", "AMBER", "MONO", "CONTRAST", "CLASSIC"};
const char* const kKeys[kColourCount] = {
    "curve1",  "curve2",    "hold",     "glow",   "grid",   "shortterm", "momentary", "target",  "intarget",
    "over",    "needle",    "vuscale",  "vured",  "vuface", "vupeak",    "sgquiet",   "sgmiddle", "sgloud",
    "sgpeak",  "sgtop",     "phin",     "phwide", "phout",  "phhold",    "phgrid"};

// Theme colours as RRGGBB, one row per colour index, one column per theme.
const uint32_t kThemeTable[kColourCount][kThemeCount] = {
    {0x3EE8F2, 0x60AAFF, 0xFFB74A, 0xE4E6EA, 0x56B4E9, 0x50FF6E}, {0xB2F8FC, 0xC4DEFF, 0xFFE2A8, 0x9699A0, 0xE69F00, 0x6EFF96},
    {0xFFB74A, 0xFF78AA, 0xFF5C50, 0xFFB74A, 0xF0E442, 0xFFD640}, {0x3EE8F2, 0x78B4FF, 0xFFAA3C, 0xD2D6DC, 0x56B4E9, 0x6EFF96},
    {0xFFFFFF, 0xC8DCFF, 0xFFECD2, 0xFFFFFF, 0xFFFFFF, 0x6EFF96}, {0x3EE8F2, 0x60AAFF, 0xFFB74A, 0xE4E6EA, 0x56B4E9, 0x50FF6E},
    {0xB2F8FC, 0xC4DEFF, 0xFFE2A8, 0x9699A0, 0xCC79A7, 0xBEFF46}, {0xFFB74A, 0xFF78AA, 0x3EE8F2, 0xFFB74A, 0xF0E442, 0xFFD640},
    {0x78E68C, 0x78E68C, 0x78E68C, 0x78E68C, 0x009E73, 0x50FF6E}, {0xFF5A50, 0xFF5C50, 0xFF5C50, 0xFF5C50, 0xD55E00, 0xFF3E2E},
    {0x3EE8F2, 0xC4DEFF, 0xFFB74A, 0xF0F1F3, 0xF0E442, 0x6EFF96}, {0xD6D8DC, 0xC8DCFF, 0xFFECD2, 0xC8CACE, 0xFFFFFF, 0xAAFFBE},
    {0xFF5A50, 0xFF78AA, 0xFF5C50, 0xFF5C50, 0xD55E00, 0xFF3E2E}, {0x1E2024, 0x1A1E26, 0x24201C, 0x1E1F21, 0x141414, 0x121814},
    {0xFF5A50, 0xFF5C50, 0xFF5C50, 0xFF5C50, 0xD55E00, 0xFF3E2E}, {0x1B4247, 0x23344A, 0x463722, 0x404145, 0x203645, 0x1F472A},
    {0x2C959C, 0x416FA4, 0xA27736, 0x929397, 0x3B7597, 0x37A34C}, {0x3EE8F2, 0x60AAFF, 0xFFB74A, 0xE4E6EA, 0x56B4E9, 0x50FF6E},
    {0xFFB74A, 0xFF78AA, 0xFF5C50, 0xFFB74A, 0xF0E442, 0xFFD640}, {0xFFFAEC, 0xFFFAEC, 0xFFFAEC, 0xFFFAEC, 0xFFFAEC, 0xFFFAEC},
    {0x3EE8F2, 0x60AAFF, 0xFFB74A, 0xE4E6EA, 0x56B4E9, 0x50FF6E}, {0xFFB74A, 0xC4DEFF, 0xFFE2A8, 0x9699A0, 0xF0E442, 0xFFD640},
    {0xFF5A50, 0xFF78AA, 0xFF5C50, 0xFF5C50, 0xD55E00, 0xFF3E2E}, {0xE4E6EA, 0xFFFFFF, 0x3EE8F2, 0xFFB74A, 0xCC79A7, 0xFF9628},
    {0xFFFFFF, 0xC8DCFF, 0xFFECD2, 0xFFFFFF, 0xFFFFFF, 0x6EFF96},
};

// Turns the table, which is laid out by colour, into one complete set per theme. It is built once
// on first use and lives until the program ends, so references from ThemeColours stay valid.
const std::array<ColourSet, kThemeCount>& Themes()
{
  static const std::array<ColourSet, kThemeCount> themes = [] {
    std::array<ColourSet, kThemeCount> t{};
    for (int theme = 0; theme < kThemeCount; ++theme)
      for (int i = 0; i < kColourCount; ++i) {
        const uint32_t v = kThemeTable[i][theme];
        // The casts keep the low byte of each shift: 0x3EE8F2 becomes 0x3E, 0xE8, 0xF2.
        t[size_t(theme)][size_t(i)] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      }
    return t;
  }();
  return themes;
}

int ClampTheme(int theme) { return std::clamp(theme, 0, kThemeCount - 1); }

// The match is exact and case-sensitive; -1 lets the parser ignore an unknown theme instead of
// falling back to theme 0.
int ThemeIndex(std::string_view name)
{
  for (int i = 0; i < kThemeCount; ++i)
    if (name == kThemeNames[i]) return i;
  return -1;
}

int ColourIndex(std::string_view key)
{
  for (int i = 0; i < kColourCount; ++i)
    if (key == kKeys[i]) return i;
  return -1;
}

int HexDigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes exactly six digits in either case, without a leading '#': "3ee8f2" gives 62, 232, 242.
std::optional<Rgb> ParseHexColour(std::string_view s)
{
  if (s.size() != 6) return std::nullopt;
  uint8_t bytes[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(s[size_t(2 * i)]), lo = HexDigit(s[size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = uint8_t(hi * 16 + lo);
  }
  return Rgb{bytes[0], bytes[1], bytes[2]};
}

void AppendHex(std::string& out, const Rgb& c)
{
  static const char kDigits[] = "0123456789ABCDEF";
  for (const uint8_t v : {c.r, c.g, c.b}) {
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
}

// Calls fn(line) for every line of text, one trailing CR removed.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn)
{
  // A callback that returns false ends the walk. Blank lines are passed on as empty views, a last
  // line without a newline still counts, and a newline at the very end adds no extra line.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!fn(line)) return;
  }
}

// "theme.N" / "skin.N" with N of 1 or 2 digits up to 15; -1 otherwise.
int IndexAfterPrefix(std::string_view key, std::string_view prefix)
{
  // "theme.7" and "theme.07" both give 7, "theme.16" gives -1. The parser uses the result as an
  // index without another check, so kColourKinds must be at least 16.
  if (key.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view digits = key.substr(prefix.size());
  if (digits.empty() || digits.size() > 2) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= 15 ? n : -1;
}

}  // namespace

const char* ThemeName(int theme) { return kThemeNames[ClampTheme(theme)]; }
const ColourSet& ThemeColours(int theme) { return Themes()[size_t(ClampTheme(theme))]; }
const char* ColourKey(int index) { return kKeys[std::clamp(index, 0, kColourCount - 1)]; }

// Tabs and line breaks are dropped, not replaced, because they separate the fields and records of
// the saved-set file. Only spaces are trimmed at the ends, and text of nothing else comes back
// empty.
std::string CleanSettingValue(std::string_view text)
{
  std::string s;
  for (const char c : text)
    if (c != '\t' && c != '\r' && c != '\n') s += c;
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  if (s.size() > 32) {
    // The limit counts bytes, not characters. If a two-byte character occupies bytes 31 and 32,
    // the cut moves back to 31 and the whole character goes.
    size_t cut = 32;
    // Back over continuation bytes so that the cut never splits a character.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

// A module skin of -1 means no choice of its own, so EffectiveSkin falls through to the common
// skin.
ColourSettings::ColourSettings()
{
  moduleColours.fill(ThemeColours(0));
  moduleSkin.fill(-1);
}

void ColourSettings::FillModuleColours(const ColourSet& set) { moduleColours.fill(set); }

// Replaces the common colours and those of all module kinds, so individually set colours are lost.
// Module skins are left alone.
void ColourSettings::ApplyTheme(int t)
{
  theme = ClampTheme(t);
  colours = ThemeColours(theme);
  FillModuleColours(colours);
  moduleTheme.fill(int8_t(theme));
}

// Changes one module kind and leaves the common colours as they are. Out-of-range arguments are
// clamped, so a kind that is too large changes the last one.
void ColourSettings::SetModulePalette(int kind, int t)
{
  const size_t k = size_t(std::clamp(kind, 0, kColourKinds - 1));
  moduleTheme[k] = int8_t(ClampTheme(t));
  moduleColours[k] = ThemeColours(t);
}

int ColourSettings::EffectiveSkin(int kind) const
{
  if (kind >= 0 && kind < kColourKinds && (moduleSkin[size_t(kind)] == 0 || moduleSkin[size_t(kind)] == 1))
    return moduleSkin[size_t(kind)];
  return skin;
}

int ParseModuleIndex(std::string_view text) { return IndexAfterPrefix(text, ""); }

// Single colours are collected first and applied after the last line, so they hold wherever the
// theme lines stand in the file. For a repeated module override the later line wins.
ColourSettings ParseColoursText(std::string_view text)
{
  ColourSettings s;
  // -1 marks a module kind without a theme line of its own; it inherits the common colours below.
  std::array<int, kColourKinds> explicitTheme;
  explicitTheme.fill(-1);
  // Held back because a later "theme=" line calls ApplyTheme, which would overwrite colours set
  // directly.
  std::array<std::optional<Rgb>, kColourCount> global;
  struct Override {
    int kind, index;
    Rgb colour;
  };
  std::vector<Override> overrides;
  ForEachLine(text, [&](std::string_view line) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) return true;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "theme") {
      if (const int t = ThemeIndex(value); t >= 0) s.ApplyTheme(t);
    } else if (key == "skin") {
      // Any value other than "vintage" selects the modern skin.
      s.skin = value == "vintage" ? 1 : 0;
    } else if (key == "surface.light") {
      s.surfaceLight = value != "off";
    } else if (key == "vintage.wear" || key == "vintage.glow" || key == "vintage.lamp" || key == "vintage.flicker") {
      // Anything but a single digit from 0 to 2 leaves the setting at its previous value.
      if (value.size() == 1 && value[0] >= '0' && value[0] <= '2') {
        const int v = value[0] - '0';
        (key == "vintage.wear" ? s.vintageWear : key == "vintage.glow" ? s.vintageGlow
                                              : key == "vintage.lamp"  ? s.vintageLamp
                                                                       : s.vintageFlicker) = v;
      }
    } else if (key.substr(0, 6) == "theme.") {
      const int n = IndexAfterPrefix(key, "theme."), t = ThemeIndex(value);
      if (n >= 0 && t >= 0) explicitTheme[size_t(n)] = t;
    } else if (!key.empty() && key[0] >= '0' && key[0] <= '9' && key.find('.') != std::string_view::npos) {
      // Handles keys such as "3.hold", a colour for one module kind. The colour keys all begin
      // with a letter, so they cannot be mistaken for these.
      const size_t dot = key.find('.');
      const int n = ParseModuleIndex(key.substr(0, dot)), index = ColourIndex(key.substr(dot + 1));
      const std::optional<Rgb> colour = ParseHexColour(value);
      if (n >= 0 && index >= 0 && colour) overrides.push_back({n, index, *colour});
    } else if (const int n = IndexAfterPrefix(key, "skin."); n >= 0) {
      s.moduleSkin[size_t(n)] = value == "vintage" ? 1 : 0;
    } else if (const int index = ColourIndex(key); index >= 0) {
      global[size_t(index)] = ParseHexColour(value);
    }
    return true;
  });
  // The order matters from here on: common colours must be complete before modules copy them, and
  // module overrides must come last or that copy would erase them.
  for (int i = 0; i < kColourCount; ++i)
    if (global[size_t(i)]) s.colours[size_t(i)] = *global[size_t(i)];
  for (int n = 0; n < kColourKinds; ++n) {
    if (explicitTheme[size_t(n)] < 0) {
      s.moduleTheme[size_t(n)] = int8_t(s.theme);
      s.moduleColours[size_t(n)] = s.colours;
    } else {
      // A module with its own theme takes that theme's plain colours; the common single colours do
      // not reach it.
      s.moduleTheme[size_t(n)] = int8_t(ClampTheme(explicitTheme[size_t(n)]));
      s.moduleColours[size_t(n)] = ThemeColours(explicitTheme[size_t(n)]);
    }
  }
  for (const Override& o : overrides) s.moduleColours[size_t(o.kind)][size_t(o.index)] = o.colour;
  return s;
}

// The output depends only on the settings, and ParseColoursText reads it back. The common colours
// are written in full, even where they equal the theme's.
std::string FormatColoursText(const ColourSettings& s)
{
  std::string out = "# Kelvara Audio Glimra colours\nversion=1\ntheme=";
  out += ThemeName(s.theme);
  out += s.skin == 1 ? "\nskin=vintage\n" : "\nskin=modern\n";
  const struct {
    const char* key;
    int32_t value, fallback;
  } details[] = {{"vintage.wear", s.vintageWear, 1},
                 {"vintage.glow", s.vintageGlow, 1},
                 {"vintage.lamp", s.vintageLamp, 1},
                 {"vintage.flicker", s.vintageFlicker, 0}};
  // A value left out reads back as the default of a new ColourSettings, so each fallback here has
  // to equal that default.
  for (const auto& d : details)
    if (d.value != d.fallback) out += std::string(d.key) + "=" + std::to_string(d.value) + "\n";
  if (!s.surfaceLight) out += "surface.light=off\n";
  for (int n = 0; n < kColourKinds; ++n)
    if (s.moduleSkin[size_t(n)] >= 0)
      out += "skin." + std::to_string(n) + (s.moduleSkin[size_t(n)] == 1 ? "=vintage\n" : "=modern\n");
  for (int i = 0; i < kColourCount; ++i) {
    out += std::string(kKeys[i]) + "=";
    AppendHex(out, s.colours[size_t(i)]);
    out += '\n';
  }
  for (int n = 0; n < kColourKinds; ++n) {
    // Each module kind gets a theme line, so on reading none of them falls back to the common
    // colours.
    const int t = ClampTheme(s.moduleTheme[size_t(n)]);
    out += "theme." + std::to_string(n) + "=" + kThemeNames[t] + "\n";
    for (int i = 0; i < kColourCount; ++i) {
      // Only departures from the module's theme are written. A module on ICE with a red hold
      // colour gives "theme.3=ICE" and "3.hold=FF0000" if its kind is 3.
      if (s.moduleColours[size_t(n)][size_t(i)] == ThemeColours(t)[size_t(i)]) continue;
      out += std::to_string(n) + "." + kKeys[i] + "=";
      AppendHex(out, s.moduleColours[size_t(n)][size_t(i)]);
      out += '\n';
    }
  }
  return out;
}

// If ReadSettingsFile yields no text, the result is a default ColourSettings, so callers need no
// error path.
ColourSettings LoadColoursFile(const std::string& path)
{
  const std::optional<std::string> text = ReadSettingsFile(path, kMaxSettingsFileBytes);
  return text ? ParseColoursText(*text) : ColourSettings();
}

bool WriteColoursFile(const std::string& path, const ColourSettings& settings)
{
  return ReplaceSettingsFile(path, FormatColoursText(settings));
}

std::string ColoursCfgPath() { return GlimraSettingsPath("colours.cfg"); }
std::string MyColoursCfgPath() { return GlimraSettingsPath("my-colours.cfg"); }
std::string PresetsCfgPath() { return GlimraSettingsPath("presets.cfg"); }

// The file is read once, at the first call; later edits on disk are not picked up. Callers change
// the returned object in place, and nothing reaches the file until SaveColourSettings. The
// language guards the first construction against races, but not later access.
ColourSettings& ColourSettingsInstance()
{
  static ColourSettings shared = LoadColoursFile(ColoursCfgPath());
  return shared;
}

void SaveColourSettings() { WriteColoursFile(ColoursCfgPath(), ColourSettingsInstance()); }

// Group g owns the five colour indices from 5g to 5g + 4, so group 2 covers 10 to 14, "needle" to
// "vupeak". The table names the module kind whose palette those colours are taken from and written
// to.
int ColourGroupModuleKind(int group)
{
  static const int kKinds[5] = {0, 1, 2, 6, 9};
  return kKinds[std::clamp(group, 0, 4)];
}

// The inverse of ColourGroupModuleKind; a kind that owns no group, such as 3, gives -1.
int ModuleColourSlot(int kind)
{
  for (int g = 0; g < 5; ++g)
    if (ColourGroupModuleKind(g) == kind) return g;
  return -1;
}

// Writes only the group's five entries and leaves the module's theme index unchanged, so
// FormatColoursText later stores the differing ones as overrides.
void ApplyModuleColourSet(ColourSettings& settings, const ModuleColourSet& set)
{
  const int g = std::clamp(set.group, 0, 4);
  ColourSet& target = settings.moduleColours[size_t(ColourGroupModuleKind(g))];
  for (int c = 0; c < 5; ++c) target[size_t(5 * g + c)] = set.colours[size_t(c)];
}

// The counterpart of ApplyModuleColourSet. A name that cleans to nothing stays empty, and
// StoreModuleColourSet then refuses the set.
ModuleColourSet MakeModuleColourSet(const ColourSettings& settings, int group, std::string_view name)
{
  ModuleColourSet set;
  set.name = CleanSettingValue(name);
  set.group = std::clamp(group, 0, 4);
  const ColourSet& source = settings.moduleColours[size_t(ColourGroupModuleKind(set.group))];
  for (int c = 0; c < 5; ++c) set.colours[size_t(c)] = source[size_t(5 * set.group + c)];
  return set;
}

// Folds only the letters a to z; bytes of other characters must match exactly. The size test has
// to come first, because std::equal reads as many characters from b as a has.
bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return fold(x) == fold(y);
         });
}

// Name and group together identify a set. A match is replaced in its old position before the limit
// is checked, so a full group can still be updated; false means an empty name or no room for a new
// set.
bool StoreModuleColourSet(std::vector<ModuleColourSet>& list, const ModuleColourSet& set)
{
  if (set.name.empty()) return false;
  for (ModuleColourSet& existing : list) {
    if (existing.group == set.group && SameNameIgnoringCase(existing.name, set.name)) {
      existing = set;
      return true;
    }
  }
  if (std::count_if(list.begin(), list.end(), [&](const ModuleColourSet& s) { return s.group == set.group; }) >=
      kMaxSetsPerGroup)
    return false;
  list.push_back(set);
  return true;
}

// One set per line: group digit, tab, name, tab, five hex colours separated by white space.
// Malformed lines are skipped and the rest still load. Storing through StoreModuleColourSet
// applies the group limit and lets a later duplicate replace an earlier one.
std::vector<ModuleColourSet> ParseMyColoursText(std::string_view text)
{
  std::vector<ModuleColourSet> list;
  ForEachLine(text, [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return true;
    const size_t tab1 = line.find('\t');
    // Without a first tab the search must not run, since npos + 1 wraps to 0 and would start again
    // at the beginning.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return true;
    const std::string_view group = line.substr(0, tab1);
    if (group.size() != 1 || group[0] < '0' || group[0] > '4') return true;
    ModuleColourSet set;
    set.group = group[0] - '0';
    set.name = CleanSettingValue(line.substr(tab1 + 1, tab2 - tab1 - 1));
    std::string_view rest = line.substr(tab2 + 1);
    int read = 0;
    while (read < 5) {
      const size_t start = rest.find_first_not_of(" \t\v\f\r\n");
      if (start == std::string_view::npos) break;
      rest = rest.substr(start);
      // For the last colour on a line the search gives npos, the largest size, and the minimum
      // turns it into the end of the text.
      const size_t end = std::min(rest.find_first_of(" \t\v\f\r\n"), rest.size());
      const std::optional<Rgb> colour = ParseHexColour(rest.substr(0, end));
      if (!colour) break;
      set.colours[size_t(read++)] = *colour;
      rest = rest.substr(end);
    }
    // A set with fewer than five readable colours is dropped whole; text after the fifth is
    // ignored.
    if (read == 5 && !set.name.empty()) StoreModuleColourSet(list, set);
    return true;
  });
  return list;
}

std::string FormatMyColoursText(const std::vector<ModuleColourSet>& list)
{
  std::string out = "# Glimra module colours 1\n";
  for (const ModuleColourSet& set : list) {
    // The name is cleaned again because callers can fill the list directly, and a tab inside it
    // would shift the fields on reading.
    out += std::to_string(std::clamp(set.group, 0, 4)) + "\t" + CleanSettingValue(set.name) + "\t";
    for (int c = 0; c < 5; ++c) {
      if (c > 0) out += ' ';
      AppendHex(out, set.colours[size_t(c)]);
    }
    out += '\n';
  }
  return out;
}

std::vector<ModuleColourSet> LoadMyColoursFile(const std::string& path)
{
  const std::optional<std::string> text = ReadSettingsFile(path, kMaxSettingsFileBytes);
  return text ? ParseMyColoursText(*text) : std::vector<ModuleColourSet>();
}

bool WriteMyColoursFile(const std::string& path, const std::vector<ModuleColourSet>& list)
{
  return ReplaceSettingsFile(path, FormatMyColoursText(list));
}

// Loaded once and shared like ColourSettingsInstance: changes to the returned list stay in memory
// until SaveModuleColourSets, and references to its elements can become invalid when a set is
// added.
std::vector<ModuleColourSet>& SavedModuleColourSets()
{
  static std::vector<ModuleColourSet> shared = LoadMyColoursFile(MyColoursCfgPath());
  return shared;
}

void SaveModuleColourSets() { WriteMyColoursFile(MyColoursCfgPath(), SavedModuleColourSets()); }
