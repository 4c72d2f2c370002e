/*
 * Holds the chosen theme's index in an atomic, clamped to 0..5 on both store and load.
 */
#include <algorithm>
#include <atomic>

#include "EditorStyle.h"

namespace kelvara::ui {

namespace {
std::atomic<int> gTheme{0};
}

int CurrentThemeIndex() { return std::clamp(gTheme.load(std::memory_order_relaxed), 0, 5); }
void SetCurrentThemeIndex(int index) { gTheme.store(std::clamp(index, 0, 5), std::memory_order_relaxed); }

}  // namespace kelvara::ui
