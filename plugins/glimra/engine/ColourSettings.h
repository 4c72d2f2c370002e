#pragma once
// The analyser's colours: six built-in themes, a colour set per module kind with its own theme and look, the
// vintage details, colours.cfg, and the saved module colour sets of my-colours.cfg. Per user, shared by every
// instance; the shared records belong to the UI thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
constexpr int kColourCount = 25;
constexpr int kThemeCount = 6;
constexpr int kColourKinds = 16;
using ColourSet = std::array<Rgb, kColourCount>;

// "KELVARA", "ICE", "AMBER", "MONO", "CONTRAST", "CLASSIC"; the index is clamped to 0..5.
const char* ThemeName(int theme);
const ColourSet& ThemeColours(int theme);
// "curve1" .. "phgrid" by colour index.
const char* ColourKey(int index);

// No TAB, CR or LF, no spaces at either end, at most 32 bytes, cut before a partial UTF-8 character.
std::string CleanSettingValue(std::string_view text);

struct ColourSettings {
  int32_t theme = 0;
  ColourSet colours = ThemeColours(0);
  std::array<ColourSet, kColourKinds> moduleColours;
  std::array<int8_t, kColourKinds> moduleTheme{};
  int32_t skin = 0;  // 0 modern, 1 vintage
  std::array<int8_t, kColourKinds> moduleSkin;  // -1 follows skin
  int32_t vintageWear = 1, vintageGlow = 1, vintageLamp = 1, vintageFlicker = 0;
  bool surfaceLight = true;

  ColourSettings();
  bool operator==(const ColourSettings&) const = default;
  void FillModuleColours(const ColourSet& set);
  void ApplyTheme(int theme);
  void SetModulePalette(int kind, int theme);
  // The look a module kind is drawn in: its own, else the global one.
  int EffectiveSkin(int kind) const;
};

// The module index in front of a key's "." (1 or 2 digits, below 16), else -1.
int ParseModuleIndex(std::string_view text);
ColourSettings ParseColoursText(std::string_view text);
std::string FormatColoursText(const ColourSettings& settings);
ColourSettings LoadColoursFile(const std::string& path);
bool WriteColoursFile(const std::string& path, const ColourSettings& settings);

std::string ColoursCfgPath();
std::string MyColoursCfgPath();
std::string PresetsCfgPath();

// Loaded from colours.cfg on first use (thread-safe); then UI thread only.
ColourSettings& ColourSettingsInstance();
void SaveColourSettings();

// Saved colour sets: the five colours of one colour group under a name.
struct ModuleColourSet {
  std::string name;
  int32_t group = 0;
  std::array<Rgb, 5> colours{};
  bool operator==(const ModuleColourSet&) const = default;
};
constexpr int kMaxSetsPerGroup = 8;

// Group 0..4 to module kind (0, 1, 2, 6, 9) and back (-1 for kinds without a group).
int ColourGroupModuleKind(int group);
int ModuleColourSlot(int kind);
void ApplyModuleColourSet(ColourSettings& settings, const ModuleColourSet& set);
ModuleColourSet MakeModuleColourSet(const ColourSettings& settings, int group, std::string_view name);
// Replaces the set of the same group and name (ASCII case ignored) or appends; false for an empty name or a
// ninth set of a group.
bool StoreModuleColourSet(std::vector<ModuleColourSet>& list, const ModuleColourSet& set);
std::vector<ModuleColourSet> ParseMyColoursText(std::string_view text);
std::string FormatMyColoursText(const std::vector<ModuleColourSet>& list);
std::vector<ModuleColourSet> LoadMyColoursFile(const std::string& path);
bool WriteMyColoursFile(const std::string& path, const std::vector<ModuleColourSet>& list);
std::vector<ModuleColourSet>& SavedModuleColourSets();
void SaveModuleColourSets();

// Compares names with a..z folded to A..Z.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
