/*
 * Answers requests for the page's own URI scheme from files compiled into the program.
 * Registration ties serve to a web context; serve then checks the address, turns the path into a
 * resource name and finishes the request exactly once, with the file and its headers or with a
 * not-found error.
 */
#include "shell/gtk/page_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>
#include <string_view>

// The built page, compiled into the program by glib-compile-resources.
extern "C" GResource* quorvelle_page_get_resource(void);

namespace quorvelle::shell::gtk {
namespace {

// Where the build put the page's files (CMakeLists.txt).
constexpr const char* kResourceRoot = QUORVELLE_PAGE_RESOURCES;

// Only the program's own files run; inline styles stay allowed because the
// view layer sets element styles.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Compares endings case-sensitively and takes the first match: "/app.mjs" passes over ".js", since
// its last three characters are "mjs", and gets its type from ".mjs". A new kind of script or
// stylesheet needs an entry here, because nosniff makes the engine refuse one sent as the fallback
// type.
const char* mime_type_of(std::string_view path) {
  struct Entry {
    std::string_view extension;
    const char* type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"}, {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},   {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},  {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
      {".woff", "font/woff"}, {".txt", "text/plain"},
  };
  for (const Entry& entry : kTypes) {
    if (path.ends_with(entry.extension)) return entry.type;
  }
  return "application/octet-stream";
}

void finish_not_found(WebKitURISchemeRequest* request) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = webkit_uri_scheme_request_get_path(request);
  // The slash after the origin keeps out a longer host that merely starts with the same text. Two
  // dots are refused anywhere in the path, even inside a name such as "/a..b.js".
  if (uri.rfind(std::string(kPageOrigin) + "/", 0) != 0 || path.find("..") != std::string::npos) {
    finish_not_found(request);
    return;
  }
  // Done before the lookup and the type choice, so "/" is both found and typed as "/index.html".
  if (path.empty() || path == "/") path = "/index.html";

  g_autoptr(GBytes) bytes =
      g_resource_lookup_data(quorvelle_page_get_resource(), (kResourceRoot + path).c_str(),
                             G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) {
    finish_not_found(request);
    return;
  }
  // The stream holds its own reference to the bytes, so WebKit can go on reading after the local
  // ones are dropped on return.
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const char* mime_type = mime_type_of(path);
  webkit_uri_scheme_response_set_content_type(response, mime_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, so they repeat its type; with
  // nosniff, a stylesheet without one would be dropped.
  soup_message_headers_append(headers, "Content-Type", mime_type);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

// Marking the scheme secure makes WebKit treat the page as a secure origin, as it would one over
// HTTPS. Both settings belong to this context alone, so another context would need its own call
// before loading the page.
void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kPageScheme);
}

}  // namespace quorvelle::shell::gtk
