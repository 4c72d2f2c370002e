/*
 * Answers the web view's requests for the front end straight from the program's memory.
 * indexEmbeddedAssets builds a lookup from path to table entry, registerAssetScheme hands that
 * index to WebKit as the handler's user data, and serveAsset looks up each request in it. Index
 * keys and values point into the asset table, so building the index copies no file content.
 */
#include "asset_scheme.h"

#include <string>

namespace pondrel::shell {

namespace {

constexpr std::string_view kShellPrefix = "__shell/";

void serveAsset(WebKitURISchemeRequest* request, gpointer userData) {
  const auto& assets = *static_cast<const AssetIndex*>(userData);
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);

  // "/index.html" is looked up as "index.html". The shell's own files sit in the same index, so a
  // path under the prefix is refused even when found, with the same error as a missing one.
  const auto found = assets.find(path);
  if (found == assets.end() || path.starts_with(kShellPrefix)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                webkit_uri_scheme_request_get_uri(request));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const Asset& asset = *found->second;
  // No free function is passed: the stream reads the embedded bytes in place and must not release
  // them.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset.data, static_cast<gssize>(asset.size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.size));
  const std::string mimeType(asset.mimeType);
  webkit_uri_scheme_response_set_content_type(response, mimeType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers set, the type must be among them too, or strict module and style loading refuses the file.
  soup_message_headers_append(headers, "Content-Type", mimeType.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

AssetIndex indexEmbeddedAssets() {
  AssetIndex index;
  // On a duplicate path, emplace keeps the first entry.
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i) index.emplace(kEmbeddedAssets[i].path, &kEmbeddedAssets[i]);
  return index;
}

void registerAssetScheme(WebKitWebContext* context, const AssetIndex& assets) {
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serveAsset, const_cast<AssetIndex*>(&assets),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace pondrel::shell
