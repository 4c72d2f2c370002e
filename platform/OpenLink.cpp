/*
 * Starts a desktop opener as a separate process for an address that has first been checked and put
 * into a normal form. OpenLink goes through OpenLinkWith, which lets OpenableAddress decide: an
 * empty result means refusal, and no process is started then. A detached thread collects the
 * child's exit status, so the caller does not wait for the opener to end.
 */
#include "OpenLink.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "ThreadName.h"

extern char** environ;

namespace kv::platform {

namespace {
constexpr size_t kMaxAddressLength = 4096;

bool HasControlOrSpace(const std::string& s)
{
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

std::string Lower(std::string s)
{
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string FileURLFromPath(const std::string& path)
{
  static const char* const kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 15];
    }
  }
  return url;
}
}  // namespace

std::string OpenableAddress(const std::string& address)
{
  if (address.empty() || address.size() > kMaxAddressLength) return {};
  // A space passes here because an absolute path may hold one; addresses with a scheme meet the
  // stricter test below.
  if (std::any_of(address.begin(), address.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
      }))
    return {};
  if (address[0] == '/') return FileURLFromPath(address);

  const size_t colon = address.find(':');
  if (colon == std::string::npos || HasControlOrSpace(address)) return {};
  const std::string scheme = Lower(address.substr(0, colon));
  const std::string rest = address.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.rfind("//", 0) != 0) return {};
    // For "//host/x" the slash is found at 6, and 6 - 2 takes the four letters of "host"; with no
    // delimiter the count is huge and substr stops at the end.
    const std::string host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (host.empty() || host[0] == '@' || host[0] == ':') return {};
    return scheme + ":" + rest;
  }
  if (scheme == "mailto") return rest.empty() ? std::string() : scheme + ":" + rest;
  if (scheme == "file") return rest.rfind("///", 0) == 0 ? scheme + ":" + rest : std::string();
  return {};
}

bool OpenLinkWith(const char* program, const std::string& address)
{
  const std::string target = OpenableAddress(address);
  if (target.empty() || !program) return false;
  // argv takes writable characters, so both strings are copied, and the copies must live until the
  // spawn call returns.
  std::string prog = program, arg = target;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // The opener gets an empty signal mask: the program blocks SIGTERM in all its threads, and the opened browser
  // must not inherit that.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;
  // Reaped in the background so the opener never lingers as a zombie.
  std::thread([pid] {
    NameThisThread("KVOpenLinkWait");
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool OpenLink(const std::string& address) { return OpenLinkWith("xdg-open", address); }

}  // namespace kv::platform
