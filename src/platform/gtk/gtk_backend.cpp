// The window backend's loop, its records and the questions the shell asks of them from any thread; how
// the backend's work is kept by concern is told in gtk_backend_impl.h.

#include "platform/gtk/gtk_backend.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/app_scheme.h"
#include "platform/gtk/gtk_backend_impl.h"
#include "shell/bridge_protocol.h"
#include "support/diag.h"
#include "support/fatal.h"

namespace quorvex::platform::gtk {

GtkBackend::GtkBackend(shell::AssetLookup assets, GtkBackendOptions options)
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

GtkBackend::~GtkBackend() {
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

int GtkBackend::run(std::function<void()> on_ready) {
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

void GtkBackend::request_exit(int code) {
  // The first request's code stands: the windows that close on the way out ask again with 0.
  bool first = false;
  if (exit_requested_.compare_exchange_strong(first, true)) exit_code_ = code;
  g_main_loop_quit(loop_);
  // A quit before the loop starts would be lost; the queued one is not.
  queue_.post([this] { g_main_loop_quit(loop_); });
}

void GtkBackend::run_on_main_thread(std::function<void()> work) {
  if (!queue_.post(std::move(work))) diag::line(diag::kDesktop, "main-thread work dropped: the event loop has ended");
}

std::vector<std::string> GtkBackend::window_labels() const {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

std::optional<shell::WindowPlace> GtkBackend::focused_window_place() const {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  std::optional<shell::WindowPlace> first;
  for (const auto& [label, record] : windows_) {
    if (!record->place) continue;
    if (record->active) return record->place;
    if (!first) first = record->place;
  }
  return first;
}

bool GtkBackend::has_window(const std::string& label) const {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  return windows_.count(label) != 0;
}

Result<bool> GtkBackend::is_focused(const std::string& label) const {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return Err("window not found: " + label);
  return it->second->active;
}

void GtkBackend::eval_in_page(const std::string& label, std::string script) {
  on_main([this, label, script = std::move(script)] {
    WindowRecord* record = find(label);
    if (record != nullptr && record->view != nullptr) evaluate(record->view, script);
  });
}

void GtkBackend::settle_call(const std::string& label, std::uint64_t document, std::uint64_t id, shell::Answer answer) {
  on_main([this, label, document, record = shell::bridge::settle_record(id, std::move(answer))]() mutable {
    if (WindowRecord* window = find(label)) window->channel.answer(document, std::move(record));
  });
}

void GtkBackend::deliver_event(const shell::EventView& event) {
  on_main([this, record = shell::bridge::event_record(event)]() mutable {
    std::vector<WindowRecord*> records = all_records();
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i]->channel.event(i + 1 == records.size() ? std::move(record) : record);
    }
  });
}

void GtkBackend::on_main(std::function<void()> work) {
  if (on_main_thread()) {
    work();
  } else if (!queue_.post(std::move(work))) {
    diag::line(diag::kDesktop, "window work dropped: the event loop has ended");
  }
}

WindowRecord* GtkBackend::find(const std::string& label) {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<WindowRecord*> GtkBackend::all_records() {
  std::lock_guard<std::mutex> lock(windows_mutex_);
  std::vector<WindowRecord*> out;
  for (auto& [label, record] : windows_) out.push_back(record.get());
  return out;
}

WindowRecord* GtkBackend::record_of_view(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(windows_mutex_);
  for (const auto& [label, record] : windows_) {
    if (record->view == view) return record.get();
  }
  return nullptr;
}

std::string GtkBackend::label_of_view(WebKitWebView* view) {
  const WindowRecord* record = record_of_view(view);
  return record != nullptr ? record->label : std::string();
}

void GtkBackend::evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  diag::line(diag::kDesktop, "automation session started");
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

WebKitWebView* GtkBackend::on_automation_web_view(WebKitAutomationSession*, gpointer data) {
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

}  // namespace quorvex::platform::gtk

namespace quorvex::platform {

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
