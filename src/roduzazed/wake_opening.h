#pragma once
// A model call of a chat-bound job recorded as one wake of the job: opened before the call, so the
// window sees it running at once, and closed after it with the outcome, replacing the running record
// of the same wake id. Both file the record through record_roduzazed_wake, which fills a blank coding
// thread from the job's thread and announces `vantor://roduzazed-wake`.
//
//   OpenWake wake = open_roduzazed_wake(context, job_id, chat_id, "lite_proxy", model, messages);
//   ... the call ...
//   WakeClose close;  close.result = "ok";  close.usage = reply.usage;  ...
//   close_roduzazed_wake(context, std::move(wake), close);

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "roduzazed/wake_record.h"
#include "support/json.h"

namespace quorvex::roduzazed {

struct OpenWake {
  WakeRecord record;
  std::chrono::steady_clock::time_point started;
};

// The wake as filed: result "running", the messages as sent, the coding thread when it is not blank.
OpenWake open_roduzazed_wake(const ControllerContext& context, std::string_view job_id,
                             std::string_view coding_thread_id, std::string_view actor, std::string_view model,
                             std::span<const llm::ProviderChatMessage> messages);

struct WakeClose {
  std::string coding_thread_id;  // blank: cleared (the filing fills it from the job's thread)
  std::vector<llm::ProviderChatMessage> messages;
  llm::LlmUsage usage;
  std::string reasoning;
  std::string result = "ok";  // "ok", "failed" or "cancelled"
  std::optional<std::string> error;
  std::string result_summary;
  std::vector<llm::ProviderToolCall> tool_calls;
  std::optional<Json> structured_output;
  std::string raw_structured_content;
};

// Completes the wake with the outcome and the milliseconds since it was opened, and files it; a
// blank job id on the record becomes `job_id`.
void close_roduzazed_wake(const ControllerContext& context, OpenWake wake, std::string_view job_id,
                          WakeClose close);

}  // namespace quorvex::roduzazed
