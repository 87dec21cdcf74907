// The backend's windows: made, titled, coloured, closed and shown on the main thread, built with their
// web view, and the signals that tell the shell of them.

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_backend_impl.h"
#include "platform/gtk/page_address.h"
#include "platform/gtk/page_transport.h"
#include "platform/gtk/upload_pool_release.h"
#include "support/uuid.h"

namespace quorvex::platform::gtk {
namespace {

constexpr const char* kWindowCssClass = "quorvex-window";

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

}  // namespace

Status GtkBackend::create_window(const shell::WindowConfig& config, const std::string& bridge_script) {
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

Status GtkBackend::set_title(const std::string& label, const std::string& title) {
  if (!has_window(label)) return window_not_found(label);
  on_main([this, label, title] {
    WindowRecord* record = find(label);
    if (record != nullptr && record->window != nullptr) gtk_window_set_title(GTK_WINDOW(record->window), title.c_str());
  });
  return {};
}

Status GtkBackend::set_background(const std::string& label, shell::Rgba colour) {
  if (!has_window(label)) return window_not_found(label);
  on_main([this, label, colour] {
    WindowRecord* record = find(label);
    if (record != nullptr && record->window != nullptr) apply_background(*record, colour);
  });
  return {};
}

Status GtkBackend::close_window(const std::string& label) {
  if (!has_window(label)) return window_not_found(label);
  on_main([this, label] {
    WindowRecord* record = find(label);
    // Closing goes through the delete event, as a click on the close button does.
    if (record != nullptr && record->window != nullptr) gtk_window_close(GTK_WINDOW(record->window));
  });
  return {};
}

Status GtkBackend::present_window(const std::string& label) {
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

void GtkBackend::build_window(WindowRecord& record, const shell::WindowConfig& config, const std::string& page_script) {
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
  listen_to_script_messages(record);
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

WebKitWebView* GtkBackend::new_view(WindowRecord& record) {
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

void GtkBackend::apply_background(WindowRecord& record, shell::Rgba colour) {
  // The window paints this behind everything until the page draws.
  const std::string css = window_css(colour);
  gtk_css_provider_load_from_data(record.css, css.c_str(), -1, nullptr);
  const GdkRGBA rgba = to_gdk(colour);
  webkit_web_view_set_background_color(record.view, &rgba);
  record.background = colour;
}

gboolean GtkBackend::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& record = *static_cast<WindowRecord*>(data);
  GtkBackend& self = *record.backend;
  if (!self.shutting_down_ && self.callbacks_.on_window_event) {
    self.callbacks_.on_window_event(record.label, shell::WindowEventKind::CloseRequested);
  }
  return FALSE;  // go on and destroy the window
}

gboolean GtkBackend::on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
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

void GtkBackend::on_active_changed(GObject* window, GParamSpec*, gpointer data) {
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

void GtkBackend::on_destroy(GtkWidget* window, gpointer data) {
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

}  // namespace quorvex::platform::gtk
