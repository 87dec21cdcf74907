#pragma once
// The wakes of a Lite job: each model call is filed as a running wake before it is sent, so the
// window sees it at once, and filed again, complete, when it ends; a coding turn is filed in one step
// after it ended. Beside them, the loader of the chat's stored thread the Lite prompts are built from.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_stores.h"
#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/wake_record.h"
#include "ports/app_paths.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kNoStoredThreadError = "This chat has no stored thread yet.";

// A wake filed as running, with the instant it was opened.
struct InFlightWake {
  orchestrator::table::WakeRecord record;
  std::chrono::steady_clock::time_point started;
};

// Files a "running" wake of the actor with copies of the messages; a blank coding thread id leaves
// the record's thread for the table to fill from the job.
InFlightWake open_orchestrator_wake(const orchestrator::table::ControllerContext& context, std::string_view job_id,
                                 std::string_view coding_thread_id, std::string_view actor, std::string_view model,
                                 const std::vector<llm::ProviderChatMessage>& messages);

// How a call ended, for its wake.
struct WakeClosing {
  llm::LlmUsage usage;
  std::string reasoning;
  std::string result;  // "ok", "failed" or "cancelled"
  std::optional<std::string> error;
  std::string result_summary;
  std::vector<Json> tool_calls;
  std::optional<Json> structured_output;
  std::string raw_structured_content;
};

// Completes the wake (messages replaced by copies of `messages`, the elapsed time since it opened)
// and files it again in place of the running one.
void close_orchestrator_wake(const orchestrator::table::ControllerContext& context, InFlightWake wake, std::string_view job_id,
                          std::string_view coding_thread_id, const std::vector<llm::ProviderChatMessage>& messages,
                          WakeClosing closing);

// How a coding turn of a Lite job ended, as its wake records it.
struct CodingTurnEnd {
  std::string result;  // "ok", "failed" or "cancelled"
  std::string reply_text;
  std::optional<std::string> error;
  std::optional<std::string> turn_id;
  std::optional<llm::LlmUsage> usage;  // the turn's aggregate usage, carried side-call usage included
};

// Files one finished "coding" wake: its usage is the turn's minus the carried baseline (each
// counter floored at zero), its one message the instruction sent.
void record_coding_wake(const orchestrator::table::ControllerContext& context, std::string_view job_id,
                        std::string_view coding_thread_id, std::string_view model, std::string_view instruction,
                        const llm::LlmUsage& baseline, const CodingTurnEnd& turn,
                        std::chrono::steady_clock::time_point started);

// The chat's stored thread (the object with its "turns") from the brain store of the project
// folder, which is created when missing; kNoStoredThreadError when the chat has none. Blocking:
// run it on the blocking pool.
Result<Json> load_stored_chat_thread(const ports::AppPaths& paths, brain::HistoryStores& stores,
                                     std::string_view project_folder, std::string_view thread_id);

}  // namespace quorvex::orchestrator::lite
