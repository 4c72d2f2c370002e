#include "HttpRequest.h"

bool IsRequestComplete(std::string_view request)
{
  return request.find("\r\n\r\n") != std::string_view::npos || request.size() > kMaxRequestBytes;
}

std::string RequestPath(std::string_view request)
{
  if (request.substr(0, 4) != "GET ") return {};
  std::string_view path = request.substr(4);
  if (const size_t space = path.find(' '); space != std::string_view::npos) path = path.substr(0, space);
  if (const size_t query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
  return std::string(path);
}

std::string MakeHttpHeader(std::string_view status, std::string_view contentType, size_t contentLength,
                           bool closeAfter)
{
  std::string h = "HTTP/1.1 ";
  h += status;
  h += "\r\nContent-Type: ";
  h += contentType;
  h += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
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
