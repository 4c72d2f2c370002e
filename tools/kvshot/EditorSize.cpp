/*
 * Decides which size an editor is pictured at and words the note for a size that was changed. Both
 * functions ask Fixed first, so the size chosen and the reason given agree.
 */
#include "EditorSize.h"

#include <algorithm>

#include "kit/core/Config.h"

namespace kvshot {

namespace {

// An editor is fixed if its host cannot resize it or if both limits are set and equal in both
// directions.
bool Fixed(const iplug::Config& c)
{
  return !c.hostResize || (c.minWidth > 0 && c.minWidth == c.maxWidth && c.minHeight > 0 && c.minHeight == c.maxHeight);
}

// A limit of 0 is none.
int Within(int value, int low, int high)
{
  // With limits 400 and 0, 300 becomes 400 and 5000 stays. The upper limit is applied last and
  // wins over a greater lower one.
  if (low > 0) value = std::max(value, low);
  if (high > 0) value = std::min(value, high);
  return value;
}

std::string Text(EditorSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

EditorSize FitEditorSize(const iplug::Config& c, EditorSize current, EditorSize requested)
{
  if (Fixed(c)) return current;
  return {Within(requested.width, c.minWidth, c.maxWidth), Within(requested.height, c.minHeight, c.maxHeight)};
}

std::string SizeChangeNote(const iplug::Config& c, const std::string& product, EditorSize requested,
                           EditorSize pictured)
{
  if (requested.width == pictured.width && requested.height == pictured.height) return "";
  const std::string asked = "--size " + Text(requested) + ": ";
  if (Fixed(c)) return asked + product + "'s editor has the one size " + Text(pictured) + ", pictured so";
  // An unset limit reads as "any", not as 0.
  const auto limit = [](int v) { return v > 0 ? std::to_string(v) : std::string("any"); };
  return asked + product + "'s editor takes " + limit(c.minWidth) + "x" + limit(c.minHeight) + " to " +
         limit(c.maxWidth) + "x" + limit(c.maxHeight) + ", pictured at " + Text(pictured);
}

}  // namespace kvshot
