// The German notices and the reading of typed numbers.
#include <cmath>
#include <string>

#include "Editor.h"
#include "shared/ui/CNumbers.h"

namespace levora::ui {

// A negative slot gathers all used instances, any other value just that one. Masters, instances
// with a locked applied gain and those that did get a signal are skipped. An empty string means
// there is nothing to report.
std::string NothingMeasuredNotice(Registry& registry, int32_t slot)
{
  std::vector<std::string> names;
  for (int32_t s : registry.UsedSlots()) {
    if (slot >= 0 && s != slot) continue;
    const InstanceSlot& is = registry.slots[s];
    if (is.isMaster.load(std::memory_order_relaxed) || is.lockAppliedGain.load(std::memory_order_relaxed) ||
        !is.noSignal.load(std::memory_order_relaxed))
      continue;
    names.push_back(registry.InstanceName(s));
  }
  if (names.empty()) return {};
  const std::string closing = ". GAIN STAGE lässt ihren Gain unverändert.";
  if (slot >= 0) return "Nichts gemessen: Die Spur hat beim LEARN kein Signal bekommen. GAIN STAGE lässt ihren Gain unverändert.";
  const size_t n = names.size();
  std::string list;
  // Names up to four instances and counts the rest: six names end in "und 2 weitere".
  for (size_t i = 0; i < n && i < 4; ++i) list += (i ? ", \"" : "\"") + names[i] + "\"";
  if (n > 4) list += " und " + kelvara::ui::FormatC("%zu", n - 4) + " weitere";
  const std::string prefix =
      n == 1 ? "Bei einer Spur wurde nichts gemessen: " : "Bei " + kelvara::ui::FormatC("%zu", n) + " Spuren wurde nichts gemessen: ";
  return prefix + list + closing;
}

std::string MasterConflictText(Registry& registry, int32_t slot)
{
  return "Master ist schon aktiv auf Kanal \"" + registry.InstanceName(slot) +
         "\". Es kann nur einen Master geben: dort zuerst ausschalten.";
}

// Accepts a decimal comma as well as a point. Text after the number isn't checked, and on failure
// out keeps its old value.
bool ParseTypedNumber(const std::string& text, double& out)
{
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = '.';
  const char* end = nullptr;
  const double v = kelvara::ui::ParseLeadingNumberC(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Keeps the offset between the set and the effective target. With -14 set, -12 effective and -10
// typed, the result is -12, which the same offset of 2 brings to -10.
double TargetForTyped(double currentTarget, double effectiveTarget, double typed)
{
  return currentTarget - effectiveTarget + typed;
}

}  // namespace levora::ui
