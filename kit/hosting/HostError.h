#pragma once
// The one kind of failure inside the hosting layer: a message fit for a single line on stderr. The layer's public
// calls turn it into a result's text (GuardText); kvhost's own library throws it again for its command line.
#include <stdexcept>
#include <string>
#include <utility>

#include "Result.h"

namespace kvhost {

class HostError : public std::runtime_error {
public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// Runs `job`, turning whatever it throws into a text; empty when it returned.
template <typename Job>
std::string GuardText(Job&& job)
{
  try {
    job();
    return {};
  } catch (const std::exception& e) {
    return e.what()[0] ? e.what() : "unknown failure";
  } catch (...) {
    return "unknown failure";
  }
}

// A result's text thrown again, and a result's value or its text thrown: for code that works with exceptions.
inline void OrThrow(const std::string& error)
{
  if (!error.empty()) throw HostError(error);
}
template <typename T>
T OrThrow(Result<T> result)
{
  OrThrow(result.error);
  return std::move(result.value);
}

}  // namespace kvhost
