#pragma once
// Opening a web address, a mail address or a folder with the desktop's handler. The address goes to a fixed program
// as one argument (no shell), and only http, https, mailto and file addresses (or an absolute path) pass.
#include <string>

namespace kv::platform {

// The address as handed to the opener, or "" when it is refused: other schemes, control characters or white space
// in a URL, a URL without a host, relative paths. An absolute path becomes a percent-encoded file:// URL.
std::string OpenableAddress(const std::string& address);

// Starts the desktop's opener (xdg-open) with the address and does not wait for it. False when the address is
// refused or the program could not be started.
bool OpenLink(const std::string& address);

// As OpenLink with another opener program (found on PATH); for tests.
bool OpenLinkWith(const char* program, const std::string& address);

}  // namespace kv::platform
