#include "agent/side_calls/reasoning_condense.h"

#include <utility>

#include "llm/model_family.h"
#include "llm/side_call_trace.h"
#include "llm/structured_completion.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "support/time.h"
#include "agent/turn/prompt/turn_opening.h"

namespace quorvex::gates {

namespace {

using CondenseCompletion = llm::StructuredCompletion<records::turn_gate::CondenseReply>;


llm::SideCallTrace condense_trace(const std::string& model, const std::vector<llm::ProviderChatMessage>& messages,
                    const std::string& started_at, const llm::LlmUsage& usage, std::string response,
                    std::optional<std::string> error) {
  llm::SideCallTraceInput trace;
  trace.title = std::string(kReasoningCondenseTraceTitle);
  trace.schema_name = std::string(kReasoningCondenseToolName);
  trace.model = model;
  trace.messages = messages;
  trace.started_at = started_at;
  trace.usage = usage;
  trace.response = std::move(response);
  trace.error = std::move(error);
  return llm::side_call_trace(trace);
}

}  // namespace

std::string reasoning_condense_instruction() {
  return "Condense this into a smaller version in the same voice focused on the important understanding or "
         "decisions made. Don't overthink it.\nNo commentary. Call vantor_reasoning_condense.";
}

runtime::Task<CondenseResult> condense_reasoning(llm::ProviderChatMessage& target,
                                                 const llm::StreamedCompletion& reply, CondenseTurn turn) {
  const llm::ModelFamily family = llm::model_family(turn.model);
  if (family == llm::ModelFamily::DeepSeekGlm) {
    target.reasoning_details.reset();
  } else if (reply.reasoning_details && !reply.reasoning_details->is_null()) {
    target.reasoning_details = *reply.reasoning_details;
  }
  if (family == llm::ModelFamily::Anthropic || family == llm::ModelFamily::Gemini3) {
    target.reasoning.reset();
    co_return CondenseResult{};
  }
  std::string text = trimmed(reply.reasoning);
  if (text.empty()) {
    target.reasoning.reset();
    co_return CondenseResult{};
  }
  if (character_count(text) <= kLongestKeptReasoning) {
    target.reasoning = std::move(text);
    co_return CondenseResult{};
  }

  // Longer: condensed by the model when it can run, else cut.
  target.reasoning = turn::clip_reasoning_text(text);
  if (turn.cancel.is_cancelled() || is_blank(turn.api_key) || is_blank(turn.model)) co_return CondenseResult{};

  const runtime::CancellationToken child = turn.cancel.child();
  const std::vector<llm::ProviderChatMessage> messages{
      llm::new_chat_message("system", reasoning_condense_instruction()), llm::new_chat_message("user", text)};
  const std::string started_at = now_rfc3339();
  llm::StructuredCallInputs call;
  call.api_key = turn.api_key;
  call.model = turn.model;
  call.messages = messages;
  call.tool_name = std::string(kReasoningCondenseToolName);
  call.schema = turn::build_condense_output_schema();
  call.endpoint = turn.endpoint;
  call.thread_id = turn.thread_id;
  call.referer = turn.provider.referer;
  call.cancel = child;
  call.openrouter_url = turn.provider.openrouter_url;
  call.transfers = turn.provider.transfers;
  llm::StructuredOutputParser<records::turn_gate::CondenseReply> parse = llm::parse_condense_output;
  auto completion = llm::structured_json_completion(std::move(call), std::move(parse));
  std::optional<Result<CondenseCompletion>> timed =
      co_await runtime::with_timeout(std::move(completion), turn.time_limit);

  CondenseResult result;
  if (!timed) {
    child.cancel();
    result.traces.push_back(
        condense_trace(turn.model, messages, started_at, {}, "", std::string(kReasoningCondenseTimeoutError)));
    co_return result;
  }
  if (!timed->ok()) {
    result.traces.push_back(condense_trace(turn.model, messages, started_at, {}, "", timed->error()));
    co_return result;
  }
  const CondenseCompletion& done = timed->value();
  result.traces.push_back(condense_trace(turn.model, messages, started_at, done.usage, done.raw_text, std::nullopt));
  result.usage = done.usage;
  if (std::string condensed = trimmed(done.reply.condensed); !condensed.empty()) target.reasoning = condensed;
  co_return result;
}

}  // namespace quorvex::gates
