#pragma once
// Decoding, conversion and analysis of a file ask this often, so an instance that goes is never held by a file:
// its worker sets the flag and the work in progress ends within a piece of a few milliseconds.
#include <atomic>
#include <stdexcept>

namespace kelvara {

struct FileWorkCancelled : std::runtime_error {
  FileWorkCancelled() : std::runtime_error("Cancelled") {}
};

class CancelCheck {
public:
  CancelCheck() = default;  // never cancels
  explicit CancelCheck(const std::atomic<bool>& flag) : flag(&flag) {}

  bool Cancelled() const { return flag && flag->load(std::memory_order_relaxed); }
  void ThrowIfCancelled() const
  {
    if (Cancelled()) throw FileWorkCancelled();
  }

private:
  const std::atomic<bool>* flag = nullptr;
};

}  // namespace kelvara
