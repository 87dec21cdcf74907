// The reference for the window start-up bench: the smallest WebKitGTK window
// that shows a page, with the same toolkit, web context and automation hook
// as the application's window and nothing else. Its page draws a heading and
// marks "quorvex:start-view" and, two animation frames later,
// "quorvex:start-view-painted", as the application's start view does, so that
// the bench reads both the same way. Like the application, it lets
// WebKitWebDriver drive it when QUORVEX_AUTOMATION is set. With
// QUORVEX_REFERENCE_NO_COMPOSITING=1 it paints without compositing, as the
// application does on a machine without a GPU render node.
#include <cstdlib>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Reference</title>"
    "<style>html,body{margin:0;background:#0b0b0a;color:#d8d4cc;font-family:sans-serif}</style></head>"
    "<body><h2>Get started</h2><script>"
    "performance.mark('quorvex:start-view');"
    "requestAnimationFrame(function(){requestAnimationFrame(function(){"
    "performance.mark('quorvex:start-view-painted');});});"
    "</script></body></html>";

WebKitWebView* the_view = nullptr;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return the_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main() {
  const bool automation = std::getenv("QUORVEX_AUTOMATION") != nullptr;
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new();
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1584, 990);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WebKitSettings* settings = webkit_settings_new();
  if (std::getenv("QUORVEX_REFERENCE_NO_COMPOSITING") != nullptr) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  the_view = WEBKIT_WEB_VIEW(view);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(the_view, kPage, "about:blank");
  gtk_main();
  g_object_unref(context);
  return 0;
}
