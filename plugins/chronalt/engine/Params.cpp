/*
 * Defines the plug-in's parameters in one constant table, giving each its kind, default, range,
 * step, unit and value labels.
 */
#include "Params.h"

namespace chronalt {

// List values are positions in their labels, so four currencies need a maximum of 3. The time
// budget steps by 1/60 h, which GetBudgetSeconds turns into 60 s.
const std::array<ParamSpec, kNumParams> kParamTable = {{
    {"Timer running", ParamKind::Switch, 1, 0, 1, 1, "", {"Paused", "Running"}},
    {"Count on transport", ParamKind::Switch, 1, 0, 1, 1, "", {"Off", "On"}},
    {"Count on audio", ParamKind::Switch, 1, 0, 1, 1, "", {"Off", "On"}},
    {"Hourly rate", ParamKind::Number, 50, 0, 1000, 1, "", {}},
    {"Currency", ParamKind::List, 0, 0, 3, 1, "", {"EUR", "USD", "GBP", "CHF"}},
    {"Idle pause", ParamKind::Integer, 5, 1, 60, 1, "min", {}},
    {"Project name from DAW", ParamKind::Switch, 1, 0, 1, 1, "", {"Off", "On"}},
    {"Time budget", ParamKind::Number, 0, 0, 1000, 1.0 / 60.0, "h", {}},
    {"Date format", ParamKind::List, 0, 0, 2, 1, "", {"DD.MM.YYYY", "YYYY-MM-DD", "MM/DD/YYYY"}},
    {"Countdown mode", ParamKind::Switch, 0, 0, 1, 1, "", {"Off", "On"}},
    {"Budget unit", ParamKind::List, 0, 0, 1, 1, "", {"Time", "Money"}},
    {"Money budget", ParamKind::Number, 0, 0, 1000000, 1, "", {}},
}};

}  // namespace chronalt
