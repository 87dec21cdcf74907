#include "platform/gtk/app_scheme.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <libsoup/soup.h>

#include "platform/gtk/page_address.h"
#include "platform/gtk/served_heap_release.h"
#include "support/diag.h"

namespace quorvex::platform::gtk {
namespace {

struct Served {
  shell::AssetLookup assets;
  TransportRequests transport;
};

void delete_served(gpointer data) { delete static_cast<Served*>(data); }
void delete_body(gpointer data) {
  auto* body = static_cast<std::string*>(data);
  const std::size_t bytes = body->size();
  delete body;
  note_served_body_dropped(bytes);
}

// "text/html; charset=utf-8" -> "text/html": the response's content type
// takes a bare MIME type; the full text travels as the Content-Type header.
std::string bare_mime(const std::string& mime) {
  std::string bare = mime.substr(0, mime.find(';'));
  while (!bare.empty() && bare.back() == ' ') bare.pop_back();
  return bare.empty() ? "application/octet-stream" : bare;
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                           const std::string& mime, const std::string& policy) {
  const gsize size = body.size();
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), delete_body, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, bare_mime(mime).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

namespace {

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body, const std::string& mime,
            const std::string& policy = std::string()) {
  finish_scheme_request(request, status, reason, std::move(body), mime, policy);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const Served& served = *static_cast<Served*>(data);
  const shell::AssetLookup& assets = served.assets;
  const char* address = webkit_uri_scheme_request_get_uri(request);
  const std::optional<std::string> path = asset_path_of(address ? address : "");
  if (path && served.transport && served.transport(request, *path)) return;

  std::optional<shell::PageAsset> asset;
  if (path && assets) {
    try {
      asset = assets(*path);
    } catch (const std::exception& e) {
      diag::line(diag::kDesktop, "serving " + *path + " failed: " + e.what());
      finish(request, 500, "Internal Server Error", "Internal error", "text/plain; charset=utf-8");
      return;
    }
  }
  // A missing file is an ordinary HTTP-like answer, so fetch() sees a 404
  // and a failed script fires its error event; the page keeps running.
  if (!asset) {
    finish(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8");
    return;
  }
  finish(request, 200, "OK", std::move(asset->body), asset->mime_type, asset->content_security_policy);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, shell::AssetLookup assets, TransportRequests transport) {
  webkit_web_context_register_uri_scheme(context, shell::kPageScheme, serve,
                                         new Served{std::move(assets), std::move(transport)}, delete_served);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, shell::kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell::kPageScheme);
}

}  // namespace quorvex::platform::gtk
