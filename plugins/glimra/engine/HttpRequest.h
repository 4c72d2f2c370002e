#pragma once
// The remote display's HTTP rules, apart from the sockets: when a request is complete, which path it asks for, and
// the byte-exact answers.
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxRequestBytes = 8192;  // a longer request without the blank line is answered as it stands
constexpr int kMaxDisplays = 8;

// Complete once the blank line arrived or the request grew past kMaxRequestBytes.
bool IsRequestComplete(std::string_view request);
// The path of a "GET " request without its query; empty for any other method.
std::string RequestPath(std::string_view request);

std::string MakeHttpHeader(std::string_view status, std::string_view contentType, size_t contentLength,
                           bool closeAfter);

struct HttpAnswer {
  std::string bytes;       // header block and body
  bool stream = false;     // the connection becomes a display after these bytes
};

// The answer for a path; streamCount is the number of displays already connected. The page and the frame text
// are fetched only for the paths that send them.
template <typename PageFn, typename FrameFn>
HttpAnswer AnswerRequest(const std::string& path, int streamCount, PageFn&& page, FrameFn&& frame);

HttpAnswer MakeAnswer(std::string_view status, std::string_view contentType, std::string_view body);

template <typename PageFn, typename FrameFn>
HttpAnswer AnswerRequest(const std::string& path, int streamCount, PageFn&& page, FrameFn&& frame)
{
  constexpr std::string_view kText = "text/plain; charset=utf-8";
  if (path == "/" || path == "/index.html") return MakeAnswer("200 OK", "text/html; charset=utf-8", page());
  if (path == "/frame") return MakeAnswer("200 OK", "application/json", frame());
  if (path == "/events") {
    if (streamCount >= kMaxDisplays)
      return MakeAnswer("503 Service Unavailable", kText, "Too many displays connected.");
    HttpAnswer a;
    a.bytes = MakeHttpHeader("200 OK", "text/event-stream", 0, false) + "retry: 1000\n\n";
    a.stream = true;
    return a;
  }
  if (path == "/favicon.ico") return MakeAnswer("204 No Content", kText, "");
  return MakeAnswer("404 Not Found", kText, "Not found");
}
