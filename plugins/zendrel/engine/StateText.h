#pragma once
// Numbers of the stored state texts, printed and read with the C rules whatever the process locale.
#include <optional>
#include <string>
#include <string_view>

namespace zendrel {

// General notation with at most nine significant digits, like printf's "%.9g" in the C locale.
std::string FormatGeneral(double value);
// "ui %.3f %d" in the C locale.
std::string FormatEditorLine(double scale, int delaysInSamples);

// Reads space-separated fields one at a time; a field that is missing or not a whole number gives nothing and a
// non-finite number counts as absent.
class FieldReader {
public:
  explicit FieldReader(std::string_view text) : rest(text) {}
  std::optional<double> Number();
  std::optional<long long> Integer();

private:
  std::optional<std::string_view> Next();
  std::string_view rest;
};

}  // namespace zendrel
