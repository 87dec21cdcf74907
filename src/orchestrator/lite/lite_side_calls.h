#pragma once
// The two ways a Lite job asks a model: a structured call that forces one function tool and reads
// the reply into a record (the intent call, the audit), and a streaming call that offers tools and
// reads the assistant's content and tool calls (the proxy turn). Both make at most three attempts
// 0.75 s apart, end with "stopped" as soon as the job's halt token fires and never retry a final
// provider error; every structured attempt is bounded in time, and a stream by its start, idle and
// reply limits, so no call can hang the job.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/side_call_context/side_call_context.h"
#include "llm/provider_chat_message.h"
#include "llm/provider_retry.h"
#include "llm/provider_settings.h"
#include "llm/stream_delta.h"
#include "llm/structured_completion.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kLiteCallerTag = "vantor_roduzazed_lite";

// What every Lite call of one job shares: where its wakes are filed, whose chat it is, the job's
// model settings, its halt token and how requests reach the provider.
struct LiteCallScope {
  orchestrator::table::ControllerContext context;  // the job table; its runtime, stores and paths when set
  std::string job_id;
  std::string thread_id;  // the chat; also the session id and the wakes' coding thread
  std::string project_folder;
  llm::RoduzazedLlmSettings settings;
  runtime::CancellationToken halt;  // a clone of the job's halt token
  tools::ProviderAccess provider;
  llm::ProviderRetryPolicy retry;
  std::chrono::milliseconds attempt_time_limit = llm::kStructuredAttemptTimeLimit;
};

// The structured call's inputs for the scope: the forced tool and its schema, the messages and the
// temperature.
llm::StructuredCallInputs lite_structured_inputs(const LiteCallScope& scope,
                                                 std::vector<llm::ProviderChatMessage> messages,
                                                 std::string_view tool_name, Json schema, double temperature);

// The structured call: the record read by `parse`, with the served model, reasoning, raw text and
// usage; or the error text. Both calls copy what they send before they return their task, so the
// scope and the texts they are given need not outlive the call.
template <class T>
runtime::Task<Result<llm::StructuredCompletion<T>>> run_structured_tool_call(
    const LiteCallScope& scope, std::vector<llm::ProviderChatMessage> messages, std::string_view tool_name,
    Json schema, double temperature, llm::StructuredOutputParser<T> parse) {
  return llm::bounded_structured_json_completion<T>(
      lite_structured_inputs(scope, std::move(messages), tool_name, std::move(schema), temperature),
      std::move(parse));
}

// The streaming call with the tools offered and the tool choice: the completion, or the error text.
runtime::Task<Result<llm::StreamedCompletion>> run_streaming_tool_call(const LiteCallScope& scope,
                                                                       std::vector<llm::ProviderChatMessage> messages,
                                                                       std::vector<Json> tools, Json tool_choice,
                                                                       double temperature);

}  // namespace quorvex::orchestrator::lite
