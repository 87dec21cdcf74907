#include "app/window_actions.h"

#include <optional>
#include <vector>

#include "app/in_flight_menu.h"
#include "commands/core/service_context.h"
#include "desk/desk_chats.h"
#include "desk/side_chats.h"
#include "desk/workspace_open.h"
#include "shell/app.h"

namespace quorvex::app {
namespace {

template <class T>
Result<Json> as_json(const Result<T>& outcome) {
  if (!outcome.ok()) return Err(outcome.error());
  return Json(to_json(*outcome));
}

}  // namespace

runtime::Task<Result<Json>> open_desk_chat(shell::App& app, std::string window_label) {
  auto opened = co_await desk::open_desk_chat(commands::desk_context(app), app.runtime(), window_label);
  co_return as_json(opened);
}

runtime::Task<Result<Json>> open_or_create_workspace(shell::App& app, std::string window_label) {
  auto picked =
      co_await desk::open_or_create_workspace(commands::desk_context(app), app.runtime(), window_label);
  co_return as_json(picked);
}

Result<Json> open_window_side_chat(shell::App& app, const std::string& window_label) {
  return as_json(desk::open_window_side_chat(commands::desk_context(app), window_label));
}

Result<Json> open_split_view(shell::App& app, const std::string& window_label, bool split) {
  auto view = desk::open_split_view(commands::desk_context(app), window_label, split);
  if (!view.ok()) return Err(view.error());
  return Json(lanes::to_json(*view));
}

Status reveal_chat_folder(shell::App& app, const std::string& window_label, const std::string& chat_id) {
  return desk::reveal_chat_folder(commands::desk_context(app), window_label, chat_id);
}

bool build_in_flight_menu(shell::App& app, const std::string& menu_id) {
  // No Roduzazed controller hands its jobs to the menu yet: the job list reads as none.
  const app::InFlightJobSource no_jobs = []() -> std::optional<std::vector<app::InFlightJob>> {
    return std::nullopt;
  };
  return app::handle_in_flight_menu_pick(app, menu_id, no_jobs);
}

}  // namespace quorvex::app
