#pragma once
// The samples of one prepared file at the processing rate. Shared by the user-interface thread, the worker and the
// audio thread; never changed once published, so the audio thread reads it without a lock.
#include <vector>

namespace kelvara {

struct PreparedSource {
  std::vector<float> left;
  std::vector<float> right;  // as long as left
};

}  // namespace kelvara
