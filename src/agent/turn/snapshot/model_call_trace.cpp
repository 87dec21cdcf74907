#include "agent/turn/snapshot/model_call_trace.h"

#include <chrono>
#include <utility>

#include "records/member_readers.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::turn {

namespace {

constexpr std::string_view kNoProviderError = "No runnable LLM provider for host chat turn.";

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

Json trace_head(std::uint32_t iteration, std::uint64_t message_count, std::string_view started_at) {
  const std::string ended_at = now_rfc3339();
  Json trace = Json::object();
  trace["actor"] = "coding";
  trace["iteration"] = iteration;
  trace["messageCount"] = message_count;
  trace["startedAt"] = std::string(started_at);
  trace["durationMs"] = trace_duration_ms(started_at, ended_at);
  trace["endedAt"] = ended_at;
  return trace;
}

Json wake_diagnostic(std::string_view error) {
  const std::string reason = trimmed(error);
  std::string_view stop_kind = "transport";
  std::string_view phase = "failed";
  bool left_machine = true;
  if (reason == "stopped" || reason == "cancelled") {
    stop_kind = "user_stop";
    left_machine = false;
  } else if (reason == "reasoning_bailout") {
    stop_kind = "reasoning_bailout";
    phase = "reasoning_bailout";
  } else if (reason == kNoProviderError) {
    stop_kind = "local_gate";
    left_machine = false;
  }
  return Json{{"phase", std::string(phase)},
              {"leftMachine", left_machine},
              {"stopKind", std::string(stop_kind)},
              {"reason", reason}};
}

}  // namespace

std::int64_t trace_duration_ms(std::string_view started_at, std::string_view ended_at) {
  const auto start = parse_rfc3339(trim_white_space(started_at));
  const auto end = parse_rfc3339(ended_at);
  if (!start || !end) return 0;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(*end - *start).count();
  return millis < 1 ? 0 : millis;
}

Json snake_case_usage_json(const llm::LlmUsage& usage) {
  return Json{{"prompt_tokens", usage.prompt_tokens},
              {"completion_tokens", usage.completion_tokens},
              {"total_tokens", usage.total_tokens},
              {"cached_tokens", usage.cached_tokens},
              {"cost", finite_number(usage.cost)}};
}

Json snapshot_turn_run(llm::StreamedCompletion& reply, std::uint32_t iteration,
                       std::uint64_t message_count, const std::vector<std::string>& available_tools,
                       std::string_view model, std::string_view started_at) {
  Json tool_calls = Json::array();
  for (const llm::ProviderToolCall& call : reply.tool_calls) tool_calls.push_back(llm::tool_call_json(call));
  Json response = Json::object();
  response["model"] = std::string(model);
  response["usage"] = snake_case_usage_json(reply.usage);
  response["content"] = reply.content;
  response["messageToUserForChat"] = reply.content;
  response["reasoning"] = reply.reasoning;
  response["assistantChars"] = count_code_points(reply.content);
  response["hadToolCalls"] = !reply.tool_calls.empty();
  response["toolCalls"] = std::move(tool_calls);
  response["finishReason"] = reply.finish_reason;

  Json trace = trace_head(iteration, message_count, started_at);
  trace["response"] = std::move(response);
  trace["availableTools"] = available_tools;
  trace["rawRequestBody"] = std::move(reply.request_body);
  trace["finishReason"] = reply.finish_reason;
  trace["rawFinishReason"] = reply.raw_finish_reason;
  trace["content"] = reply.content;
  trace["reasoning"] = reply.reasoning;
  return trace;
}

Json snapshot_turn_outcome(std::uint32_t iteration, std::uint64_t message_count,
                           const std::vector<std::string>& available_tools, std::string_view model,
                           std::string_view started_at, std::string_view error, Json request_body) {
  Json trace = trace_head(iteration, message_count, started_at);
  trace["requestBody"] = std::move(request_body);
  trace["response"] = Json{{"model", std::string(model)},
                           {"error", std::string(error)},
                           {"hadToolCalls", false},
                           {"toolCalls", Json::array()},
                           {"content", ""}};
  trace["availableTools"] = available_tools;
  trace["finishReason"] = nullptr;
  trace["content"] = "";
  trace["error"] = std::string(error);
  trace["wakeDiagnostic"] = wake_diagnostic(error);
  return trace;
}

bool traces_have_error(const std::vector<Json>& traces) {
  for (const Json& trace : traces) {
    if (records::non_blank_string_member(trace, "error")) return true;
    if (trace.is_object()) {
      const auto response = trace.find("response");
      if (response != trace.end() && records::non_blank_string_member(*response, "error")) return true;
    }
  }
  return false;
}

}  // namespace quorvex::turn
