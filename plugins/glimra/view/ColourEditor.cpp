/*
 * Converts colours between RGB bytes and hue, saturation and value, translates look choices into
 * skins and themes, and carries out clicks and drags on the colours page. Edits go into the shared
 * settings, and state.colours is the view's copy of them. Clicks that change colours end in
 * CommitColours, which refreshes that copy, reloads the editor's values and saves. PickColour
 * updates the copy too but leaves saving open by setting coloursDirty.
 */
#include "ColourEditor.h"

#include <algorithm>
#include <cmath>

#include "AnalyzerView.h"
#include "kit/graphics/IGraphics.h"

Rgb HsvToRgb(float h, float s, float v)
{
  // The hue wraps, so 1.25 equals 0.25. There hp is 1.5, which is sector 1 with f = 0.5, and full
  // saturation and value give the bytes 128, 255, 0.
  const float hp = (h - std::floor(h)) * 6.0f;
  const int i = int(hp);
  const float f = hp - float(i);
  s = std::clamp(s, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float r, g, b;
  // For a tiny negative hue, h - floor(h) can round up to exactly 1, which makes i 6. The modulo
  // brings it back to sector 0, red.
  switch (i % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  auto byte = [](float x) { return uint8_t(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

Hsv RgbToHsv(const Rgb& c, float previousHue)
{
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out;
  out.s = mx > 0 ? d / mx : 0.0f;
  out.v = mx;
  if (d > 0) {
    float h = mx == r ? (g - b) / d : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    // With red the largest part and blue above green the sum is negative: 255, 0, 128 gives about
    // -0.084, which becomes 0.916.
    h /= 6;
    out.h = h < 0 ? h + 1 : h;
  }
  // Without this, the marker on the hue bar would jump to the top as soon as the edited colour
  // turned grey or black.
  if (out.s <= 0 || out.v <= 0) out.h = previousHue;
  return out;
}

const Rgb kSwatchColours[12] = {{62, 232, 242}, {178, 248, 252}, {96, 170, 255}, {150, 120, 255},
                                 {230, 110, 255}, {255, 120, 170}, {255, 92, 80},  {255, 183, 74},
                                 {240, 228, 66},  {130, 230, 110}, {60, 210, 160}, {228, 230, 234}};

const char* LookChoiceName(int choice)
{
  static const char* const kNames[7] = {"KELVARA", "VISIBLE LIGHT", "VINTAGE", "AMBER", "MONO", "CONTRAST", "CLASSIC"};
  return choice >= 0 && choice < 7 ? kNames[choice] : "";
}

int LookChoiceTheme(int choice)
{
  static constexpr int kThemes[7] = {0, 0, 0, 2, 3, 4, 5};
  return choice >= 0 && choice < 7 ? kThemes[choice] : 0;
}

int ModuleThemeIndex(const ColourSettings& colours, int kind)
{
  return std::clamp(int(colours.moduleTheme[size_t(std::clamp(kind, 0, kColourKinds - 1))]), 0, kThemeCount - 1);
}

int ModuleColoursParam(int kind)
{
  return kind == 0 ? 42 : kind == 6 ? 43 : kind == 7 ? 44 : -1;
}

int SelectedLookChoice(const ColourSettings& colours, const double* params, int kind)
{
  // The order of the tests matters. ChooseLook leaves theme and parameter as they are when it
  // selects vintage, so the skin has to win, and Visible Light shares theme 0 with choice 0, so
  // the parameter comes before the theme.
  if (colours.EffectiveSkin(kind) == 1) return kLookVintage;
  const int param = ModuleColoursParam(kind);
  if (param >= 0 && std::lround(params[param]) == 1) return kLookVisibleLight;
  // The inverse of the table in LookChoiceTheme, to be changed together with it: theme 2 comes
  // from choice 3 and leads back to it.
  static constexpr int kByTheme[kThemeCount] = {0, -1, 3, 4, 5, 6};
  return kByTheme[ModuleThemeIndex(colours, kind)];
}

bool HasOwnColours(const ColourSettings& colours, int kind)
{
  const int k = std::clamp(kind, 0, kColourKinds - 1);
  return colours.moduleColours[size_t(k)] != ThemeColours(ModuleThemeIndex(colours, k));
}

void AnalyzerView::ChooseLook(int choice)
{
  const int m = state.settingsModule;
  if (m < 0 || choice < 0 || choice > 6) return;
  ColourSettings& shared = ColourSettingsInstance();
  // Vintage changes nothing but the skin, so the module's theme and own colours stay stored. A
  // modern choice overwrites them with the colours of its theme.
  if (choice == kLookVintage) {
    if (m < kColourKinds) shared.moduleSkin[size_t(m)] = 1;
  } else {
    if (m < kColourKinds) shared.moduleSkin[size_t(m)] = 0;
    const int theme = LookChoiceTheme(choice);
    const size_t k = size_t(std::min(m, kColourKinds - 1));
    shared.moduleTheme[k] = int8_t(theme);
    shared.moduleColours[k] = ThemeColours(theme);
    // The other choices must write 0 here, or SelectedLookChoice would go on reporting Visible
    // Light.
    if (const int param = ModuleColoursParam(m); param >= 0) SetParam(param, choice == kLookVisibleLight ? 1 : 0);
  }
  CommitColours();
}

void AnalyzerView::ColourPageAction(const HitResult& hit)
{
  ColourSettings& shared = ColourSettingsInstance();
  std::vector<ModuleColourSet>& sets = SavedModuleColourSets();
  const bool inList = hit.index >= 0 && size_t(hit.index) < sets.size();
  switch (hit.item) {
    case HitModuleLightSwitch:
      shared.surfaceLight = hit.part == 1;
      CommitColours();
      break;
    case HitLookChoice: ChooseLook(hit.part); break;
    case HitSwatch: {
      if (hit.part < 0 || hit.part >= 12) break;
      // The row of the clicked swatch becomes the selected one before CommitColours, which then
      // loads the editor from the colour just set.
      state.colourIndex = std::clamp(hit.index, 0, kColourCount - 1);
      const size_t m = size_t(std::clamp(state.settingsModule, 0, kColourKinds - 1));
      shared.moduleColours[m][size_t(state.colourIndex)] = kSwatchColours[hit.part];
      CommitColours();
      break;
    }
    case HitColourSetEntry:
      if (!inList) break;
      ApplyModuleColourSet(shared, sets[size_t(hit.index)]);
      CommitColours();
      break;
    case HitColourSetDelete:
      if (!inList) break;
      // Deleting a set leaves the module's colours alone, so the list is saved by itself, without
      // CommitColours.
      sets.erase(sets.begin() + hit.index);
      SaveModuleColourSets();
      SyncFromPlugin();
      break;
    case HitVintageDetail: {
      // The order matches the rows in DrawVintageDetails, because hit.index is the row number.
      int32_t* fields[4] = {&shared.vintageWear, &shared.vintageGlow, &shared.vintageLamp, &shared.vintageFlicker};
      *fields[std::clamp(hit.index, 0, 3)] = std::clamp(hit.part, 0, 2);
      CommitColours();
      break;
    }
    default: break;
  }
}

void AnalyzerView::SaveColourSet(const std::string& typed)
{
  const std::string name = CleanSettingValue(typed);
  if (name.empty()) return;
  const ModuleColourSet set = MakeModuleColourSet(ColourSettingsInstance(), std::clamp(state.colourGroup, 0, 4), name);
  if (StoreModuleColourSet(SavedModuleColourSets(), set)) SaveModuleColourSets();
  state.savedColourSets = SavedModuleColourSets();
}

void AnalyzerView::SyncColourEditor()
{
  const ColourSettings& shared = ColourSettingsInstance();
  const int kind = std::clamp(state.settingsModule, 0, kColourKinds - 1);
  const int index = std::clamp(state.colourIndex, 0, kColourCount - 1);
  const Hsv hsv = RgbToHsv(shared.moduleColours[size_t(kind)][size_t(index)], state.editorHue);
  state.editorHue = hsv.h, state.editorSaturation = hsv.s, state.editorValue = hsv.v;
}

void AnalyzerView::CommitColours()
{
  state.colours = ColourSettingsInstance();
  SyncColourEditor();
  SaveColourSettings();
}

void AnalyzerView::PickColour(float x, float y)
{
  const ViewLayout l = BuildLayout(state);
  if (dragMode == HitHueBar) {
    // A hue of 1 would be stored as pure red and read back as 0, sending the marker from the
    // bottom of the bar to the top. At full saturation 0.999 is stored as 255, 0, 2, which reads
    // back as about 0.9987.
    state.editorHue = std::clamp((y - l.hueBar.y) / l.hueBar.h, 0.0f, 0.999f);
  } else {
    state.editorSaturation = std::clamp((x - l.colourField.x) / l.colourField.w, 0.0f, 1.0f);
    state.editorValue = 1 - std::clamp((y - l.colourField.y) / l.colourField.h, 0.0f, 1.0f);
  }
  ColourSettings& shared = ColourSettingsInstance();
  const int kind = std::clamp(state.settingsModule, 0, kColourKinds - 1);
  shared.moduleColours[size_t(kind)][size_t(std::clamp(state.colourIndex, 0, kColourCount - 1))] =
      HsvToRgb(state.editorHue, state.editorSaturation, state.editorValue);
  // The editor's values are not read back from the rounded bytes here, as SyncColourEditor would
  // do. At value 0 the saturation would come back as 0 and the marker would leave the pointer in
  // the middle of a drag.
  state.colours = shared;
  coloursDirty = true;
}
