// The round as the next request carries it: the assistant message asking for the calls (with its
// reasoning in the form the model's family takes) and one tool message per call with its result.
#include <utility>

#include "host_turn/rounds/after_round.h"
#include "llm/model_family.h"
#include "tools/current_versions/deposit_entries.h"
#include "tools/wire/inspect_seats.h"
#include "turn/prompt/turn_opening.h"
#include "turn/rounds/tool_round_messages.h"

namespace quorvex::host_turn {
namespace {

// The reply's reasoning on the message: structured details for Anthropic and Gemini 3, the text (cut to
// its first 9999 characters) for DeepSeek and GLM, both for every other family.
void carry_reasoning(llm::ProviderChatMessage& message, const ProviderReply& reply, std::string_view model) {
  const llm::ModelFamily family = llm::model_family(model);
  const bool details = family != llm::ModelFamily::DeepSeekGlm;
  const bool text = family != llm::ModelFamily::Anthropic && family != llm::ModelFamily::Gemini3;
  if (details && reply.reasoning_details) message.reasoning_details = *reply.reasoning_details;
  if (text && !reply.reasoning.empty()) message.reasoning = turn::clip_reasoning_text(reply.reasoning);
}

}  // namespace

runtime::Task<void> append_tool_round_messages(HostTurnServices& services, HostTurnState& state,
                                               const ProviderReply& reply, const Intake& intake,
                                               const Json& round_result, std::string opening_line) {
  (void)services;
  (void)intake;
  if (reply.tool_calls.empty()) co_return;
  const std::vector<std::string> cv_paths =
      state.args.roduzazed_mode && state.run.current_versions
          ? tools::collect_current_versions_paths(*state.run.current_versions)
          : std::vector<std::string>{};
  turn::ExpandedToolResults expanded = turn::expand_tool_results(
      reply.tool_calls, round_result, state.calls_by_id, state.called_with_parsed_calls, cv_paths,
      !state.args.roduzazed_mode);

  llm::ProviderChatMessage assistant = llm::new_assistant_tool_calls_message(std::move(opening_line), reply.tool_calls);
  carry_reasoning(assistant, reply, state.request_model);
  state.turn_messages.push_back(std::move(assistant));
  for (const llm::ProviderToolCall& call : reply.tool_calls) {
    std::string content;
    if (auto text = expanded.result_texts.find(call.id); text != expanded.result_texts.end()) content = text->second;
    llm::ProviderChatMessage message = llm::new_tool_result_message(call.id, std::move(content));
    if (auto record = expanded.result_records.find(call.id); record != expanded.result_records.end()) {
      if (auto fingerprints = tools::wire::collect_block_fingerprints(record->second))
        message = llm::with_message_metadata(std::move(message), std::move(*fingerprints));
    }
    state.turn_messages.push_back(std::move(message));
  }
  turn::trim_old_reasoning_details(state.turn_messages);
  co_return;
}

}  // namespace quorvex::host_turn
