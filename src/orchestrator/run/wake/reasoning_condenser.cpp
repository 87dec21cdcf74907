#include "orchestrator/run/wake/reasoning_condenser.h"

#include <utility>

#include "agent/loop/wake/reasoning_bailout.h"
#include "llm/structured_completion.h"
#include "orchestrator/driver/wake_diagnostics.h"
#include "records/json_schema.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {

runtime::Task<std::optional<CondensedReasoning>> condense_wake_reasoning(
    std::string reasoning, llm::RoduzazedLlmSettings settings, std::string thread_id, runtime::CancellationToken halt,
    tools::ProviderAccess provider, std::chrono::milliseconds deadline) {
  if (halt.is_cancelled()) co_return std::nullopt;
  if (is_blank(settings.api_key) || is_blank(settings.model)) co_return std::nullopt;
  llm::StructuredCallInputs inputs;
  inputs.api_key = settings.api_key;
  inputs.model = settings.model;
  inputs.messages = {llm::new_chat_message("system", host_turn::bailout_condenser_prompt()),
                     llm::new_chat_message("user", reasoning)};
  inputs.tool_name = std::string(kCondenserToolName);
  inputs.title = std::string(kCondenserTag);
  inputs.schema = records::json_schema(describe(records::Tag<records::turn_gate::BailoutReply>{}));
  if (settings.base_url && !is_blank(*settings.base_url)) inputs.endpoint = trimmed(*settings.base_url);
  inputs.thread_id = std::move(thread_id);
  inputs.referer = provider.referer;
  inputs.openrouter_url = provider.openrouter_url;
  inputs.transfers = provider.transfers;
  inputs.retry.attempts = 1;
  const runtime::CancellationToken request_token = halt.child();
  inputs.cancel = request_token;
  auto call = llm::structured_json_completion<records::turn_gate::BailoutReply>(std::move(inputs),
                                                                               llm::parse_bailout_output);
  auto answer = co_await runtime::with_timeout(std::move(call), deadline);
  if (!answer) {
    request_token.cancel();
    co_return std::nullopt;
  }
  if (!answer->ok()) co_return std::nullopt;
  CondensedReasoning condensed{trimmed((*answer)->reply.decisions), trimmed((*answer)->reply.next_move)};
  if (condensed.decisions.empty() && condensed.next_move.empty()) co_return std::nullopt;
  co_return condensed;
}

}  // namespace quorvex::orchestrator::run
