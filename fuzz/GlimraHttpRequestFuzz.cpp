// The remote display's reading of HTTP requests from the network: bytes arriving in pieces as the server receives
// them (up to 2,048 at a time), the completeness rule, the path, and the answer. Whatever arrives, the answer is
// one well-formed response and the request never grows past its bound.
#include <cstdint>
#include <string>
#include <string_view>

#include "HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2) return 0;
  // The first byte sets the piece size, the second the number of displays already connected.
  const size_t piece = 1 + size_t(data[0]) * 8;
  const int displays = data[1] % 10;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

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
  const std::string page = "<!doctype html>";
  const HttpAnswer answer = AnswerRequest(path, displays, [&]() -> const std::string& { return page; },
                                          [] { return std::string("{\"v\":1}"); });
  if (answer.bytes.compare(0, 9, "HTTP/1.1 ") != 0) __builtin_trap();
  const size_t blank = answer.bytes.find("\r\n\r\n");
  if (blank == std::string::npos) __builtin_trap();
  const std::string_view head = std::string_view(answer.bytes).substr(0, blank);
  const size_t bodySize = answer.bytes.size() - blank - 4;
  if (answer.stream) {
    if (path != "/events" || displays >= kMaxDisplays || head.find("Content-Length") != std::string_view::npos)
      __builtin_trap();
  } else if (head.find("\r\nContent-Length: " + std::to_string(bodySize) + "\r\nConnection: close") ==
             std::string_view::npos) {
    __builtin_trap();
  }
  return 0;
}
