#pragma once
// The texts the editor shows under its knobs and reads back from the text entry. Independent of the C locale: a
// host that sets a decimal comma must not change what is shown or typed.
#include <string>
#include <utility>

namespace vrenn::ui {

// value with a fixed count of decimals, as "%+.Nf" when withSign, else "%.Nf".
std::string FormatFixed(double value, int decimals, bool withSign);

std::string FormatValue(int param, double value, bool outputIsMS);
// (ok, value): the typed text as a plain value clamped to the parameter's range.
std::pair<bool, double> ParseValue(int param, const std::string& text);

}  // namespace vrenn::ui
