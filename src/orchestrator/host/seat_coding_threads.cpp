#include <utility>

#include "lanes/folder_bindings.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/job_notices.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "paths/brain_paths.h"
#include "records/record_json.h"
#include "registry/window_routing.h"
#include "support/text.h"
#include "workspace/visible_files_check.h"

namespace quorvex::orchestrator::host {
namespace {

inline constexpr const char* kControllerMissing = "Roduzazed host controller missing.";
inline constexpr const char* kSlotANotSeated =
    "Roduzazed coding thread A is not seated. Start seats chats before Send \u2014 do not attach to invent them.";
inline constexpr const char* kSlotBNotSeated =
    "Roduzazed coding thread B is not seated. Start seats both chats before Send \u2014 do not attach to invent "
    "them.";
inline constexpr const char* kSlotsNotDistinct = "Roduzazed requires distinct seated coding threads for slots A and B.";

// What the disk says before anything is seated: whether the folder holds a visible file, and, when
// the job has a pause seal, the slots it names.
struct SeatingGround {
  bool has_visible_files = false;
  bool resume = false;
  std::optional<std::string> slot_a;
  std::optional<std::string> slot_b;
};

std::optional<std::string> non_blank(const std::optional<std::string>& value) {
  if (!value || is_blank(*value)) return std::nullopt;
  return value;
}

Result<SeatingGround> read_seating_ground(const ports::AppPaths& paths, const std::string& root,
                                          const std::string& job_id) {
  SeatingGround ground;
  ground.has_visible_files = workspace::has_visible_files_in_folder(root, 0);
  auto brain = paths::workspace_brain_data_dir(paths, root);
  if (!brain.ok()) return Err("Could not resolve brain root: " + brain.error());
  ground.resume = orchestrator_seal_exists(*brain, job_id);
  if (!ground.resume) return ground;
  // A seal that cannot be read offers no slots; the job's record gives them.
  auto seal = read_orchestrator_seal(*brain, job_id);
  if (!seal.ok()) return ground;
  const std::optional<std::string>& first_a =
      seal->session.coding_thread_id ? seal->session.coding_thread_id : seal->thread_id;
  ground.slot_a = non_blank(first_a);
  ground.slot_b = non_blank(seal->session.coding_thread_id_b);
  return ground;
}

runtime::Task<Result<SeatedCodingThreads>> seat_body(std::shared_ptr<const OrchestratorHostServices> services,
                                                     std::string root_path, ProviderSettingsArg settings,
                                                     std::string job_id, std::optional<std::string> opening_message,
                                                     runtime::CancellationToken token) {
  using Answer = Result<SeatedCodingThreads>;
  if (token.is_cancelled()) co_return Answer(Err("cancelled"));
  auto read_ground = [&services, &root_path, &job_id] {
    return read_seating_ground(services->paths, root_path, job_id);
  };
  Result<SeatingGround> ground = co_await services->runtime.run_blocking(std::move(read_ground));
  if (!ground.ok()) co_return Answer(Err(ground.error()));

  if (!services->controller) co_return Answer(Err(kControllerMissing));
  orchestrator::table::OrchestratorHostController& controller = *services->controller;
  std::optional<std::string> slot_a = ground->slot_a;
  if (!slot_a) slot_a = orchestrator::table::orchestrator_job_thread_id(controller, job_id);
  if (!slot_a) co_return Answer(Err(kSlotANotSeated));
  std::optional<std::string> slot_b = ground->slot_b;
  if (!slot_b) slot_b = orchestrator::table::orchestrator_job_thread_id_b(controller, job_id);
  if (!slot_b) co_return Answer(Err(kSlotBNotSeated));
  if (trimmed(*slot_a) == trimmed(*slot_b)) co_return Answer(Err(kSlotsNotDistinct));

  // Binding looks at the folder on disk.
  auto bind = [&services, &root_path, &slot_a, &slot_b]() -> Status {
    for (const std::string* chat : {&*slot_a, &*slot_b}) {
      auto bound = lanes::bind_chat_folder(services->lanes.lanes(), *chat, root_path);
      if (!bound.ok()) return Err(bound.error());
    }
    return Status();
  };
  Status bound = co_await services->runtime.run_blocking(std::move(bind));
  if (!bound.ok()) co_return Answer(Err(bound.error()));

  orchestrator::table::attach_orchestrator_coding_threads(
      orchestrator::table::ControllerContext{controller, services->windows.events, services->stores.get()}, job_id, *slot_a,
      *slot_b);
  registry::WindowRouting& routing = services->windows.dispatch.routing();
  if (auto label = registry::lookup_job_window(routing, job_id)) {
    registry::bind_thread_window(routing, *slot_a, *label);
    registry::bind_thread_window(routing, *slot_b, *label);
  }

  Result<workspace::WorkspaceMap> map = co_await host::await_nonblank_chat_workspace_map(*services, *slot_a, "");
  if (!map.ok()) co_return Answer(Err(map.error()));

  const SeatedNotice notice{.job_id = job_id,
                            .thread_id = *slot_a,
                            .thread_id_b = *slot_b,
                            .root_path = root_path,
                            .resume = ground->resume,
                            .workspace_file_tree = map->workspace_file_tree,
                            .workspace_has_source_files = ground->has_visible_files};
  tools::emit_host_turn_notify(services->windows, "roduzazed_seated", records::to_json_value(notice));

  SeatedCodingThreads seated;
  if (opening_message && !is_blank(*opening_message)) {
    CodingThreadTurn opening;
    opening.job_id = job_id;
    opening.thread_id = *slot_a;
    opening.message = trimmed(*opening_message);
    opening.lane = "a";
    opening.settings = std::move(settings);
    opening.cancel = token;
    Result<CodingTurnOutcome> outcome = co_await run_coding_thread_turn(*services, std::move(opening));
    if (!outcome.ok()) co_return Answer(Err(outcome.error()));
    seated.opening = std::move(outcome).value();
  }
  seated.thread_id = std::move(*slot_a);
  seated.root_path = std::move(root_path);
  seated.workspace_map = std::move(map->workspace_file_tree);
  seated.thread_id_b = std::move(*slot_b);
  seated.has_visible_files = ground->has_visible_files;
  co_return Answer(std::move(seated));
}

}  // namespace

runtime::Task<Result<SeatedCodingThreads>> HostBackend::seat_coding_threads(
    std::string root_path, std::string outcome_intent, ProviderSettingsArg settings, std::string job_id,
    std::optional<std::string> opening_message, runtime::CancellationToken token) const {
  (void)outcome_intent;  // the desktop seats by the job's record and seal alone
  return seat_body(services_, std::move(root_path), std::move(settings), std::move(job_id),
                   std::move(opening_message), std::move(token));
}

}  // namespace quorvex::orchestrator::host
