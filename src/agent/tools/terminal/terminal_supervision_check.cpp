#include "agent/tools/terminal/terminal_supervision_check.h"

#include <array>
#include <utility>
#include <vector>

#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"
#include "llm/structured_completion.h"
#include "records/record_json.h"
#include "records/replies/terminal_replies.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::tools {

namespace {

namespace replies = records::terminal;

constexpr std::string_view kCondensePrompt =
    "A terminal command produced large output. Condense the bounded response for the coding agent. Return "
    "answer (one concise paragraph: what happened) and suggested_next_command (a better next call, or empty "
    "string if the command already answered its intent). Do not echo the raw output.";

constexpr std::string_view kSettlementPrompt =
    "This terminal receipt came from a coding agent pipeline. The agent will act on your answer alone and "
    "cannot re-run the command. Condense the result into the actionable substance the agent needs to decide "
    "its next step: the specific failures, file paths, line numbers, and error messages that caused the "
    "result. Do not give a count and drop the details \u2014 the agent must not have to re-run the command "
    "to "
    "recover what it needs. Do not invent a purpose. Put that condensed substance in answer. Extract the "
    "clean core command into sanitized_command. Classify the result into the closest "
    "result_classification_enum value.";

constexpr std::array<TerminalSupervisionCheck, 3> kChecks = {{
    {kTerminalBlockedDecision, "TERMINAL BLOCKED DECISION", "terminal_blocked_decision",
     "Reply with JSON only."},
    {kTerminalOutputCondense, "TERMINAL OUTPUT CONDENSE", "terminal_output_condense", kCondensePrompt},
    {kTerminalPurposeSettlement, "TERMINAL PURPOSE SETTLEMENT", "terminal_purpose_settlement",
     kSettlementPrompt},
}};

constexpr std::string_view kSettlementAnswerDescription =
    "The condensed actionable substance the agent needs to act: specific failures, file paths, line numbers, "
    "and error messages. Not a one-line count summary.";

Json string_property() { return Json{{"type", "string"}}; }

Json object_schema(Json required, Json properties) {
  return Json{{"type", "object"},
              {"additionalProperties", false},
              {"required", std::move(required)},
              {"properties", std::move(properties)}};
}

std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The reply's record as the structured reader finds it, with the text it was read from.
template <class T>
llm::StructuredOutputParser<T> output_parser(Result<T> (*read)(std::string_view)) {
  return [read](const Json& reply) {
    const llm::StructuredTextReader<T> reader = [read](std::string_view text) { return read(text); };
    return llm::parse_structured_output(reply, reader);
  };
}

// One check's structured call, its trace and its verdict.
template <class T>
runtime::Task<std::optional<Json>> run_check(const SideCallContext& side,
                                             const TerminalSupervisionCheck& check, std::string input_text,
                                             llm::StructuredOutputParser<T> parse) {
  std::vector<llm::ProviderChatMessage> messages = {llm::new_chat_message("system", check.system_prompt),
                                                    llm::new_chat_message("user", input_text)};
  llm::StructuredCallInputs inputs;
  inputs.api_key = side.api_key;
  inputs.model = side.model;
  inputs.messages = messages;
  inputs.tool_name = std::string(check.schema_name);
  inputs.schema = terminal_supervision_schema(check);
  inputs.temperature = 0.0;
  inputs.endpoint = side.endpoint;
  inputs.thread_id = side.thread_id;
  inputs.referer = side.provider.referer;
  inputs.cancel = side.cancel;
  inputs.openrouter_url = side.provider.openrouter_url;
  inputs.transfers = side.provider.transfers;
  const std::string started_at = now_rfc3339();

  auto call = llm::structured_json_completion<T>(std::move(inputs), std::move(parse));
  Result<llm::StructuredCompletion<T>> done = co_await std::move(call);

  llm::SideCallTraceInput trace;
  trace.title = std::string(check.title);
  trace.schema_name = std::string(check.schema_name);
  trace.model = side.model;
  trace.messages = messages;
  trace.started_at = started_at;
  if (!done.ok()) {
    trace.error = done.error();
    side.record(llm::side_call_trace(trace), std::nullopt);
    co_return std::nullopt;
  }
  trace.usage = done->usage;
  trace.response = trim_white_space(done->raw_text).empty() ? std::string() : done->raw_text;
  side.record(llm::side_call_trace(trace), done->usage);
  co_return records::to_json_value(done->reply);
}

}  // namespace

const TerminalSupervisionCheck* find_terminal_supervision_check(std::string_view kind) {
  for (const TerminalSupervisionCheck& check : kChecks) {
    if (check.kind == kind) return &check;
  }
  return nullptr;
}

Json terminal_supervision_schema(const TerminalSupervisionCheck& check) {
  if (check.kind == kTerminalBlockedDecision) {
    return object_schema(Json::array({"action"}),
                         Json{{"action", string_property()}, {"input", string_property()}});
  }
  if (check.kind == kTerminalOutputCondense) {
    return object_schema(Json::array({"answer", "suggested_next_command"}),
                         Json{{"answer", string_property()}, {"suggested_next_command", string_property()}});
  }
  Json answer{{"type", "string"}, {"description", std::string(kSettlementAnswerDescription)}};
  Json classification{{"type", "string"},
                      {"enum", Json::array({"success", "unclassified_failure", "dependency_store_corruption",
                                            "type_error", "syntax_error", "import_resolution_failure",
                                            "build_configuration_error", "test_failure", "lint_failure"})}};
  return object_schema(Json::array({"answer", "sanitized_command", "result_classification"}),
                       Json{{"answer", std::move(answer)},
                            {"sanitized_command", string_property()},
                            {"result_classification", std::move(classification)}});
}

runtime::Task<std::optional<Json>> run_terminal_supervision_check(SideCallContext side, std::string kind,
                                                                  Json input) {
  const std::string input_text = compact_json(input);
  const TerminalSupervisionCheck* check = find_terminal_supervision_check(kind);
  if (check == nullptr || !side.live()) co_return std::nullopt;
  if (check->kind == kTerminalBlockedDecision) {
    auto run = run_check<replies::BlockedReply>(side, *check, input_text,
                                               output_parser(&replies::read_blocked_json_reply));
    co_return co_await std::move(run);
  }
  if (check->kind == kTerminalOutputCondense) {
    auto run = run_check<replies::OutputCondenseReply>(side, *check, input_text,
                                                output_parser(&replies::read_terminal_condense_json_reply));
    co_return co_await std::move(run);
  }
  auto run = run_check<replies::SettlementReply>(side, *check, input_text,
                                                output_parser(&replies::read_settlement_json_reply));
  co_return co_await std::move(run);
}

}  // namespace quorvex::tools
