// The remote display's reading of HTTP requests from the network: bytes arriving in pieces as the server receives
// them (up to 2,048 at a time), the completeness rule, the path, whom the request is meant for, where a display
// finds a place, and the answer. Whatever arrives, the answer is one well-formed response, a request for another
// host is refused, and the request never grows past its bound.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 3) return 0;
  // The first byte sets the piece size; the second the number of displays already connected, the third from which
  // of two addresses each came (bit i for display i, oldest first). The newcomer comes from the first address.
  const size_t piece = 1 + size_t(data[0]) * 8;
  std::vector<uint32_t> peers(size_t(data[1] % 10));
  for (size_t i = 0; i < peers.size(); ++i) peers[i] = (data[2] >> (i % 8)) & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

  std::string request;
  bool complete = false;
  for (size_t at = 0; at < bytes.size() && !complete; at += piece) {
    request.append(bytes.substr(at, piece));
    complete = IsRequestComplete(request);
  }
  if (request.size() > kMaxRequestBytes + piece) __builtin_trap();
  if (!complete) return 0;

  const std::string path = RequestPath(request);
  if (path.find('?') != std::string::npos || path.find(' ') != std::string::npos) __builtin_trap();
  if (!path.empty() && request.compare(0, 4, "GET ") != 0) __builtin_trap();
  const ServedNames served{{"localhost", "127.0.0.1", "glimra-box"}, 8470};
  const bool ours = IsAddressedToUs(request, served);

  // A display takes a free place, or that of the oldest display of the other address when it holds more than half.
  const int place = DisplayPlace(peers, 0);
  const auto others = size_t(std::count(peers.begin(), peers.end(), 1u));
  if (peers.size() < size_t(kMaxDisplays) && place != kFreePlace) __builtin_trap();
  if (place >= 0 && (peers[size_t(place)] != 1 || others <= size_t(kMaxDisplays) / 2 ||
                     std::find(peers.begin(), peers.end(), 1u) - peers.begin() != place))
    __builtin_trap();
  if (place == kNoPlace && (peers.size() < size_t(kMaxDisplays) || others > size_t(kMaxDisplays) / 2)) __builtin_trap();

  const std::string page = "<!doctype html>";
  const HttpAnswer answer = AnswerRequest(path, ours, place != kNoPlace, [&]() -> const std::string& { return page; },
                                          [] { return std::string("{\"v\":1}"); });
  if (answer.bytes.compare(0, 9, "HTTP/1.1 ") != 0) __builtin_trap();
  if (!ours && answer.bytes.compare(9, 24, "421 Misdirected Request\r") != 0) __builtin_trap();
  const size_t blank = answer.bytes.find("\r\n\r\n");
  if (blank == std::string::npos) __builtin_trap();
  const std::string_view head = std::string_view(answer.bytes).substr(0, blank);
  const size_t bodySize = answer.bytes.size() - blank - 4;
  if (answer.stream) {
    if (!ours || path != "/events" || place == kNoPlace || head.find("Content-Length") != std::string_view::npos)
      __builtin_trap();
  } else if (head.find("\r\nContent-Length: " + std::to_string(bodySize) + "\r\nConnection: close") ==
             std::string_view::npos) {
    __builtin_trap();
  }
  return 0;
}
