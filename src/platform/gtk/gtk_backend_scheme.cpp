// The backend's schemes: the local files of the asset protocol, and the transport of the window's own page
// over the app's scheme (its calls posted, its feed read).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/app_scheme.h"
#include "platform/gtk/gtk_backend_impl.h"
#include "platform/gtk/page_address.h"
#include "platform/gtk/page_transport.h"
#include "support/diag.h"

namespace quorvex::platform::gtk {

void GtkBackend::set_local_file_source(shell::LocalFileSource source) {
  std::lock_guard<std::mutex> lock(local_files_mutex_);
  local_files_ = std::move(source);
}

void GtkBackend::register_local_file_scheme() {
  webkit_web_context_register_uri_scheme(context_, std::string(shell::kLocalFileScheme).c_str(), serve_local_file, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(shell::kLocalFileScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(shell::kLocalFileScheme).c_str());
}

void GtkBackend::serve_local_file(WebKitURISchemeRequest* request, gpointer data) {
  auto& self = *static_cast<GtkBackend*>(data);
  const char* address = webkit_uri_scheme_request_get_uri(request);
  const auto path = local_file_path_of(address != nullptr ? address : "");
  const std::string label = self.label_of_view(webkit_uri_scheme_request_get_web_view(request));
  shell::LocalFileSource source;
  {
    std::lock_guard<std::mutex> lock(self.local_files_mutex_);
    source = self.local_files_;
  }
  if (!path || label.empty() || !source) {
    finish_scheme_request(request, 403, "Forbidden", "Forbidden", "text/plain; charset=utf-8");
    return;
  }
  // The reply may come from any thread; the request is answered on the main thread.
  g_object_ref(request);
  source(label, std::filesystem::path(*path), [&self, request](Result<shell::LocalFile> file) {
    const bool queued = self.queue_.post([request, file = std::move(file)]() mutable {
      if (file.ok()) {
        finish_scheme_request(request, 200, "OK", std::move(file->body), file->mime_type);
      } else {
        finish_scheme_request(request, 403, "Forbidden", file.error(), "text/plain; charset=utf-8");
      }
      g_object_unref(request);
    });
    if (!queued) diag::line(diag::kDesktop, "local file answer dropped: the event loop has ended");
  });
}

WindowRecord* GtkBackend::own_page_of(WebKitURISchemeRequest* request, const char* method, std::string& document) {
  auto refuse = [&](const std::string& why) -> WindowRecord* {
    diag::line(diag::kDesktop, "page transport request refused: " + why);
    finish_scheme_request(request, 403, "Forbidden", "Forbidden", "text/plain; charset=utf-8");
    return nullptr;
  };
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  WindowRecord* record = record_of_view(view);
  if (record == nullptr) return refuse("not from a window's view");
  const char* address = webkit_web_view_get_uri(view);
  if (address == nullptr || !is_app_address(address)) return refuse("the view does not show the app's page");
  const char* asked = webkit_uri_scheme_request_get_http_method(request);
  if (asked == nullptr || std::string_view(asked) != method) return refuse("the method is not " + std::string(method));
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* key = headers != nullptr ? soup_message_headers_get_one(headers, kPageKeyHeader) : nullptr;
  if (key == nullptr || record->page_key.empty() || record->page_key != key) return refuse("not the window's key");
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  if (origin != nullptr && !is_page_origin(origin)) return refuse("from another origin");
  const char* id = soup_message_headers_get_one(headers, kPageDocumentHeader);
  if (id == nullptr || !is_document_id(id)) return refuse("no document named");
  document = id;
  return record;
}

bool GtkBackend::is_page_origin(std::string_view origin) {
  const std::string own = page_address("");
  return origin == std::string_view(own).substr(0, own.size() - 1);  // without the root's slash
}

bool GtkBackend::serve_transport(WebKitURISchemeRequest* request, const std::string& path) {
  const bool calls = path == kPageCallsPath;
  if (!calls && path != kPageFeedPath) return false;
  if (shutting_down_) {
    finish_scheme_request(request, 503, "Service Unavailable", "the application is closing", "text/plain; charset=utf-8");
    return true;
  }
  std::string document;
  WindowRecord* record = own_page_of(request, calls ? "POST" : "GET", document);
  if (record == nullptr) return true;
  if (calls) {
    take_calls(*record, request, document);
  } else {
    open_feed(*record, request, document);
  }
  return true;
}

void GtkBackend::open_feed(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document) {
  std::shared_ptr<PageFeed> feed = record.channel.open(document);
  if (!feed) {
    finish_scheme_request(request, 403, "Forbidden", "a later document replaced this one", "text/plain; charset=utf-8");
    return;
  }
  GInputStream* stream = feed->stream();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, -1);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, "application/x-ndjson");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/x-ndjson; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void GtkBackend::take_calls(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document) {
  const std::optional<std::uint64_t> number = record.channel.document(document);
  if (!number) {
    finish_scheme_request(request, 403, "Forbidden", "a later document replaced this one", "text/plain; charset=utf-8");
    return;
  }
  std::optional<std::vector<std::string>> messages = read_posted_messages(request_body(request));
  if (!messages) {
    diag::line(diag::kDesktop, "page transport request refused: the posted calls cannot be read");
    finish_scheme_request(request, 400, "Bad Request", "the posted calls cannot be read", "text/plain; charset=utf-8");
    return;
  }
  finish_scheme_request(request, 200, "OK", std::string(), "text/plain; charset=utf-8");
  // A call may close the window: its record is looked up again for each message.
  const std::string label = record.label;
  WebKitWebView* view = record.view;
  for (std::string& message : *messages) {
    WindowRecord* still = find(label);
    if (still == nullptr || still->view != view || shutting_down_ || !callbacks_.on_page_message) return;
    shell::PageSender sender{label, shell::permissions::CallContext::Local, nullptr};
    sender.document = *number;
    callbacks_.on_page_message(std::move(sender), std::move(message));
  }
}

std::string GtkBackend::request_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[16384];
  for (;;) {
    const gssize count = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (count <= 0) break;
    body.append(buffer, static_cast<std::size_t>(count));
  }
  g_object_unref(stream);
  return body;
}

}  // namespace quorvex::platform::gtk
