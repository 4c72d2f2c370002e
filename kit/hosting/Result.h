#pragma once
// What a call of the hosting layer gives back: its value, or else the text of why there is none. The layer reports
// failures this way and never throws across its interface.
#include <string>
#include <utility>

namespace kvhost {

template <typename T>
struct Result {
  T value{};
  std::string error;  // empty when the call succeeded
  bool ok() const { return error.empty(); }
};

}  // namespace kvhost
