/*
 * Works out the names and addresses under which this machine can be reached, from the socket API
 * and the system's host name. The link functions turn one address or name into a URL, while
 * LocalServedNames gathers the whole set that the server compares requests with. Nothing is
 * cached: each call asks the system again, so a changed network shows up on the next call.
 * Failures give empty strings, or a shorter list.
 */
#include "RemoteAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace {

std::string HostName()
{
  char name[256] = {};
  // The last byte stays zero, so the name is terminated even if the system cuts it short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string MakeUrl(const std::string& host, int32_t port)
{
  if (host.empty() || port == 0) return {};
  return "http://" + host + ":" + std::to_string(port);
}

}  // namespace

std::string LocalIPv4Address()
{
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  std::string result;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(53);
  remote.sin_addr.s_addr = htonl(0xC0000201u);  // 192.0.2.1, a documentation address: only the route is asked
  // Connecting a datagram socket only makes the kernel pick a route and a source address, which
  // getsockname then reads; without a route it fails and the result stays empty.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[22] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr && local.sin_addr.s_addr != 0)
      result = text;
  }
  ::close(fd);
  return result;
}

std::string MdnsNameOf(const std::string& hostName)
{
  if (hostName.empty()) return {};
  // A bare ".local" fails the length test and ends as an empty label below. Otherwise the first
  // label counts: "studio.lan" gives "studio.local", while "my_pc" gives nothing because of the
  // underscore.
  if (hostName.size() > 6 && hostName.compare(hostName.size() - 6, 6, ".local") == 0) return hostName;
  const std::string label = hostName.substr(0, hostName.find('.'));
  if (label.empty()) return {};
  for (const char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return {};
  }
  return label + ".local";
}

std::string ShortNameOf(const std::string& hostName) { return hostName.substr(0, hostName.find('.')); }

ServedNames LocalServedNames(int32_t port)
{
  ServedNames served;
  served.port = port;
  served.names.push_back("localhost");
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text))
        served.names.push_back(text);
    }
    ::freeifaddrs(interfaces);
  }
  const std::string host = HostName();
  if (!host.empty()) {
    // "studio.lan" adds "studio.lan", "studio" and "studio.local"; a name without a dot is added
    // twice, which does no harm in a list of accepted names.
    for (const std::string& name : {host, ShortNameOf(host), MdnsNameOf(host)})
      if (!name.empty()) served.names.push_back(name);
    // A domain the machine reports besides its name (the NIS domain, when it is set).
    char domain[256] = {};
    // Only a name without a dot gets the domain appended; "(none)" is what Linux reports when no
    // domain is set.
    if (host.find('.') == std::string::npos && ::getdomainname(domain, sizeof domain - 1) == 0 && domain[0] &&
        std::string_view(domain) != "(none)")
      served.names.push_back(host + "." + domain);
  }
  return served;
}

std::string LocalHostName() { return MdnsNameOf(HostName()); }
std::string ShortHostName() { return ShortNameOf(HostName()); }

std::string RemoteDisplayAddress::Url() const { return MakeUrl(address, port); }
std::string RemoteDisplayAddress::HostNameUrl() const { return MakeUrl(hostName, port); }
