#pragma once
// The rows of the module settings pages: one host parameter each, with its control, tab, column and texts. The
// page drawer, the layout, the hit test and the handlers all read this one table.
#include <string>
#include <vector>

enum SettingsRowKind { kRowChoice = 0, kRowStepper = 1, kRowSwitch = 2, kRowSlider = 3 };

struct SettingsRow {
  const char* label;
  int kind;
  int param;
  int tab;     // 0 ANALYZER .. 4 SCOPE
  int column;  // 0 left, 1 right
  float controlWidth;
  std::vector<const char*> valueTexts;
  std::vector<int> values;  // Choice: the parameter value of each segment
  double step;
  const char* format;  // null: a text stepper or no number
};

const std::vector<SettingsRow>& SettingsRows();
// The value as the row shows it, at most 31 characters.
std::string FormatSettingValue(const SettingsRow& row, double value);
// Slider position 0..100 for a pointer x over a row's rectangle.
double SettingsSliderValue(float left, float width, float x);
// The segment whose value equals the rounded value (the last such), -1 when none.
int ChoiceSegmentOf(const SettingsRow& row, double value);
