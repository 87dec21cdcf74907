#pragma once
// The window backend on GTK 3 and WebKitGTK 4.1: one GtkWindow per label, holding an optional menu bar and
// one web view that shows an embedded page from the application's own scheme. Its work is kept by concern:
// the loop and the questions of other threads (gtk_backend.cpp), the windows (gtk_backend_windows.cpp), the
// file dialogs (gtk_backend_dialogs.cpp), the app's scheme and the local files (gtk_backend_scheme.cpp), the
// script messages of other documents (gtk_backend_script_messages.cpp), the navigation policy
// (gtk_backend_navigation.cpp), the page's loads, reloads and crashes (gtk_backend_page_loads.cpp) and the
// menus (gtk_backend_menus.cpp).
//
// Threading: GTK is used on the main thread only (the thread that built the backend and runs the loop).
// Other threads hand work over through a queue drained from the GLib main context. Window labels and focus
// are mirrored under a mutex so that the questions the shell asks from any thread are answered without
// waiting for the main thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/gtk/main_thread_queue.h"
#include "platform/gtk/page_channel.h"
#include "shell/backend.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::platform::gtk {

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

inline GdkRGBA to_gdk(shell::Rgba colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

class GtkBackend final : public shell::Backend {
 public:
  GtkBackend(shell::AssetLookup assets, GtkBackendOptions options);
  ~GtkBackend() override;

  // ---- the loop (gtk_backend.cpp) ----
  void set_callbacks(shell::BackendCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
  int run(std::function<void()> on_ready) override;
  void request_exit(int code) override;
  void run_on_main_thread(std::function<void()> work) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_.load(); }

  // ---- the windows: asked from any thread (gtk_backend.cpp), changed on the main thread
  // (gtk_backend_windows.cpp) ----
  Status create_window(const shell::WindowConfig& config, const std::string& bridge_script) override;
  std::vector<std::string> window_labels() const override;
  std::optional<shell::WindowPlace> focused_window_place() const override;
  bool has_window(const std::string& label) const override;
  Status set_title(const std::string& label, const std::string& title) override;
  Status set_background(const std::string& label, shell::Rgba colour) override;
  Result<bool> is_focused(const std::string& label) const override;
  Status close_window(const std::string& label) override;
  Status present_window(const std::string& label) override;
  void eval_in_page(const std::string& label, std::string script) override;
  void settle_call(const std::string& label, std::uint64_t document, std::uint64_t id, shell::Answer answer) override;
  void deliver_event(const shell::EventView& event) override;

  // ---- the menus (gtk_backend_menus.cpp) ----
  void set_menu(std::vector<shell::Menu> menus) override;

  // ---- the local files of the asset protocol (gtk_backend_scheme.cpp) ----
  void set_local_file_source(shell::LocalFileSource source) override;

  // ---- the dialogs (gtk_backend_dialogs.cpp) ----
  std::optional<std::filesystem::path> pick_folder(const shell::DialogOptions& options) override;
  std::optional<std::filesystem::path> pick_file(const shell::DialogOptions& options) override;

 private:
  struct PendingReload;
  struct PageDocument;

  // ---- the loop and the records (gtk_backend.cpp) ----
  // Runs GTK work now when on the main thread, else hands it over.
  void on_main(std::function<void()> work);
  // Main thread only: the record stays valid until its window is destroyed.
  WindowRecord* find(const std::string& label);
  // Main thread only, as find.
  std::vector<WindowRecord*> all_records();
  // The window whose view this is; null for none (or no view).
  WindowRecord* record_of_view(WebKitWebView* view);
  std::string label_of_view(WebKitWebView* view);
  static void evaluate(WebKitWebView* view, const std::string& script);
  // A WebDriver session started: it drives the main window's page (else the first window's).
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data);

  // ---- building a window and its signals (gtk_backend_windows.cpp, main thread) ----
  void build_window(WindowRecord& record, const shell::WindowConfig& config, const std::string& page_script);
  // The window's web view, packed into its box and shown: a web process of its own draws it.
  WebKitWebView* new_view(WindowRecord& record);
  void apply_background(WindowRecord& record, shell::Rgba colour);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  // Notes where the window now is, with its screen's work area, for the questions of other threads.
  static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data);
  static void on_active_changed(GObject* window, GParamSpec*, gpointer data);
  static void on_destroy(GtkWidget* window, gpointer data);

  // ---- the dialogs (gtk_backend_dialogs.cpp) ----
  std::optional<std::filesystem::path> pick(const shell::DialogOptions& options, PickKind kind);

  // ---- the local files and the window's own page's transport (gtk_backend_scheme.cpp, main thread) ----
  void register_local_file_scheme();
  static void serve_local_file(WebKitURISchemeRequest* request, gpointer data);
  // The window whose own page sent a request of the transport: the view that asked is a window's,
  // shows a page of the app's origin, and the request carries that window's key, comes from that
  // origin (when it names one) with the method the path takes, and names a document. Else null,
  // with the request refused.
  WindowRecord* own_page_of(WebKitURISchemeRequest* request, const char* method, std::string& document);
  static bool is_page_origin(std::string_view origin);
  bool serve_transport(WebKitURISchemeRequest* request, const std::string& path);
  // The response whose body is the document's feed, for as long as the document reads it.
  static void open_feed(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document);
  // The calls of one post, handed to the shell in order once the post is answered.
  void take_calls(WindowRecord& record, WebKitURISchemeRequest* request, const std::string& document);
  // The posted body: WebKit hands it over as a stream of bytes it already holds.
  static std::string request_body(WebKitURISchemeRequest* request);

  // ---- the script messages of other documents (gtk_backend_script_messages.cpp, main thread) ----
  // The window's content manager takes the script messages of its documents.
  static void listen_to_script_messages(WindowRecord& record);
  // A script message is another document's than the window's own page (which posts through the
  // app's scheme): a frame's, say an HTML preview running scripts. It is answered through the
  // promise its post returned.
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data);
  // Answers the promise of a remote document's post, once, on the main thread.
  static std::function<void(bool, std::string)> remote_reply(GtkBackend& self, WebKitScriptMessageReply* reply,
                                                             JSCContext* context);

  // ---- the navigation policy (gtk_backend_navigation.cpp, main thread) ----
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  // A reload of the window's own page (the page's location.reload(), the keys, WebDriver's
  // refresh): the address the main frame shows, asked again.
  static bool reloads_own_page(WebKitWebView* view, WebKitNavigationAction* action, const char* address);

  // ---- the page's loads, reloads and crashes (gtk_backend_page_loads.cpp, main thread) ----
  std::optional<PageDocument> page_document(const std::string& address);
  // The page's HTML goes to the view with the load, under the page's own address (its origin,
  // its later requests and the bridge's checks are those of the scheme's page), its policy in a
  // <meta> element: the web process starts parsing without asking the main thread for it. A page
  // that is missing, fails, is not HTML or cannot carry its policy so is asked for through the
  // scheme, which answers as it always has.
  void load_page(WindowRecord& record, const std::string& page);
  void load_address(WindowRecord& record, const std::string& address);
  static void delete_text(gpointer data);
  // WebKit keeps part of every document a web process has shown (its native heaps grow with each
  // load and give nothing back while the process lives), so a reload of the page loads it into a
  // new view, drawn by a new web process, in place of the old one: the old view goes, and with
  // its web process all it held. The page starts afresh and reads its state from the core, as at
  // a start. Its session storage, which a reload keeps and a new view would not have, is read
  // from the old page first and put into the new one before the page's own scripts run.
  // Done from the loop, outside the policy callback that asked.
  void reload_in_fresh_process(WindowRecord& record, std::string address);
  static gboolean give_up_session_storage(gpointer data);
  static void on_session_storage_read(GObject* source, GAsyncResult* result, gpointer data);
  // The page's session storage as read: a flat object of texts, nothing else.
  static std::optional<Json> session_entries(std::string_view text);
  void swap_in_new_view(WindowRecord& record, const std::string& address, const std::optional<Json>& entries);
  // The reloaded page has loaded (its session storage put back at its start): the script goes.
  static void on_new_view_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void drop_restore_script(WindowRecord& record);
  // A page whose web process crashed (or was ended for its memory) is loaded again, so the window
  // does not stay blank: the page starts afresh and reads its state from the core, as at a start.
  // A page that keeps crashing is left after a few tries in a minute, the reason in the log.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data);

  // ---- the menus (gtk_backend_menus.cpp, main thread) ----
  void install_menu_bar(WindowRecord& record);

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

}  // namespace quorvex::platform::gtk
