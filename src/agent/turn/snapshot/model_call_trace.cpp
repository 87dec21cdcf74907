#include "agent/turn/snapshot/model_call_trace.h"

#include <chrono>
#include <optional>
#include <utility>

#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/snake_case_usage.h"

namespace quorvex::turn {

namespace {

constexpr std::string_view kNoProviderError = "No runnable LLM provider for host chat turn.";

// The reply of a call as its trace keeps it.
struct ReplyTraceResponse {
  std::string model;
  SnakeCaseUsage usage;
  std::string content;
  std::string message_to_user_for_chat;
  std::string reasoning;
  std::uint64_t assistant_chars = 0;
  bool had_tool_calls = false;
  Json tool_calls = Json::array();
  std::string finish_reason;
};

const records::RecordDescription<ReplyTraceResponse>& describe(records::Tag<ReplyTraceResponse>) {
  using R = ReplyTraceResponse;
  static const auto description = records::RecordDescription<R>("ReplyTraceResponse")
                                      .required("model", &R::model)
                                      .required("usage", &R::usage)
                                      .required("content", &R::content)
                                      .required("messageToUserForChat", &R::message_to_user_for_chat)
                                      .required("reasoning", &R::reasoning)
                                      .required("assistantChars", &R::assistant_chars)
                                      .required("hadToolCalls", &R::had_tool_calls)
                                      .required("toolCalls", &R::tool_calls)
                                      .required("finishReason", &R::finish_reason);
  return description;
}

// The response of a failed call: the model asked and the error.
struct FailedCallResponse {
  std::string model;
  std::string error;
  bool had_tool_calls = false;
  Json tool_calls = Json::array();
  std::string content;
  std::optional<std::string> reasoning;      // a reasoning bail-out: what the model reasoned
  std::optional<std::string> finish_reason;  // a reasoning bail-out: "reasoning_bailout"
};

const records::RecordDescription<FailedCallResponse>& describe(records::Tag<FailedCallResponse>) {
  using R = FailedCallResponse;
  static const auto description = records::RecordDescription<R>("FailedCallResponse")
                                      .required("model", &R::model)
                                      .required("error", &R::error)
                                      .required("hadToolCalls", &R::had_tool_calls)
                                      .required("toolCalls", &R::tool_calls)
                                      .required("content", &R::content)
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .optional("finishReason", &R::finish_reason)
                                      .omit_when_absent();
  return description;
}

// Why a failed call failed and whether the failure left the machine.
struct WakeDiagnostic {
  std::string phase;
  bool left_machine = true;
  std::optional<std::string> stop_kind;  // null when nothing stopped it
  std::string reason;
};

const records::RecordDescription<WakeDiagnostic>& describe(records::Tag<WakeDiagnostic>) {
  using R = WakeDiagnostic;
  static const auto description = records::RecordDescription<R>("WakeDiagnostic")
                                      .required("phase", &R::phase)
                                      .required("leftMachine", &R::left_machine)
                                      .optional("stopKind", &R::stop_kind)
                                      .required("reason", &R::reason);
  return description;
}

// The diagnostic a reply's trace is marked with when the model is woken again after it.
struct RewakeMark {
  WakeDiagnostic wake_diagnostic;
};

const records::RecordDescription<RewakeMark>& describe(records::Tag<RewakeMark>) {
  static const auto description =
      records::RecordDescription<RewakeMark>("RewakeMark").required("wakeDiagnostic", &RewakeMark::wake_diagnostic);
  return description;
}

// What every trace of a call starts with: who called, which call, when.
struct TraceHead {
  std::uint32_t iteration = 0;
  std::uint64_t message_count = 0;
  std::string started_at;
  std::int64_t duration_ms = 0;
  std::string ended_at;
  std::vector<std::string> available_tools;
};

// The trace of a reply. Its writer is written by hand, not by the records engine, so that the request
// body moves into the trace rather than being copied.
struct ReplyTrace {
  TraceHead head;
  ReplyTraceResponse response;
  Json raw_request_body;
  std::string finish_reason;
  std::string raw_finish_reason;
  std::string content;
  std::string reasoning;
};

Json write_reply_trace(ReplyTrace&& trace) {
  return Json{{"actor", "coding"},
              {"iteration", trace.head.iteration},
              {"messageCount", trace.head.message_count},
              {"startedAt", std::move(trace.head.started_at)},
              {"durationMs", trace.head.duration_ms},
              {"endedAt", std::move(trace.head.ended_at)},
              {"response", records::to_json_value(trace.response)},
              {"availableTools", std::move(trace.head.available_tools)},
              {"rawRequestBody", std::move(trace.raw_request_body)},
              {"finishReason", std::move(trace.finish_reason)},
              {"rawFinishReason", std::move(trace.raw_finish_reason)},
              {"content", std::move(trace.content)},
              {"reasoning", std::move(trace.reasoning)}};
}

// The trace of a failed call; written by hand for the same reason.
struct FailedCallTrace {
  TraceHead head;
  Json request_body;
  FailedCallResponse response;
  std::string error;
  WakeDiagnostic wake_diagnostic;
};

Json write_failed_call_trace(FailedCallTrace&& trace) {
  Json finish_reason = trace.response.finish_reason ? Json(*trace.response.finish_reason) : Json(nullptr);
  std::optional<std::string> reasoning = trace.response.reasoning;
  Json written{{"actor", "coding"},
              {"iteration", trace.head.iteration},
              {"messageCount", trace.head.message_count},
              {"startedAt", std::move(trace.head.started_at)},
              {"durationMs", trace.head.duration_ms},
              {"endedAt", std::move(trace.head.ended_at)},
              {"requestBody", std::move(trace.request_body)},
              {"response", records::to_json_value(trace.response)},
              {"availableTools", std::move(trace.head.available_tools)},
              {"finishReason", std::move(finish_reason)},
              {"content", ""},
              {"error", std::move(trace.error)},
              {"wakeDiagnostic", records::to_json_value(trace.wake_diagnostic)}};
  if (reasoning) written.emplace("reasoning", std::move(*reasoning));
  return written;
}

// The non-blank error texts a stored trace carries, at its top and in its response.
struct TraceErrors {
  std::optional<std::string> error;
  std::optional<std::string> response_error;
};

// The trimmed text of a string when it is not blank; none for anything else.
records::ReadStatus read_non_blank_text(records::Deserializer& from, std::optional<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = std::nullopt;
  if (!value.is_string()) return {};
  std::string text(trim_white_space(value.get_ref<const std::string&>()));
  if (!text.empty()) out = std::move(text);
  return {};
}

struct ResponseError {
  std::optional<std::string> error;
};

const records::RecordDescription<ResponseError>& describe(records::Tag<ResponseError>) {
  using R = ResponseError;
  static const auto description = records::RecordDescription<R>("ResponseError")
                                      .field("error", &R::error, records::Presence::kDefaulted,
                                             read_non_blank_text);
  return description;
}

// The response's error when the response is an object; none for anything else.
records::ReadStatus read_response_error(records::Deserializer& from, std::optional<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = std::nullopt;
  if (!value.is_object()) return {};
  if (auto response = records::read_from_value<ResponseError>(value)) out = std::move(response.value().error);
  return {};
}

const records::RecordDescription<TraceErrors>& describe(records::Tag<TraceErrors>) {
  using R = TraceErrors;
  static const auto description =
      records::RecordDescription<R>("TraceErrors")
          .field("error", &R::error, records::Presence::kDefaulted, read_non_blank_text)
          .field("response", &R::response_error, records::Presence::kDefaulted, read_response_error);
  return description;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

TraceHead trace_head(std::uint32_t iteration, std::uint64_t message_count,
                     const std::vector<std::string>& available_tools, std::string_view started_at) {
  TraceHead head;
  head.ended_at = now_rfc3339();
  head.iteration = iteration;
  head.message_count = message_count;
  head.started_at = std::string(started_at);
  head.duration_ms = trace_duration_ms(started_at, head.ended_at);
  head.available_tools = available_tools;
  return head;
}

WakeDiagnostic wake_diagnostic(std::string_view error) {
  WakeDiagnostic diagnostic{"failed", true, "transport", trimmed(error)};
  if (diagnostic.reason == "stopped" || diagnostic.reason == "cancelled") {
    diagnostic.stop_kind = "user_stop";
    diagnostic.left_machine = false;
  } else if (diagnostic.reason == "reasoning_bailout") {
    diagnostic.stop_kind = "reasoning_bailout";
    diagnostic.phase = "reasoning_bailout";
  } else if (diagnostic.reason == kNoProviderError) {
    diagnostic.stop_kind = "local_gate";
    diagnostic.left_machine = false;
  }
  return diagnostic;
}

}  // namespace

std::int64_t trace_duration_ms(std::string_view started_at, std::string_view ended_at) {
  const auto start = parse_rfc3339(trim_white_space(started_at));
  const auto end = parse_rfc3339(ended_at);
  if (!start || !end) return 0;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(*end - *start).count();
  return millis < 1 ? 0 : millis;
}

Json snake_case_usage_json(const llm::LlmUsage& usage) { return records::to_json_value(snake_case_usage(usage)); }

Json snapshot_turn_run(llm::StreamedCompletion& reply, std::uint32_t iteration,
                       std::uint64_t message_count, const std::vector<std::string>& available_tools,
                       std::string_view model, std::string_view started_at) {
  ReplyTraceResponse response;
  response.model = std::string(model);
  response.usage = snake_case_usage(reply.usage);
  response.content = reply.content;
  response.message_to_user_for_chat = reply.content;
  response.reasoning = reply.reasoning;
  response.assistant_chars = count_code_points(reply.content);
  response.had_tool_calls = !reply.tool_calls.empty();
  for (const llm::ProviderToolCall& call : reply.tool_calls) response.tool_calls.push_back(llm::tool_call_json(call));
  response.finish_reason = reply.finish_reason;

  ReplyTrace trace;
  trace.head = trace_head(iteration, message_count, available_tools, started_at);
  trace.response = std::move(response);
  trace.raw_request_body = std::move(reply.request_body);
  reply.request_body = Json();
  trace.finish_reason = reply.finish_reason;
  trace.raw_finish_reason = reply.raw_finish_reason;
  trace.content = reply.content;
  trace.reasoning = reply.reasoning;
  return write_reply_trace(std::move(trace));
}

Json snapshot_turn_outcome(std::uint32_t iteration, std::uint64_t message_count,
                           const std::vector<std::string>& available_tools, std::string_view model,
                           std::string_view started_at, std::string_view error, Json request_body,
                           const std::optional<std::string>& bailout_reasoning) {
  FailedCallTrace trace;
  trace.head = trace_head(iteration, message_count, available_tools, started_at);
  trace.request_body = std::move(request_body);
  trace.response = FailedCallResponse{std::string(model), std::string(error)};
  if (bailout_reasoning) {
    trace.response.reasoning = *bailout_reasoning;
    trace.response.finish_reason = "reasoning_bailout";
  }
  trace.error = std::string(error);
  trace.wake_diagnostic = wake_diagnostic(error);
  return write_failed_call_trace(std::move(trace));
}

bool traces_have_error(const std::vector<Json>& traces) {
  for (const Json& trace : traces) {
    if (!trace.is_object()) continue;
    const auto errors = records::read_from_value<TraceErrors>(trace);
    if (errors && (errors.value().error || errors.value().response_error)) return true;
  }
  return false;
}

void mark_empty_completion_rewake(Json& trace, std::string_view reason) {
  if (!trace.is_object()) return;
  trace.update(records::to_json_value(
      RewakeMark{WakeDiagnostic{"empty_completion_rewake", true, std::nullopt, std::string(reason)}}));
}

}  // namespace quorvex::turn
