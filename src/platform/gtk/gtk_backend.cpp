// The window backend on GTK 3 and WebKitGTK 4.1: one GtkWindow per label,
// holding an optional menu bar and one web view that shows an embedded page
// from the application's own scheme.
//
// Threading: GTK is used on the main thread only (the thread that built the
// backend and runs the loop). Other threads hand work over through a queue
// drained from the GLib main context. Window labels and focus are mirrored
// under a mutex so that the questions the shell asks from any thread are
// answered without waiting for the main thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/app_scheme.h"
#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/main_thread_queue.h"
#include "platform/gtk/menu_bar.h"
#include "platform/gtk/page_address.h"
#include "platform/gtk/page_channel.h"
#include "platform/gtk/page_document.h"
#include "platform/gtk/page_transport.h"
#include "platform/gtk/upload_pool_release.h"
#include "shell/bridge_protocol.h"
#include "support/diag.h"
#include "support/fatal.h"
#include "support/json.h"
#include "support/uuid.h"

namespace quorvex::platform {
namespace gtk {
namespace {

// The handler a document other than the window's own page posts to (an HTML preview running
// scripts in a frame): it is a remote document's, answered through the promise its post returned.
// The window's own page speaks through the app's scheme instead (page_transport.h).
constexpr const char* kMessageHandler = "quorvex";
// How often a window's page is loaded again after its web process crashed, within kCrashWindow.
constexpr std::size_t kReloadsAfterCrashes = 3;
constexpr std::chrono::seconds kCrashWindow{60};
constexpr const char* kWindowCssClass = "quorvex-window";
// A reload reads the page's session storage in a world of its own, so no page script is in its way.
constexpr const char* kReloadWorld = "quorvex-reload";
constexpr const char* kReadSessionStorage =
    "JSON.stringify(Object.fromEntries(Array.from({ length: sessionStorage.length }, (_, i) => sessionStorage.key(i))"
    ".map((key) => [key, sessionStorage.getItem(key)])))";
constexpr guint kSessionStorageWaitSeconds = 2;

GdkRGBA to_gdk(shell::Rgba colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

std::string window_css(shell::Rgba colour) {
  std::ostringstream css;
  css << "window." << kWindowCssClass << " { background-color: rgba(" << int(colour.red) << ", "
      << int(colour.green) << ", " << int(colour.blue) << ", " << colour.alpha / 255.0 << "); }\n";
  // The menu bar is transparent in most themes; over the page colour its
  // theme-coloured labels would all but vanish, so it keeps the theme's own.
  css << "menubar { background-color: @theme_bg_color; }";
  return css.str();
}

Status window_not_found(const std::string& label) { return Err("window not found: " + label); }

class GtkBackend;

// One open window. The GTK pointers are touched on the main thread only;
// `active` is read from any thread under the backend's window mutex.
struct WindowRecord {
  GtkBackend* backend = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menu_bar = nullptr;
  GtkAccelGroup* accel_group = nullptr;  // owned by the window
  GtkCssProvider* css = nullptr;         // ours
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string page_key;  // every request of the window's own page's transport carries it
  PageChannel channel;   // answers and events on their way to the page (main thread)
  bool active = false;
  std::optional<shell::WindowPlace> place;  // as last configured; read under the window mutex
  std::string page;                           // the page the window loads, loaded again after a crash
  std::vector<std::chrono::steady_clock::time_point> crashes;  // the page's web process's, most recent last
  shell::Rgba background{};                   // as last applied; a view that replaces the page's takes it
  WebKitUserScript* restore_session = nullptr;  // puts a reloaded page's session storage back; ours
};

class GtkBackend final : public shell::Backend {
 public:
  GtkBackend(shell::AssetLookup assets, GtkBackendOptions options)
      : options_(std::move(options)), assets_(std::move(assets)), main_thread_(std::this_thread::get_id()) {
    if (Status opened = open_gtk_display(); !opened.ok()) fatal(opened.error());
    loop_ = g_main_loop_new(nullptr, FALSE);
    // One context per backend: the scheme is registered on it exactly once,
    // and its web process lives as long as the backend.
    context_ = webkit_web_context_new();
    // The pages are the application's own, served from memory: no page cache
    // and the smallest memory cache.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_app_scheme(context_, assets_, [this](WebKitURISchemeRequest* request, const std::string& path) {
      return serve_transport(request, path);
    });
    register_local_file_scheme();
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
  }

  ~GtkBackend() override {
    shutting_down_ = true;
    queue_.close_and_discard();
    std::vector<GtkWidget*> open;
    {
      std::lock_guard<std::mutex> lock(windows_mutex_);
      for (auto& [label, record] : windows_) {
        if (record->window != nullptr) open.push_back(record->window);
      }
    }
    for (GtkWidget* window : open) gtk_widget_destroy(window);
    {
      std::lock_guard<std::mutex> lock(windows_mutex_);
      windows_.clear();  // records whose window was never built
    }
    g_object_unref(context_);
    g_main_loop_unref(loop_);
  }

  void set_callbacks(shell::BackendCallbacks callbacks) override { callbacks_ = std::move(callbacks); }

  int run(std::function<void()> on_ready) override {
    main_thread_ = std::this_thread::get_id();
    if (!exit_requested_) {
      queue_.post([on_ready = std::move(on_ready)] {
        if (on_ready) on_ready();
      });
      g_main_loop_run(loop_);
    }
    loop_done_ = true;
    // Work queued before the loop ended still runs (it may answer a waiting
    // thread); later posts are refused.
    queue_.close_and_run_rest();
    return exit_code_;
  }

  void request_exit(int code) override {
    // The first request's code stands: the windows that close on the way out ask again with 0.
    bool first = false;
    if (exit_requested_.compare_exchange_strong(first, true)) exit_code_ = code;
    g_main_loop_quit(loop_);
    // A quit before the loop starts would be lost; the queued one is not.
    queue_.post([this] { g_main_loop_quit(loop_); });
  }

  void run_on_main_thread(std::function<void()> work) override {
    if (!queue_.post(std::move(work))) diag::line(diag::kDesktop, "main-thread work dropped: the event loop has ended");
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_.load(); }

  // ---- windows ----

  Status create_window(const shell::WindowConfig& config, const std::string& bridge_script) override {
    if (config.label.empty()) return Err("A window label is required.");
    if (!on_main_thread() && queue_.closed()) return Err("The window event loop has ended.");
    std::string key;
    {
      std::lock_guard<std::mutex> lock(windows_mutex_);
      if (windows_.count(config.label) != 0) {
        return Err("a window with label `" + config.label + "` already exists");
      }
      auto record = std::make_unique<WindowRecord>();
      record->backend = this;
      record->label = config.label;
      record->page_key = new_uuid_v4();
      key = record->page_key;
      windows_.emplace(config.label, std::move(record));
    }
    on_main([this, config, script = page_transport_prelude(key) + bridge_script] {
      if (WindowRecord* record = find(config.label)) build_window(*record, config, script);
    });
    return {};
  }

  std::vector<std::string> window_labels() const override {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, record] : windows_) labels.push_back(label);
    return labels;
  }

  std::optional<shell::WindowPlace> focused_window_place() const override {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    std::optional<shell::WindowPlace> first;
    for (const auto& [label, record] : windows_) {
      if (!record->place) continue;
      if (record->active) return record->place;
      if (!first) first = record->place;
    }
    return first;
  }

  bool has_window(const std::string& label) const override {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    return windows_.count(label) != 0;
  }

  Status set_title(const std::string& label, const std::string& title) override {
    if (!has_window(label)) return window_not_found(label);
    on_main([this, label, title] {
      WindowRecord* record = find(label);
      if (record != nullptr && record->window != nullptr) gtk_window_set_title(GTK_WINDOW(record->window), title.c_str());
    });
    return {};
  }

  Status set_background(const std::string& label, shell::Rgba colour) override {
    if (!has_window(label)) return window_not_found(label);
    on_main([this, label, colour] {
      WindowRecord* record = find(label);
      if (record != nullptr && record->window != nullptr) apply_background(*record, colour);
    });
    return {};
  }

  Result<bool> is_focused(const std::string& label) const override {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return Err("window not found: " + label);
    return it->second->active;
  }

  Status close_window(const std::string& label) override {
    if (!has_window(label)) return window_not_found(label);
    on_main([this, label] {
      WindowRecord* record = find(label);
      // Closing goes through the delete event, as a click on the close button does.
      if (record != nullptr && record->window != nullptr) gtk_window_close(GTK_WINDOW(record->window));
    });
    return {};
  }

  Status present_window(const std::string& label) override {
    if (!has_window(label)) return window_not_found(label);
    on_main([this, label] {
      WindowRecord* record = find(label);
      if (record == nullptr || record->window == nullptr) return;
      GtkWindow* window = GTK_WINDOW(record->window);
      gtk_window_deiconify(window);
      gtk_widget_show(record->window);
      gtk_window_present(window);
    });
    return {};
  }

  void eval_in_page(const std::string& label, std::string script) override {
    on_main([this, label, script = std::move(script)] {
      WindowRecord* record = find(label);
      if (record != nullptr && record->view != nullptr) evaluate(record->view, script);
    });
  }

  void settle_call(const std::string& label, std::uint64_t document, std::uint64_t id, shell::Answer answer) override {
    on_main([this, label, document, record = shell::bridge::settle_record(id, std::move(answer))]() mutable {
      if (WindowRecord* window = find(label)) window->channel.answer(document, std::move(record));
    });
  }

  void deliver_event(const shell::EventView& event) override {
    on_main([this, record = shell::bridge::event_record(event)]() mutable {
      std::vector<WindowRecord*> records = all_records();
      for (std::size_t i = 0; i < records.size(); ++i) {
        records[i]->channel.event(i + 1 == records.size() ? std::move(record) : record);
      }
    });
  }

  void set_menu(std::vector<shell::Menu> menus) override {
    on_main([this, menus = std::move(menus)]() mutable {
      menus_ = std::move(menus);
      for (WindowRecord* record : all_records()) {
        if (record->window != nullptr) install_menu_bar(*record);
      }
    });
  }

  void set_local_file_source(shell::LocalFileSource source) override {
    std::lock_guard<std::mutex> lock(local_files_mutex_);
    local_files_ = std::move(source);
  }

  std::optional<std::filesystem::path> pick_folder(const shell::DialogOptions& options) override {
    return pick(options, PickKind::Folder);
  }

  std::optional<std::filesystem::path> pick_file(const shell::DialogOptions& options) override {
    return pick(options, PickKind::File);
  }

 private:
  // Runs GTK work now when on the main thread, else hands it over.
  void on_main(std::function<void()> work) {
    if (on_main_thread()) {
      work();
    } else if (!queue_.post(std::move(work))) {
      diag::line(diag::kDesktop, "window work dropped: the event loop has ended");
    }
  }

  // Main thread only: the record stays valid until its window is destroyed.
  WindowRecord* find(const std::string& label) {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // Main thread only, as find.
  std::vector<WindowRecord*> all_records() {
    std::lock_guard<std::mutex> lock(windows_mutex_);
    std::vector<WindowRecord*> out;
    for (auto& [label, record] : windows_) out.push_back(record.get());
    return out;
  }

  static void evaluate(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  std::optional<std::filesystem::path> pick(const shell::DialogOptions& options, PickKind kind) {
    if (options_.dialog_answers) return options_.dialog_answers(options);
    auto show = [this, options, kind]() -> std::optional<std::filesystem::path> {
      if (loop_done_) return std::nullopt;  // no dialogs once the application is ending
      WindowRecord* parent = options.parent_window_label.empty() ? nullptr : find(options.parent_window_label);
      GtkWindow* parent_window = parent != nullptr && parent->window != nullptr ? GTK_WINDOW(parent->window) : nullptr;
      return run_pick_dialog(parent_window, options, kind);
    };
    // On the main thread the dialog's own loop blocks here until it closes.
    if (on_main_thread()) return show();
    // Elsewhere: hand the dialog over and wait. The promise is shared so
    // that work dropped unrun breaks it and the wait ends.
    auto promise = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
    auto answer = promise->get_future();
    if (!queue_.post([promise, show] { promise->set_value(show()); })) return std::nullopt;
    try {
      return answer.get();
    } catch (const std::future_error&) {
      diag::line(diag::kDesktop, "the main thread dropped the picker before it ran");
      return std::nullopt;
    }
  }

  // ---- local files of the asset protocol (main thread) ----

  void register_local_file_scheme() {
    webkit_web_context_register_uri_scheme(context_, std::string(shell::kLocalFileScheme).c_str(), serve_local_file, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(shell::kLocalFileScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(shell::kLocalFileScheme).c_str());
  }

  // The window whose view this is; null for none (or no view).
  WindowRecord* record_of_view(WebKitWebView* view) {
    if (view == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(windows_mutex_);
    for (const auto& [label, record] : windows_) {
      if (record->view == view) return record.get();
    }
    return nullptr;
  }

  std::string label_of_view(WebKitWebView* view) {
    const WindowRecord* record = record_of_view(view);
    return record != nullptr ? record->label : std::string();
  }

  static void serve_local_file(WebKitURISchemeRequest* request, gpointer data) {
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

  // ---- the window's own page's transport (main thread) ----

  // The window whose own page sent a request of the transport: the view that asked is a window's,
  // shows a page of the app's origin, and the request carries that window's key, comes from that
  // origin (when it names one) with the method the path takes, and names a document. Else null,
  // with the request refused.
  WindowRecord* own_page_of(WebKitURISchemeRequest* request, const char* method, std::string& document) {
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

  static bool is_page_origin(std::string_view origin) {
    const std::string own = page_address("");
    return origin == std::string_view(own).substr(0, own.size() - 1);  // without the root's slash
  }

  bool serve_transport(WebKitURISchemeRequest* request, const std::string& path) {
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

  // The response whose body is the document's feed, for as long as the document reads it.
  static void open_feed(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document) {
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

  // The calls of one post, handed to the shell in order once the post is answered.
  void take_calls(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document) {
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

  // The posted body: WebKit hands it over as a stream of bytes it already holds.
  static std::string request_body(WebKitURISchemeRequest* request) {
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

  // ---- building a window (main thread) ----

  void build_window(WindowRecord& record, const shell::WindowConfig& config, const std::string& page_script) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_role(gtk_window, config.label.c_str());
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    gtk_window_set_resizable(gtk_window, config.resizable);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), kWindowCssClass);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    record.window = window;
    record.box = box;
    record.css = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(record.css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    record.content = webkit_user_content_manager_new();
    g_signal_connect(record.content, "script-message-with-reply-received::quorvex", G_CALLBACK(on_script_message),
                     &record);
    webkit_user_content_manager_register_script_message_handler_with_reply(record.content, kMessageHandler, nullptr);
    // The bridge goes into the application's own pages only.
    const std::string origin_pattern = page_address("*");
    const gchar* allow[] = {origin_pattern.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(record.content, script);
    webkit_user_script_unref(script);

    record.view = new_view(record);

    apply_background(record, config.background);
    if (!menus_.empty()) install_menu_bar(record);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &record);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &record);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), &record);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &record);
    release_upload_pool_when_idle(window);

    gtk_widget_show_all(box);
    if (config.visible) {
      gtk_window_set_focus_on_map(gtk_window, config.focused);
      if (config.focused) {
        gtk_window_present(gtk_window);
      } else {
        gtk_widget_show(window);
      }
    }
    record.page = config.page;
    load_page(record, config.page);
  }

  // The window's web view, packed into its box and shown: a web process of its own draws it.
  WebKitWebView* new_view(WindowRecord& record) {
    const bool devtools = options_.devtools;
    // WebKitGTK binds no zoom keys (Ctrl with plus, minus, zero) and no
    // Ctrl+wheel zoom by itself, and nothing here adds them: text zoom is
    // the page's own.
    WebKitSettings* settings = webkit_settings_new();
    g_object_set(settings, "enable-javascript", TRUE, "enable-developer-extras", devtools,
                 "enable-write-console-messages-to-stdout", devtools, nullptr);
    if (!options_.accelerated_compositing) {
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                              record.content, "settings", settings, "is-controlled-by-automation",
                                              options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &record);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &record);
    gtk_box_pack_end(GTK_BOX(record.box), view, TRUE, TRUE, 0);
    gtk_widget_show(view);
    return WEBKIT_WEB_VIEW(view);
  }

  // A reload of the window's own page (the page's location.reload(), the keys, WebDriver's
  // refresh): the address the main frame shows, asked again.
  static bool reloads_own_page(WebKitWebView* view, WebKitNavigationAction* action, const char* address) {
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) return false;
    const char* shown = webkit_web_view_get_uri(view);
    return shown != nullptr && std::string_view(shown) == address && is_app_address(address);
  }

  // WebKit keeps part of every document a web process has shown (its native heaps grow with each
  // load and give nothing back while the process lives), so a reload of the page loads it into a
  // new view, drawn by a new web process, in place of the old one: the old view goes, and with
  // its web process all it held. The page starts afresh and reads its state from the core, as at
  // a start. Its session storage, which a reload keeps and a new view would not have, is read
  // from the old page first and put into the new one before the page's own scripts run.
  // Done from the loop, outside the policy callback that asked.
  void reload_in_fresh_process(WindowRecord& record, std::string address) {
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

  struct PendingReload {
    GtkBackend* backend;
    std::string label;
    WebKitWebView* asked;  // the view whose page asked; compared only, it may be gone
    std::string address;
    GCancellable* cancellable;
    guint give_up;
  };

  static gboolean give_up_session_storage(gpointer data) {
    auto* reload = static_cast<PendingReload*>(data);
    reload->give_up = 0;
    g_cancellable_cancel(reload->cancellable);
    return G_SOURCE_REMOVE;
  }

  static void on_session_storage_read(GObject* source, GAsyncResult* result, gpointer data) {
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

  // The page's session storage as read: a flat object of texts, nothing else.
  static std::optional<Json> session_entries(std::string_view text) {
    Result<Json> parsed = parse_json(text);
    if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
    for (const auto& [key, entry] : parsed.value().items()) {
      if (!entry.is_string()) return std::nullopt;
    }
    return std::move(parsed.value());
  }

  void swap_in_new_view(WindowRecord& record, const std::string& address, const std::optional<Json>& entries) {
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

  // The reloaded page has loaded (its session storage put back at its start): the script goes.
  static void on_new_view_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto& record = *static_cast<WindowRecord*>(data);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_new_view_load_changed), data);
    drop_restore_script(record);
  }

  static void drop_restore_script(WindowRecord& record) {
    if (record.restore_session == nullptr) return;
    webkit_user_content_manager_remove_script(record.content, record.restore_session);
    webkit_user_script_unref(record.restore_session);
    record.restore_session = nullptr;
  }

  // A page whose web process crashed (or was ended for its memory) is loaded again, so the window
  // does not stay blank: the page starts afresh and reads its state from the core, as at a start.
  // A page that keeps crashing is left after a few tries in a minute, the reason in the log.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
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

  struct PageDocument {
    std::string html;     // with its policy element
    std::string charset;  // of the asset's content type; empty: the page's own <meta charset>
  };

  std::optional<PageDocument> page_document(const std::string& address) {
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

  // The page's HTML goes to the view with the load, under the page's own address (its origin,
  // its later requests and the bridge's checks are those of the scheme's page), its policy in a
  // <meta> element: the web process starts parsing without asking the main thread for it. A page
  // that is missing, fails, is not HTML or cannot carry its policy so is asked for through the
  // scheme, which answers as it always has.
  void load_page(WindowRecord& record, const std::string& page) { load_address(record, page_address(page)); }

  void load_address(WindowRecord& record, const std::string& address) {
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

  static void delete_text(gpointer data) { delete static_cast<std::string*>(data); }

  void apply_background(WindowRecord& record, shell::Rgba colour) {
    // The window paints this behind everything until the page draws.
    const std::string css = window_css(colour);
    gtk_css_provider_load_from_data(record.css, css.c_str(), -1, nullptr);
    const GdkRGBA rgba = to_gdk(colour);
    webkit_web_view_set_background_color(record.view, &rgba);
    record.background = colour;
  }

  void install_menu_bar(WindowRecord& record) {
    if (record.menu_bar != nullptr) gtk_widget_destroy(record.menu_bar);
    if (record.accel_group != nullptr) gtk_window_remove_accel_group(GTK_WINDOW(record.window), record.accel_group);
    record.menu_bar = nullptr;
    record.accel_group = nullptr;
    if (menus_.empty()) return;

    record.accel_group = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(record.window), record.accel_group);
    g_object_unref(record.accel_group);  // the window holds it
    record.menu_bar = build_menu_bar(menus_, record.accel_group, [this](const std::string& id) {
      if (!shutting_down_ && callbacks_.on_menu) callbacks_.on_menu(id);
    });
    // A provider added to a widget styles that widget only, not its children.
    gtk_style_context_add_provider(gtk_widget_get_style_context(record.menu_bar), GTK_STYLE_PROVIDER(record.css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_box_pack_start(GTK_BOX(record.box), record.menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(record.box), record.menu_bar, 0);
    gtk_widget_show_all(record.menu_bar);
  }

  // ---- signals (main thread) ----

  // A script message is another document's than the window's own page (which posts through the
  // app's scheme): a frame's, say an HTML preview running scripts. It is answered through the
  // promise its post returned.
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto& record = *static_cast<WindowRecord*>(data);
    if (record.backend->shutting_down_) {
      webkit_script_message_reply_return_error_message(reply, "the application is closing");
      return TRUE;
    }
    if (!jsc_value_is_string(value)) {
      diag::line(diag::kDesktop, "page message dropped: not a string");
      webkit_script_message_reply_return_error_message(reply, "a page message must be a string");
      return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    std::string message = text != nullptr ? text : "";
    g_free(text);
    GtkBackend& self = *record.backend;
    shell::PageSender sender{record.label, shell::permissions::CallContext::Remote, nullptr};
    sender.reply = remote_reply(self, reply, jsc_value_get_context(value));
    if (self.callbacks_.on_page_message) {
      self.callbacks_.on_page_message(std::move(sender), std::move(message));
    } else {
      sender.reply(false, "the application does not take calls yet");
    }
    return TRUE;
  }

  // Answers the promise of a remote document's post, once, on the main thread.
  static std::function<void(bool, std::string)> remote_reply(GtkBackend& self, WebKitScriptMessageReply* reply,
                                                             JSCContext* context) {
    struct Pending {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
      ~Pending() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      }
    };
    std::shared_ptr<Pending> pending(
        new Pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))});
    return [&self, pending](bool ok, std::string text) {
      self.run_on_main_thread([pending, ok, text = std::move(text)] {
        if (ok) {
          JSCValue* result = jsc_value_new_from_json(pending->context, text.c_str());
          webkit_script_message_reply_return_value(pending->reply, result);
          g_object_unref(result);
        } else {
          webkit_script_message_reply_return_error_message(pending->reply, text.c_str());
        }
      });
    };
  }

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (address != nullptr && reloads_own_page(view, action, address)) {
          webkit_policy_decision_ignore(decision);
          auto& record = *static_cast<WindowRecord*>(data);
          record.backend->reload_in_fresh_process(record, address);
          return TRUE;
        }
        if (address != nullptr && may_navigate_to(address)) return FALSE;
        // Opening outside addresses in the system browser is a command of its own.
        diag::line(diag::kDesktop, std::string("navigation refused: ") + (address ? address : ""));
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // A response the view cannot show would otherwise turn into a
        // download into the user's folders.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  // A WebDriver session started: it drives the main window's page (else the first window's).
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    diag::line(diag::kDesktop, "automation session started");
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
  }

  static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
    auto& self = *static_cast<GtkBackend*>(data);
    std::lock_guard<std::mutex> lock(self.windows_mutex_);
    auto main = self.windows_.find("main");
    WindowRecord* record = main != self.windows_.end() ? main->second.get()
                                                       : (self.windows_.empty() ? nullptr : self.windows_.begin()->second.get());
    if (record == nullptr || record->view == nullptr) {
      diag::line(diag::kDesktop, "automation asked for a web view before a window was built");
      return nullptr;
    }
    return record->view;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& record = *static_cast<WindowRecord*>(data);
    GtkBackend& self = *record.backend;
    if (!self.shutting_down_ && self.callbacks_.on_window_event) {
      self.callbacks_.on_window_event(record.label, shell::WindowEventKind::CloseRequested);
    }
    return FALSE;  // go on and destroy the window
  }

  // Notes where the window now is, with its screen's work area, for the questions of other threads.
  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto& record = *static_cast<WindowRecord*>(data);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr) return FALSE;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    GdkRectangle work{};
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window)) {
      gdk_monitor_get_workarea(monitor, &work);
    }
    shell::WindowPlace place{{frame.x, frame.y, frame.width, frame.height}, {work.x, work.y, work.width, work.height}};
    std::lock_guard<std::mutex> lock(record.backend->windows_mutex_);
    record.place = place;
    return FALSE;
  }

  static void on_active_changed(GObject* window, GParamSpec*, gpointer data) {
    auto& record = *static_cast<WindowRecord*>(data);
    GtkBackend& self = *record.backend;
    const bool active = gtk_window_is_active(GTK_WINDOW(window));
    {
      std::lock_guard<std::mutex> lock(self.windows_mutex_);
      if (record.active == active) return;
      record.active = active;
    }
    if (!self.shutting_down_ && self.callbacks_.on_window_event) {
      self.callbacks_.on_window_event(record.label, active ? shell::WindowEventKind::Focused : shell::WindowEventKind::Unfocused);
    }
  }

  static void on_destroy(GtkWidget* window, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    GtkBackend& self = *record->backend;
    const std::string label = record->label;
    g_signal_handlers_disconnect_by_data(window, record);
    if (record->view != nullptr) g_signal_handlers_disconnect_by_data(record->view, record);
    if (record->content != nullptr) {
      drop_restore_script(*record);
      g_signal_handlers_disconnect_by_data(record->content, record);
      g_object_unref(record->content);
    }
    if (record->css != nullptr) g_object_unref(record->css);

    bool last = false;
    {
      std::lock_guard<std::mutex> lock(self.windows_mutex_);
      self.windows_.erase(label);  // frees the record
      last = self.windows_.empty();
    }
    if (self.shutting_down_) return;
    if (self.callbacks_.on_window_event) self.callbacks_.on_window_event(label, shell::WindowEventKind::Destroyed);
    if (last) {
      if (self.callbacks_.on_exit_requested) self.callbacks_.on_exit_requested();
      if (!self.exit_requested_) self.request_exit(0);
    }
  }

  shell::BackendCallbacks callbacks_;
  GtkBackendOptions options_;
  shell::AssetLookup assets_;  // the scheme's own copy serves the pages' requests
  std::atomic<std::thread::id> main_thread_;
  GMainLoop* loop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  MainThreadQueue queue_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> exit_requested_{false};
  std::atomic<bool> loop_done_{false};
  bool shutting_down_ = false;
  std::vector<shell::Menu> menus_;  // main thread only

  std::mutex local_files_mutex_;
  shell::LocalFileSource local_files_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
};

}  // namespace
}  // namespace gtk

Status open_gtk_display(DisplayGl gl) {
  if (gl == DisplayGl::kOff) {
    // GDK reads its GL switches (GDK_GL) once, while it reads its arguments, before the display
    // opens. The switch is there for that read only: the processes this one starts (WebKit's, the
    // terminals', the tools') inherit the environment as it was.
    ::setenv("GDK_GL", "disable", 1);
    gtk_parse_args(nullptr, nullptr);
    ::unsetenv("GDK_GL");
  }
  if (!gtk_init_check(nullptr, nullptr)) return Err("no display could be opened");
  return {};
}

std::unique_ptr<shell::Backend> make_gtk_backend(shell::AssetLookup assets, GtkBackendOptions options) {
  return std::make_unique<gtk::GtkBackend>(std::move(assets), std::move(options));
}

}  // namespace quorvex::platform
