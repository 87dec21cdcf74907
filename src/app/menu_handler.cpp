#include "app/menu_handler.h"

#include "app/window_actions.h"
#include "lanes/chat_lane_host.h"
#include "runtime/task_group.h"
#include "shell/app.h"
#include "support/diag.h"

namespace quorvex::app {
namespace {

// Runs an action on the target window: "<what>: no workspace window" without
// one, "<what> failed: <error>" when it fails.
template <class Action>
void on_target_window(shell::App& app, const std::string& what, Action&& action) {
  auto target = main_window_handle(app);
  if (!target) {
    diag::line(diag::kDesktop, what + ": no workspace window");
    return;
  }
  auto result = action(*target);
  if (!result.ok()) diag::line(diag::kDesktop, what + " failed: " + result.error());
}

// Awaits a window action and reports its failure as on_target_window does.
runtime::Task<void> report_window_task(std::string what, runtime::Task<Result<Json>> action) {
  auto result = co_await std::move(action);
  if (!result.ok()) diag::line(diag::kDesktop, what + " failed: " + result.error());
}

using WindowTask = runtime::Task<Result<Json>> (*)(shell::App&, std::string);

// The same for an action that may show a dialog: it runs as a task of the command-call group (no
// thread waits while the dialog is open) and is reported when it ends.
void on_target_window_task(shell::App& app, const std::string& what, WindowTask action) {
  auto target = main_window_handle(app);
  if (!target) {
    diag::line(diag::kDesktop, what + ": no workspace window");
    return;
  }
  auto task = [&app, what, label = *target, action] { return report_window_task(what, action(app, label)); };
  if (!app.call_tasks().spawn(std::move(task))) {
    diag::line(diag::kDesktop, what + ": the application is stopping");
  }
}

// Events for the page carry no payload and go to every window.
void emit_to_page(shell::App& app, const std::string& event) { (void)app.emit(event, nullptr); }

bool handle_first_tier(shell::App& app, const std::string& id) {
  if (id == "new_chat") {
    on_target_window_task(app, "new chat", &open_desk_chat);
  } else if (id == "open_folder") {
    on_target_window_task(app, "open folder", &open_or_create_workspace);
  } else if (id == "set_api_keys") {
    emit_to_page(app, "vantor://open-api-keys");
  } else if (id == "new_side_chat") {
    on_target_window(app, "new side chat", [&](const std::string& label) { return open_window_side_chat(app, label); });
  } else if (id == "reveal_in_finder") {
    auto target = main_window_handle(app);
    if (!target) return true;
    // The page reveals the folder; the core does it itself only when the
    // page cannot be told.
    if (app.emit("vantor://reveal-in-finder", nullptr).ok()) return true;
    auto revealed = reveal_chat_folder(app, *target, "");
    if (!revealed.ok()) diag::line(diag::kDesktop, "reveal in finder failed: " + revealed.error());
  } else if (id == "about_quorvex") {
    emit_to_page(app, "vantor://open-help-docs");
  } else if (id == "check_for_updates") {
    emit_to_page(app, "vantor://check-for-updates");
  } else {
    return false;
  }
  return true;
}

bool handle_second_tier(shell::App& app, const std::string& id) {
  if (id == "chat_text_zoom_in") {
    emit_to_page(app, "vantor://chat-text-zoom-in");
  } else if (id == "chat_text_zoom_out") {
    emit_to_page(app, "vantor://chat-text-zoom-out");
  } else if (id == "chat_text_zoom_reset") {
    emit_to_page(app, "vantor://chat-text-zoom-reset");
  } else if (id == "split_view") {
    on_target_window(app, "split view", [&](const std::string& label) {
      const bool split = app.state().get<lanes::ChatLaneHost>().window_layout(label) == lanes::WindowLayout::Columns;
      return open_split_view(app, label, !split);
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<shell::Menu> application_menus() {
  return {
      {"File",
       {{"open_folder", "Open Folder\u2026", "<Control>o"},
        {"reveal_in_finder", "Reveal Workspace Folder", "<Control><Shift>r"},
        {"", "", ""},
        {"set_api_keys", "API Keys\u2026", ""}}},
      {"Chat",
       {{"new_chat", "New Chat", "<Control>n"},
        {"new_side_chat", "New Side Chat", "<Control><Shift>n"}}},
      {"View",
       {{"split_view", "Split View", "<Control>backslash"},
        {"", "", ""},
        {"chat_text_zoom_in", "Zoom In", "<Control>equal"},
        {"chat_text_zoom_out", "Zoom Out", "<Control>minus"},
        {"chat_text_zoom_reset", "Actual Size", "<Control>0"}}},
      {"Help",
       {{"about_quorvex", "About Quorvex", ""},
        {"check_for_updates", "Check for Updates\u2026", ""}}},
  };
}

std::optional<std::string> main_window_handle(shell::App& app) {
  for (const auto& label : app.window_labels()) {
    if (label == "runtime-trace") continue;
    auto focused = app.backend().is_focused(label);
    if (focused.ok() && *focused) return label;
  }
  if (app.has_window("main")) return std::string("main");
  return std::nullopt;
}

void handle_menu_event(shell::App& app, const std::string& menu_id) {
  if (handle_first_tier(app, menu_id)) return;
  if (build_in_flight_menu(app, menu_id)) return;
  handle_second_tier(app, menu_id);
}

}  // namespace quorvex::app
