#pragma once
// The one door through which a Roduzazed job's own code (the run loop, its preparation, the wake
// turn, the coding sends and the feed) reaches the desktop: it never touches windows, chat lanes,
// the brain stores or a host chat turn itself.
//
// There is one host, the desktop's, so the door is a concrete class: every operation is a direct
// call. A value holds one shared handle, so copies are cheap and the job code copies it freely;
// each pending operation owns a copy and its moved-in arguments, borrows nothing from its caller and
// does no work before it is first awaited. Every operation but emit_feed_item completes with its
// value or an error text; a token that the operation sees cancelled gives up with the text named
// below. The host never changes the job's session.
//
//   HostBackend host(services);
//   Result<std::string> map = co_await host.begin_prep(job_id, thread_id, std::nullopt, halt);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orchestrator/driver/coding_turn_outcome.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/host/wake_map_keep.h"
#include "records/description.h"
#include "records/host_turn_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::host {

// The job's LLM provider settings as a host operation takes them; none when the job has none.
using ProviderSettingsArg = std::optional<records::HostTurnLlmOverlay>;

// A finished job's completion, handed to the host. JSON keys `status`, `summary`, `blocker`,
// `threadId`, `rounds`; an absent blocker or thread id is left out.
struct JobCompletion {
  std::string status;  // "done", "blocked", "failed", "cancelled" or "paused"
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;  // the coding thread of slot A
  std::uint32_t rounds = 0;
};
const records::RecordDescription<JobCompletion>& describe(records::Tag<JobCompletion>);

struct PrepActivityOutcome {
  std::string result;  // the scaffold's result text
  std::string workspace_map;
  bool has_source_files = false;
};

// The dispatch-join gate's verdict on a proposed next coding step.
struct JoinArtifact {
  bool lookahead_still_valid = true;
  std::vector<std::string> must_resolve_first;  // empty: nothing blocks the step
};

struct WorkspaceResearch {
  std::string text;
  std::vector<Json> current_versions;  // entries of the files the research read
};

// One wake-turn workspace tool's answer: the tool result text and what it folds into the session's
// CURRENT VERSIONS deposit (a path list, when given, is the exact set kept; reset empties it).
struct WorkspaceToolOutcome {
  std::string result;
  std::vector<Json> current_versions;
  std::optional<std::vector<std::string>> paths;
  bool reset = false;
};

struct SeatedCodingThreads {
  std::optional<CodingTurnOutcome> opening;  // only when an opening message was sent
  std::string thread_id;                     // slot A
  std::string root_path;
  std::string workspace_map;
  std::string thread_id_b;
  bool has_visible_files = false;
};

class HostBackend {
 public:
  explicit HostBackend(std::shared_ptr<const OrchestratorHostServices> services) : services_(std::move(services)) {}

  // The workspace map of the coding thread's chat (with the salience query when given), never blank; with a
  // keep, the kept map while it stands (wake_map_keep.h).
  runtime::Task<Result<std::string>> begin_prep(std::string job_id, std::string thread_id,
                                                std::optional<std::string> salience_query,
                                                runtime::CancellationToken token,
                                                std::shared_ptr<WakeMapKeep> keep = nullptr) const;
  // Hands the completion to the job's window; never fails on the desktop.
  runtime::Task<Status> release(std::string job_id, JobCompletion completion) const;
  // Scaffolds the framework ("vite-jsx", "vite-tsx" or "next") under the root ("." when blank) in
  // the thread's workspace, then mints the map again.
  runtime::Task<Result<PrepActivityOutcome>> prep_activity(std::string job_id, std::string thread_id,
                                                           std::string framework, std::string framework_root,
                                                           std::string scaffold_command,
                                                           ProviderSettingsArg settings,
                                                           runtime::CancellationToken token) const;
  runtime::Task<Result<JoinArtifact>> gate_dispatch_join(
      std::string job_id, std::string thread_id, std::string outcome_intent, std::string must_be_true,
      std::string craft, std::string current_versions, std::string in_flight_contract,
      std::string proposed_next_steps, ProviderSettingsArg settings, runtime::CancellationToken token) const;
  runtime::Task<Result<WorkspaceResearch>> research_workspace(
      std::string job_id, std::string thread_id, std::vector<std::string> paths_to_read,
      std::vector<std::string> search_strings, std::vector<std::string> web_queries,
      std::vector<std::string> codebase_questions, ProviderSettingsArg settings,
      runtime::CancellationToken token) const;
  // At once, fire and forget: the item to the job's window as `vantor://roduzazed-feed` (an object
  // gets `jobId` and `threadId`); nothing when no window is bound to the job.
  void emit_feed_item(const std::string& job_id, const std::string& thread_id, const Json& item) const;
  // One coding-agent turn on the thread; the slot text "b" (trimmed, any case) is slot B, anything
  // else slot A. A turn that ran completes with its outcome, whatever its status.
  runtime::Task<Result<CodingTurnOutcome>> send_to_coding_thread(
      std::string job_id, std::optional<std::string> thread_id, std::string message, std::string slot,
      ProviderSettingsArg settings, runtime::CancellationToken token,
      std::optional<records::CurrentVersionsDeposit> current_versions) const;
  // "search_repo", "inspect_file", "research.codebase" / "research_codebase",
  // "files_to_pass_coding_agent_this_turn".
  runtime::Task<Result<WorkspaceToolOutcome>> run_workspace_tool(std::string job_id, std::string thread_id,
                                                                 std::string tool_name, Json arguments,
                                                                 std::string tool_call_id,
                                                                 ProviderSettingsArg settings,
                                                                 runtime::CancellationToken token) const;
  // Attaches the job to its two seated coding threads (from its pause seal when one exists).
  runtime::Task<Result<SeatedCodingThreads>> seat_coding_threads(std::string root_path, std::string outcome_intent,
                                                                 ProviderSettingsArg settings, std::string job_id,
                                                                 std::optional<std::string> opening_message,
                                                                 runtime::CancellationToken token) const;

  const OrchestratorHostServices& services() const { return *services_; }
  const std::shared_ptr<const OrchestratorHostServices>& shared_services() const { return services_; }

 private:
  std::shared_ptr<const OrchestratorHostServices> services_;
};

}  // namespace quorvex::orchestrator::host
