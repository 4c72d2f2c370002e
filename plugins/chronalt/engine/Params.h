#pragma once
// The twelve host parameters of the time tracker, in host index order. None can be automated: they are settings
// of the project, not part of the music.
#include <array>

namespace chronalt {

enum ParamIndex : int {
  kTimerRunning,
  kCountOnTransport,
  kCountOnAudio,
  kHourlyRate,
  kCurrency,
  kIdlePause,
  kNameFromDaw,
  kTimeBudget,
  kDateFormat,
  kCountdownMode,
  kBudgetUnit,
  kMoneyBudget,
  kNumParams
};

enum class ParamKind { Switch, Number, List, Integer };

struct ParamSpec {
  const char* name;
  ParamKind kind;
  double defaultValue, minimum, maximum, step;
  const char* label;
  // Switch: off and on texts; List: the entries (unused ones null).
  std::array<const char*, 4> texts;
};

extern const std::array<ParamSpec, kNumParams> kParamTable;

// Budget unit entries.
constexpr int kBudgetUnitTime = 0;
constexpr int kBudgetUnitMoney = 1;

}  // namespace chronalt
