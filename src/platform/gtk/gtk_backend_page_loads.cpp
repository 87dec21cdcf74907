// How a window's page is loaded: its document handed to the view with the load, a reload into a new view
// drawn by a new web process with its session storage carried over, and a load again after a crash.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_backend_impl.h"
#include "platform/gtk/page_address.h"
#include "platform/gtk/page_document.h"
#include "support/diag.h"
#include "support/json.h"

namespace quorvex::platform::gtk {
namespace {

// How often a window's page is loaded again after its web process crashed, within kCrashWindow.
constexpr std::size_t kReloadsAfterCrashes = 3;
constexpr std::chrono::seconds kCrashWindow{60};
// A reload reads the page's session storage in a world of its own, so no page script is in its way.
constexpr const char* kReloadWorld = "quorvex-reload";
constexpr const char* kReadSessionStorage =
    "JSON.stringify(Object.fromEntries(Array.from({ length: sessionStorage.length }, (_, i) => sessionStorage.key(i))"
    ".map((key) => [key, sessionStorage.getItem(key)])))";
constexpr guint kSessionStorageWaitSeconds = 2;

}  // namespace

struct GtkBackend::PageDocument {
  std::string html;     // with its policy element
  std::string charset;  // of the asset's content type; empty: the page's own <meta charset>
};

struct GtkBackend::PendingReload {
  GtkBackend* backend;
  std::string label;
  WebKitWebView* asked;  // the view whose page asked; compared only, it may be gone
  std::string address;
  GCancellable* cancellable;
  guint give_up;
};

std::optional<GtkBackend::PageDocument> GtkBackend::page_document(const std::string& address) {
  const std::optional<std::string> path = asset_path_of(address);
  if (!path || !assets_) return std::nullopt;
  std::optional<shell::PageAsset> asset;
  try {
    asset = assets_(*path);
  } catch (const std::exception&) {
    return std::nullopt;  // the scheme's answer reports it
  }
  if (!asset) return std::nullopt;
  const std::string& mime = asset->mime_type;
  if (!is_html(mime)) return std::nullopt;
  std::optional<std::string> html = page_with_policy_element(asset->body, asset->content_security_policy);
  if (!html) return std::nullopt;
  return PageDocument{std::move(*html), charset_of(mime)};
}

void GtkBackend::load_page(WindowRecord& record, const std::string& page) { load_address(record, page_address(page)); }

void GtkBackend::load_address(WindowRecord& record, const std::string& address) {
  if (std::optional<PageDocument> document = page_document(address)) {
    auto* owned = new std::string(std::move(document->html));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), delete_text, owned);
    const std::string& charset = document->charset;
    webkit_web_view_load_bytes(record.view, bytes, "text/html", charset.empty() ? nullptr : charset.c_str(),
                               address.c_str());
    g_bytes_unref(bytes);
    return;
  }
  webkit_web_view_load_uri(record.view, address.c_str());
}

void GtkBackend::delete_text(gpointer data) { delete static_cast<std::string*>(data); }

void GtkBackend::reload_in_fresh_process(WindowRecord& record, std::string address) {
  const std::string label = record.label;
  WebKitWebView* asked = record.view;
  run_on_main_thread([this, label, asked, address = std::move(address)]() mutable {
    WindowRecord* still = find(label);
    if (still == nullptr || still->view != asked || shutting_down_) return;
    auto* reload = new PendingReload{this, label, asked, std::move(address), g_cancellable_new(), 0};
    // A page too busy to answer is reloaded without its session storage.
    reload->give_up = g_timeout_add_seconds(kSessionStorageWaitSeconds, give_up_session_storage, reload);
    webkit_web_view_evaluate_javascript(asked, kReadSessionStorage, -1, kReloadWorld, nullptr, reload->cancellable,
                                        on_session_storage_read, reload);
  });
}

gboolean GtkBackend::give_up_session_storage(gpointer data) {
  auto* reload = static_cast<PendingReload*>(data);
  reload->give_up = 0;
  g_cancellable_cancel(reload->cancellable);
  return G_SOURCE_REMOVE;
}

void GtkBackend::on_session_storage_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReload> reload(static_cast<PendingReload*>(data));
  if (reload->give_up != 0) g_source_remove(reload->give_up);
  g_object_unref(reload->cancellable);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  std::optional<Json> entries;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    entries = session_entries(text != nullptr ? text : "");
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) {
    diag::line(diag::kDesktop, std::string("the reloaded page's session storage was not read: ") + error->message);
    g_error_free(error);
  }
  GtkBackend& self = *reload->backend;
  WindowRecord* record = self.find(reload->label);
  if (record == nullptr || record->view != reload->asked || self.shutting_down_) return;
  self.swap_in_new_view(*record, reload->address, entries);
}

std::optional<Json> GtkBackend::session_entries(std::string_view text) {
  Result<Json> parsed = parse_json(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  for (const auto& [key, entry] : parsed.value().items()) {
    if (!entry.is_string()) return std::nullopt;
  }
  return std::move(parsed.value());
}

void GtkBackend::swap_in_new_view(WindowRecord& record, const std::string& address, const std::optional<Json>& entries) {
  WebKitWebView* old = record.view;
  const bool focused = gtk_widget_has_focus(GTK_WIDGET(old));
  g_signal_handlers_disconnect_by_data(old, &record);
  drop_restore_script(record);  // of a reload whose page had not finished loading
  if (entries && !entries->empty()) {
    // The entries go in as a JSON literal, taken from the new page once its first load ends.
    const std::string literal = entries->dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string restore = "(() => { const entries = " + literal +
                                "; try { for (const [key, value] of Object.entries(entries)) "
                                "sessionStorage.setItem(key, value); } catch (error) {} })();";
    const std::string origin_pattern = page_address("*");
    const gchar* allow[] = {origin_pattern.c_str(), nullptr};
    record.restore_session = webkit_user_script_new(restore.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(record.content, record.restore_session);
  }
  record.view = new_view(record);
  g_signal_connect(record.view, "load-changed", G_CALLBACK(on_new_view_load_changed), &record);
  const GdkRGBA rgba = to_gdk(record.background);
  webkit_web_view_set_background_color(record.view, &rgba);
  load_address(record, address);
  gtk_widget_destroy(GTK_WIDGET(old));
  if (focused || gtk_window_is_active(GTK_WINDOW(record.window))) gtk_widget_grab_focus(GTK_WIDGET(record.view));
}

void GtkBackend::on_new_view_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto& record = *static_cast<WindowRecord*>(data);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_new_view_load_changed), data);
  drop_restore_script(record);
}

void GtkBackend::drop_restore_script(WindowRecord& record) {
  if (record.restore_session == nullptr) return;
  webkit_user_content_manager_remove_script(record.content, record.restore_session);
  webkit_user_script_unref(record.restore_session);
  record.restore_session = nullptr;
}

void GtkBackend::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went past its memory limit" : "crashed";
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(record.crashes, [now](auto at) { return now - at > kCrashWindow; });
  record.crashes.push_back(now);
  if (record.crashes.size() > kReloadsAfterCrashes) {
    diag::line(diag::kDesktop, "window " + record.label + ": its page's web process " + why +
                                   " again; not loaded again after " + std::to_string(kReloadsAfterCrashes) +
                                   " times in a minute");
    return;
  }
  diag::line(diag::kDesktop, "window " + record.label + ": its page's web process " + why + "; loading the page again");
  record.backend->load_page(record, record.page);
}

}  // namespace quorvex::platform::gtk
