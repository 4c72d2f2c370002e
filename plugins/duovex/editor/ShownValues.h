#pragma once
// The values a frame of the editor is drawn from, noted in a fixed order: two equal records draw the same picture.
// Values that keep moving below what a picture can show are noted as drawn (a curve point as its place in the plot,
// clamped and rounded, a number as its text), so a meter at its floor or a decayed spectrum costs no frame.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::ui {

class ShownValues {
public:
  // Steps of a plot's height a curve point is rounded to: a fraction of a pixel at every editor size.
  static constexpr double kLevelSteps = 4096.0;

  void Clear()
  {
    mNumbers.clear();
    mTexts.clear();
  }
  // Every NaN is the same value here; -0 and +0 stay apart, as "%+.1f" prints them apart.
  void Note(double value) { mNumbers.push_back(std::isnan(value) ? kNaNBits : std::bit_cast<uint64_t>(value)); }
  void Note(std::string_view text)
  {
    mTexts.append(text);
    mTexts.push_back('\0');
  }
  void Note(const char* text) { Note(std::string_view(text)); }
  void Note(const std::string& text) { Note(std::string_view(text)); }
  // An object by its address (a prepared file, which never changes once made).
  void NoteIdentity(const void* object) { mNumbers.push_back(uint64_t(reinterpret_cast<uintptr_t>(object))); }
  // A value plotted between top and bottom as its place in the plot: NaN when it is not drawn (a gap), else its
  // distance from the top in kLevelSteps of the height, clamped to the plot as the drawing clamps it.
  void NoteLevel(double value, double top, double bottom)
  {
    if (!std::isfinite(value) || top == bottom) {
      Note(std::nan(""));
      return;
    }
    Note(std::round(std::clamp((top - value) / (top - bottom), 0.0, 1.0) * kLevelSteps));
  }

  bool operator==(const ShownValues&) const = default;

private:
  static constexpr uint64_t kNaNBits = 0x7FF8000000000000ull;
  std::vector<uint64_t> mNumbers;
  std::string mTexts;
};

}  // namespace kelvara::ui
