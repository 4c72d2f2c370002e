#pragma once
// Where a browser finds the remote display: the computer's address in the local network and its ".local" name.
#include <cstdint>
#include <string>

#include "HttpRequest.h"

// The local IPv4 address of the default route, found without sending anything; empty without a network.
std::string LocalIPv4Address();
// The host name as a multicast-DNS name; empty when the name cannot be one.
std::string LocalHostName();
// The host name up to its first dot; empty when unknown.
std::string ShortHostName();

// Every name and address under which a browser may reach this server on port (see IsAddressedToUs).
ServedNames LocalServedNames(int32_t port);

// The rules of the two names above, for a given host name.
std::string MdnsNameOf(const std::string& hostName);
std::string ShortNameOf(const std::string& hostName);

// The view's copy of the server status.
struct RemoteDisplayAddress {
  bool shown = false;
  bool running = false;
  int32_t port = 0;
  int32_t displays = 0;
  std::string address;
  std::string error;
  std::string hostName;

  std::string Url() const;
  std::string HostNameUrl() const;
  bool operator==(const RemoteDisplayAddress&) const = default;
};
