#include "peer/routes/job_attach.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/jobs/seat_job_threads.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "paths/own_folders.h"
#include "paths/same_path.h"
#include "paths/workspace_root.h"
#include "peer/routes/job_attach_window.h"
#include "peer/routes/job_ownership.h"
#include "peer/routes/job_window_request.h"
#include "support/text.h"

namespace quorvex::peer {
namespace {

using orchestrator::host::OrchestratorHostServices;

constexpr const char* kControllerMissing = "Roduzazed host controller missing.";

std::string not_a_folder(const std::string& root) { return "rootPath is not a folder: " + root; }

// What the attach filed, taken back when the window is not reached or refuses: the job's record of
// an earlier attach is put back, a fresh one removed.
struct FiledAttach {
  const OrchestratorHostServices& services;
  std::string job_id;
  std::optional<orchestrator::table::OrchestratorJobEntry> replaced;
  std::vector<std::string> threads;

  void take_back() const {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::unbind_job_window(routing, job_id);
    for (const std::string& thread : threads) registry::unbind_thread_window(routing, thread);
    orchestrator::table::forget_orchestrator_job(orchestrator::host::controller_context_of(services), job_id, replaced);
  }
};

// The window, whether the project folder is a folder and the threads an earlier attach of the job
// seated there, looked at on the blocking pool; there too the coding window is opened when no window
// shows the folder.
struct AttachGround {
  bool is_folder = false;
  std::optional<std::string> refusal;  // a folder no peer may open (paths/own_folders.h) or write into
  std::string folder;                  // the canonical project folder
  std::optional<std::string> window;
  bool named = false;                     // the peer named the window
  std::optional<std::string> not_opened;  // why no window could be opened
  std::optional<std::pair<std::string, std::string>> earlier_threads;
};

// The coding threads of a job the peer attached before in the same folder.
std::optional<std::pair<std::string, std::string>> threads_seated_before(
    const std::optional<orchestrator::table::OrchestratorJobEntry>& job, const std::string& root) {
  if (!job || !job->thread_id || !job->thread_id_b) return std::nullopt;
  if (is_blank(*job->thread_id) || is_blank(*job->thread_id_b) || *job->thread_id == *job->thread_id_b) {
    return std::nullopt;
  }
  if (!paths::is_same_path(job->project_folder, root)) return std::nullopt;
  return std::pair{*job->thread_id, *job->thread_id_b};
}

}  // namespace

runtime::Task<PeerReply> attach_peer_job(PeerRouteCall call) {
  const std::string root = body_text(call.body, {"rootPath", "root_path"});
  const std::string job_id = body_text(call.body, {"jobId", "job_id"});
  const std::string intent = body_text(call.body, {"outcomeIntent", "outcome_intent"});
  if (root.empty()) co_return peer_error(400, "rootPath is required.");
  if (job_id.empty()) co_return peer_error(400, "jobId is required.");
  if (intent.empty()) co_return peer_error(400, "outcomeIntent is required.");
  // A peer that attaches a job the user stopped takes it up again.
  call.controller->clear_cancelled_job(job_id);

  const std::shared_ptr<const OrchestratorHostServices> shared = call.services->roduzazed;
  const OrchestratorHostServices& services = *shared;
  if (!services.controller) co_return peer_error(500, kControllerMissing);
  const std::optional<orchestrator::table::OrchestratorJobEntry> earlier =
      orchestrator::table::orchestrator_job_record(*services.controller, job_id);
  // A peer never takes over a job that Quorvex runs.
  if (earlier && earlier->run_owner != kPeerRunOwner) co_return peer_error(409, run_by_vantor_text(job_id));

  auto look = [peer_services = call.services, body = call.body, root, earlier]() {
    AttachGround ground;
    std::error_code error;
    ground.is_folder = std::filesystem::is_directory(root, error);
    if (!ground.is_folder) return ground;
    // The folder is outside input: it passes the checks of every folder a peer names and those a
    // window's own folder does (a folder, not the filesystem root), and the job works on it by its
    // canonical name, the one a window that opens it shows.
    const std::filesystem::path canonical = std::filesystem::canonical(root, error);
    if (error) {
      ground.is_folder = false;
      return ground;
    }
    if (Status open = paths::check_folder_for_outside_party(peer_services->roduzazed->paths, canonical); !open.ok()) {
      ground.refusal = open.error();
      return ground;
    }
    // The job's coding threads write into the folder: one no chat may write into (a system
    // folder) is refused here, before anything of the job is seated or stored.
    Result<std::filesystem::path> writable = paths::check_chat_folder(canonical, true);
    if (!writable.ok()) {
      ground.refusal = writable.error();
      return ground;
    }
    ground.folder = to_valid_utf8(writable->string());
    ground.named = named_attach_window(body).has_value();
    ground.window = pick_attach_window(*peer_services, body, ground.folder);
    if (!ground.window) {
      Result<std::string> opened = open_attach_window(*peer_services, ground.folder);
      if (!opened.ok()) {
        ground.not_opened = opened.error();
        return ground;
      }
      ground.window = std::move(opened).value();
    }
    ground.earlier_threads = threads_seated_before(earlier, ground.folder);
    return ground;
  };
  const AttachGround ground = co_await services.runtime.run_blocking(std::move(look));
  if (!ground.is_folder) co_return peer_error(400, not_a_folder(root));
  if (ground.refusal) co_return peer_error(400, *ground.refusal);
  if (ground.not_opened) co_return peer_error(502, *ground.not_opened);
  const std::string& folder = ground.folder;

  std::string thread_a;
  std::string thread_b;
  if (const auto& kept = ground.earlier_threads) {
    thread_a = kept->first;
    thread_b = kept->second;
  } else {
    auto seating = orchestrator::jobs::seat_orchestrator_coding_threads(services, folder);
    Result<orchestrator::jobs::SeatedJobThreads> seated = co_await std::move(seating);
    if (!seated.ok()) co_return peer_error(500, seated.error());
    thread_a = seated->thread_a;
    thread_b = seated->thread_b;
  }

  const orchestrator::table::ControllerContext context = orchestrator::host::controller_context_of(services);
  orchestrator::table::register_orchestrator_job(
      context, orchestrator::table::JobRegistration{job_id, intent, folder, ground.window, kPeerRunOwner, "full"});
  FiledAttach filed{services, job_id, earlier, {}};
  orchestrator::table::attach_orchestrator_coding_threads(context, job_id, thread_a, thread_b);
  const std::string& window = *ground.window;
  {
    registry::WindowRouting& routing = services.windows.dispatch.routing();
    registry::bind_job_window(routing, job_id, window);
    registry::bind_thread_window(routing, thread_a, window);
    registry::bind_thread_window(routing, thread_b, window);
    filed.threads = {thread_a, thread_b};
  }

  auto minting = orchestrator::host::await_nonblank_chat_workspace_map(services, thread_a, "");
  Result<workspace::WorkspaceMap> map = co_await std::move(minting);
  if (!map.ok()) {
    filed.take_back();
    co_return peer_error(500, map.error());
  }

  // The window the core chose answers once its page has the folder open: at once for one that
  // showed it, once its page has loaded and restored it for one opened for the job (the seating
  // above ran meanwhile). A window the peer named is asked as it is.
  if (!ground.named) {
    auto showing = await_window_showing(services.windows.dispatch.routing(), services.windows.windows, call.stop,
                                        window, folder);
    if (std::optional<PeerReply> not_shown = co_await std::move(showing)) {
      filed.take_back();
      co_return std::move(*not_shown);
    }
  }

  Json payload = call.body;
  payload["rootPath"] = folder;
  payload["jobId"] = job_id;
  payload["outcomeIntent"] = intent;
  payload["runOwner"] = kPeerRunOwner;
  payload["threadId"] = thread_a;
  payload["threadIdB"] = thread_b;
  payload["workspaceFileTree"] = map->workspace_file_tree;
  payload["workspaceHasSourceFiles"] = map->workspace_has_source_files;
  payload["paintOnly"] = true;
  payload["hostStamped"] = true;
  auto asking = ask_job_window(call, "attach", std::move(payload));
  std::optional<Result<Json>> answer = co_await std::move(asking);
  if (!answer) {
    filed.take_back();
    co_return peer_error(503, kPeerWentAway);
  }
  if (!answer->ok() || !window_agreed(**answer)) filed.take_back();
  co_return window_request_reply(*answer);
}

}  // namespace quorvex::peer
