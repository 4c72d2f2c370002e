#pragma once
// The remote display's HTTP rules, apart from the sockets: when a request is complete, which path it asks for, whom
// it is meant for, where a display finds a place, and the byte-exact answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxRequestBytes = 8192;  // a longer request without the blank line is answered as it stands
constexpr int kMaxDisplays = 8;

// Complete once the blank line arrived or the request grew past kMaxRequestBytes.
bool IsRequestComplete(std::string_view request);
// The path of a "GET " request without its query; empty for any other method.
std::string RequestPath(std::string_view request);

// The names under which a browser reaches this machine: its interface addresses (IPv4, dotted), its host name with
// and without its domain, its ".local" name and "localhost"; and the port the server listens on.
struct ServedNames {
  std::vector<std::string> names;
  int32_t port = 0;
};
// Whether the request is meant for this server: its one Host header names this machine (case-insensitive, with or
// without the port). A request without a Host header passes only as HTTP/1.0, which did not need one. Anything else
// (a name that merely resolves here, as a web page's own name does after DNS rebinding) is refused.
bool IsAddressedToUs(std::string_view request, const ServedNames& served);

// Where a new display from peer (PeerOf its address) goes, given the peers of the connected displays, oldest first: a
// free place (kFreePlace), the place of the display at the returned index, which is closed, or none (kNoPlace). One
// address has at most half of the places while another wants one: beyond that its displays hold places only until
// a newcomer from elsewhere comes, which takes the place of that address's oldest display.
constexpr int kFreePlace = -1, kNoPlace = -2;
// The peer an IPv4 address (network order) counts as, for the display places and the waiting limit: every loopback
// address (127.0.0.0/8) is this machine, one peer, since any local program may bind all of them; any other address
// is a peer of its own.
uint32_t PeerOf(uint32_t address);
int DisplayPlace(const std::vector<uint32_t>& displayPeers, uint32_t peer);

std::string MakeHttpHeader(std::string_view status, std::string_view contentType, size_t contentLength,
                           bool closeAfter);

struct HttpAnswer {
  std::string bytes;       // header block and body
  bool stream = false;     // the connection becomes a display after these bytes
};

// The answer for a path of a request: addressedToUs as IsAddressedToUs says, displayPlace whether a display would
// find a place. The page and the frame text are fetched only for the paths that send them.
template <typename PageFn, typename FrameFn>
HttpAnswer AnswerRequest(const std::string& path, bool addressedToUs, bool displayPlace, PageFn&& page,
                         FrameFn&& frame);

HttpAnswer MakeAnswer(std::string_view status, std::string_view contentType, std::string_view body);

template <typename PageFn, typename FrameFn>
HttpAnswer AnswerRequest(const std::string& path, bool addressedToUs, bool displayPlace, PageFn&& page,
                         FrameFn&& frame)
{
  constexpr std::string_view kText = "text/plain; charset=utf-8";
  if (!addressedToUs) return MakeAnswer("421 Misdirected Request", kText, "Misdirected request");
  if (path == "/" || path == "/index.html") return MakeAnswer("200 OK", "text/html; charset=utf-8", page());
  if (path == "/frame") return MakeAnswer("200 OK", "application/json", frame());
  if (path == "/events") {
    if (!displayPlace) return MakeAnswer("503 Service Unavailable", kText, "Too many displays connected.");
    HttpAnswer a;
    a.bytes = MakeHttpHeader("200 OK", "text/event-stream", 0, false) + "retry: 1000\n\n";
    a.stream = true;
    return a;
  }
  if (path == "/favicon.ico") return MakeAnswer("204 No Content", kText, "");
  return MakeAnswer("404 Not Found", kText, "Not found");
}
