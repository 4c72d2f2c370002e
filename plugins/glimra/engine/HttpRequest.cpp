/*
 * Reads the raw text of an HTTP request and builds the bytes that answer it, without touching a
 * socket. Once a request is complete, its path and its Host header are taken from the same text,
 * and both results go into AnswerRequest, which composes its answers from the two builders at the
 * end. The rule for display places depends only on the peers passed in, so no call here leaves
 * state behind for the next.
 */
#include "HttpRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

bool IsRequestComplete(std::string_view request)
{
  return request.find("\r\n\r\n") != std::string_view::npos || request.size() > kMaxRequestBytes;
}

std::string RequestPath(std::string_view request)
{
  // The match is case-sensitive and includes the space. An empty path matches none of the known
  // ones, so AnswerRequest ends in 404 for "HEAD /" once the Host test has passed.
  if (request.substr(0, 4) != "GET ") return {};
  std::string_view path = request.substr(4);
  if (const size_t space = path.find(' '); space != std::string_view::npos) path = path.substr(0, space);
  if (const size_t query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
  return std::string(path);
}

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  auto same = [&](char x, char y) { return lower(x) == lower(y); };
  // The sizes go first: std::equal reads as many characters of b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

std::string_view Trimmed(std::string_view text)
{
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A Host value: a served name, then nothing or ":" and the served port.
bool IsServedHost(std::string_view host, const ServedNames& served)
{
  // Without a colon the position is npos and the name is the whole value. The port is compared as
  // text, so "localhost:" and a port with a leading zero are refused.
  const size_t colon = host.rfind(':');
  const std::string_view name = host.substr(0, colon);
  if (colon != std::string_view::npos && host.substr(colon + 1) != std::to_string(served.port)) return false;
  // An IPv6 literal ("[::1]") holds colons of its own; the server listens on IPv4 only.
  if (name.empty() || name.find(':') != std::string_view::npos) return false;
  return std::any_of(served.names.begin(), served.names.end(),
                     [&](const std::string& n) { return EqualIgnoringCase(name, n); });
}

}  // namespace

bool IsAddressedToUs(std::string_view request, const ServedNames& served)
{
  const std::string_view head = request.substr(0, request.find("\r\n\r\n"));
  std::string_view host;
  int hosts = 0;
  size_t lineStart = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineStart);
  while (lineStart != std::string_view::npos) {
    lineStart += 2;
    // The last header line has no line break left in head, so this is npos there: substr then
    // takes the rest and the loop ends.
    const size_t lineEnd = head.find("\r\n", lineStart);
    const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualIgnoringCase(line.substr(0, colon), "host")) {
      host = Trimmed(line.substr(colon + 1));
      // Counted rather than stopping at the first, so that two Host headers are refused even when
      // both name this machine.
      ++hosts;
    }
    lineStart = lineEnd;
  }
  if (hosts == 0) {
    const size_t space = requestLine.rfind(' ');
    return space != std::string_view::npos && requestLine.substr(space + 1) == "HTTP/1.0";
  }
  return hosts == 1 && IsServedHost(host, served);
}

uint32_t PeerOf(uint32_t address)
{
  return (ntohl(address) >> 24) == 127 ? htonl(INADDR_LOOPBACK) : address;
}

int DisplayPlace(const std::vector<uint32_t>& displayPeers, uint32_t peer)
{
  if (displayPeers.size() < size_t(kMaxDisplays)) return kFreePlace;
  // Oldest first, so the first display found of an address holding more than half is that address's oldest.
  for (size_t i = 0; i < displayPeers.size(); ++i) {
    const uint32_t holder = displayPeers[i];
    // With 8 places an address must hold at least 5 displays before it loses one.
    if (holder != peer && std::count(displayPeers.begin(), displayPeers.end(), holder) > kMaxDisplays / 2)
      return int(i);
  }
  return kNoPlace;
}

std::string MakeHttpHeader(std::string_view status, std::string_view contentType, size_t contentLength,
                           bool closeAfter)
{
  std::string h = "HTTP/1.1 ";
  h += status;
  h += "\r\nContent-Type: ";
  h += contentType;
  h += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  // An event stream has no length known in advance, so its header leaves out both lines and
  // contentLength is ignored.
  if (closeAfter) {
    h += "Content-Length: ";
    h += std::to_string(contentLength);
    h += "\r\nConnection: close\r\n";
  }
  h += "\r\n";
  return h;
}

HttpAnswer MakeAnswer(std::string_view status, std::string_view contentType, std::string_view body)
{
  HttpAnswer a;
  a.bytes = MakeHttpHeader(status, contentType, body.size(), true);
  a.bytes += body;
  return a;
}
