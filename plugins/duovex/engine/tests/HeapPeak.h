#pragma once
// The most heap the calling thread held at once while a function ran, counted through the sanitizer runtime's
// allocation hooks (every malloc, new and realloc of the process, libraries' own included). Empty in a build
// without a sanitizer, where there are no hooks to count through.
#include <cstddef>
#include <functional>
#include <optional>

namespace duovex_test {

std::optional<size_t> PeakHeapBytes(const std::function<void()>& run);

}  // namespace duovex_test
