#pragma once
// The one kind of failure kvhost reports: a message fit for a single line on stderr.
#include <stdexcept>
#include <string>

namespace kvhost {

class HostError : public std::runtime_error {
public:
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kvhost
