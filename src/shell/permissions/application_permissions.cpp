#include "shell/permissions/application_permissions.h"

#include <string>

namespace quorvex::shell::permissions {
namespace {

using Names = std::vector<std::string>;

Manifest app_manifest() {
  const Names granted = {"version", "name", "shell_version", "identifier", "bundle_type",
                         "register_listener", "remove_listener", "supports_multiple_windows"};
  Names commands = granted;
  for (const char* command : {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
                              "remove_data_store", "set_app_theme", "set_dock_visibility"}) {
    commands.push_back(command);
  }
  return command_manifest("core:app", commands, granted);
}

Manifest menu_manifest() {
  const Names commands = {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get",
                          "popup", "create_default", "set_as_app_menu", "set_as_window_menu", "text",
                          "set_text", "is_enabled", "set_enabled", "set_accelerator",
                          "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
                          "set_checked", "set_icon"};
  return command_manifest("core:menu", commands, commands);
}

Manifest tray_manifest() {
  const Names commands = {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                          "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                          "set_icon_with_as_template", "set_show_menu_on_left_click"};
  return command_manifest("core:tray", commands, commands);
}

Manifest webview_manifest() {
  const Names defaults = {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
  Names commands = defaults;
  for (const char* command : {"create_webview", "create_webview_window", "print", "webview_close",
                              "set_webview_size", "set_webview_position", "set_webview_focus",
                              "set_webview_auto_resize", "set_webview_zoom", "set_webview_background_color",
                              "reparent", "clear_all_browsing_data", "webview_hide", "webview_show"}) {
    commands.push_back(command);
  }
  return command_manifest("core:webview", commands, defaults);
}

Manifest window_manifest() {
  const Names defaults = {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                          "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
                          "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                          "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor",
                          "monitor_from_point", "available_monitors", "cursor_position", "theme",
                          "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"};
  Names commands = defaults;
  for (const char* command :
       {"create", "center", "request_user_attention", "set_resizable", "set_maximizable", "set_minimizable",
        "set_closable", "set_title", "maximize", "unmaximize", "minimize", "unminimize", "show", "hide", "close",
        "destroy", "set_decorations", "set_shadow", "set_effects", "set_always_on_top", "set_always_on_bottom",
        "set_content_protected", "set_size", "set_min_size", "set_max_size", "set_size_constraints",
        "set_position", "set_fullscreen", "set_simple_fullscreen", "set_focus", "set_focusable",
        "set_skip_taskbar", "set_cursor_grab", "set_cursor_visible", "set_cursor_icon", "set_cursor_position",
        "set_ignore_cursor_events", "start_dragging", "start_resize_dragging", "set_progress_bar",
        "set_badge_count", "set_overlay_icon", "set_badge_label", "set_icon", "set_visible_on_all_workspaces",
        "set_title_bar_style", "set_theme", "toggle_maximize", "set_background_color", "set_enabled"}) {
    commands.push_back(command);
  }
  return command_manifest("core:window", commands, defaults);
}

// A manifest whose default set grants every command.
Manifest granting_all(std::string key, const Names& commands) { return command_manifest(std::move(key), commands, commands); }

}  // namespace

std::vector<Manifest> application_manifests() {
  std::vector<Manifest> manifests;
  manifests.push_back(command_manifest("core", {}, {},
                                       {"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"}));
  manifests.push_back(app_manifest());
  manifests.push_back(granting_all("core:event", {"listen", "unlisten", "emit", "emit_to"}));
  manifests.push_back(granting_all("core:image", {"new", "from_bytes", "from_path", "rgba", "size"}));
  manifests.push_back(menu_manifest());
  manifests.push_back(granting_all("core:path", {"resolve_directory", "resolve", "normalize", "join", "dirname",
                                                 "extname", "basename", "is_absolute"}));
  manifests.push_back(granting_all("core:resources", {"close"}));
  manifests.push_back(tray_manifest());
  manifests.push_back(webview_manifest());
  manifests.push_back(window_manifest());
  manifests.push_back(command_manifest("deep-link", {"get_current", "is_registered", "register", "unregister"},
                                       {"get_current"}));
  manifests.push_back(granting_all("process", {"exit", "restart"}));
  manifests.push_back(granting_all("store", {"load", "get_store", "set", "get", "has", "delete", "clear", "reset",
                                             "keys", "values", "entries", "length", "reload", "save"}));
  manifests.push_back(granting_all("updater", {"check", "download", "install", "download_and_install"}));
  return manifests;
}

Capability application_capability() {
  Capability capability;
  capability.identifier = "application-windows";
  capability.description = "What the application's own pages may call, in its main and workspace windows.";
  capability.windows = {"main", "runtime-trace", "workspace-*"};
  capability.context = CallContext::Local;
  capability.permissions = {"core:default",
                            "core:menu:default",
                            "core:window:allow-get-all-windows",
                            "core:window:allow-create",
                            "core:window:allow-set-focus",
                            "core:window:allow-start-dragging",
                            "core:webview:allow-get-all-webviews",
                            "core:webview:allow-create-webview-window",
                            "core:webview:allow-set-webview-focus",
                            "deep-link:default",
                            "process:default",
                            "store:default",
                            "updater:default"};
  return capability;
}

Result<PermissionTable> application_permission_table() {
  return resolve_permissions(application_manifests(), application_capability());
}

}  // namespace quorvex::shell::permissions
