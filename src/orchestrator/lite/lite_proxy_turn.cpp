#include "orchestrator/lite/lite_proxy_turn.h"

#include <utility>
#include <vector>

#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/lite/lite_prompts.h"
#include "orchestrator/lite/lite_wakes.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

// The chat's stored thread as it stands now; none when it cannot be loaded.
runtime::Task<std::optional<Json>> reload_thread(const LiteCallScope& scope) {
  const orchestrator::table::ControllerContext& context = scope.context;
  if (!context.paths || !context.stores || !context.runtime) co_return std::nullopt;
  auto load = [paths = context.paths, stores = context.stores, folder = scope.project_folder,
               thread = scope.thread_id]() -> std::optional<Json> {
    Result<Json> loaded = load_stored_chat_thread(*paths, *stores, folder, thread);
    if (!loaded.ok()) return std::nullopt;
    return std::move(*loaded);
  };
  co_return co_await context.runtime->run_blocking(std::move(load));
}

std::vector<llm::ProviderChatMessage> proxy_messages(const LiteStanding& standing, const std::optional<Json>& thread) {
  ProxyPromptTexts texts = first_proxy_prompt(standing, thread);
  llm::ProviderChatMessage standing_message = llm::new_chat_message("system", texts.standing);
  standing_message.cache_ephemeral = true;
  standing_message.context_slot = 0;
  return {llm::new_chat_message("system", assistant_system_prompt(standing.existing_project)),
          std::move(standing_message), llm::new_chat_message("user", texts.thread)};
}

// The summary of the first delivery call, or none when the reply made no such call.
std::optional<std::string> delivered_summary_of(const llm::StreamedCompletion& completion) {
  for (const llm::ProviderToolCall& call : completion.tool_calls) {
    if (trim_white_space(call.function.name) != kMarkDeliveredToolName) continue;
    const Json arguments = Json::parse(call.function.arguments, nullptr, false);
    if (arguments.is_object()) {
      auto summary = arguments.find("summary");
      if (summary != arguments.end() && summary->is_string() && !is_blank(summary->get<std::string>()))
        return trimmed(summary->get<std::string>());
    }
    return std::string(kDefaultDeliveredSummary);
  }
  return std::nullopt;
}

}  // namespace

std::string receipt_instruction(std::string_view receipt_path, std::string_view receipt_must_contain) {
  std::string instruction = "Write the Roduzazed handback receipt to `";
  instruction += trim_white_space(receipt_path);
  instruction += "`. Create `_RoduzazedHandback` if it does not exist. The file must contain:\n\n";
  instruction += trim_white_space(receipt_must_contain);
  instruction += "\n\nThat path is the handback. Do not put the receipt anywhere else.";
  return instruction;
}

runtime::Task<Result<LiteProxyDecision>> run_lite_proxy_turn(LiteCallScope scope,
                                                             LiteStanding standing) {
  const std::optional<Json> thread = co_await reload_thread(scope);
  std::vector<llm::ProviderChatMessage> messages = proxy_messages(standing, thread);
  std::vector<Json> tools{mark_delivered_tool()};

  InFlightWake wake =
      open_orchestrator_wake(scope.context, scope.job_id, scope.thread_id, "lite_proxy", scope.settings.model, messages);
  Result<llm::StreamedCompletion> answer =
      co_await run_streaming_tool_call(scope, messages, std::move(tools), Json("auto"), kProxyTemperature);
  if (!answer.ok()) {
    WakeClosing failed;
    failed.result = "failed";
    failed.error = answer.error();
    close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(failed));
    co_return Err(answer.error());
  }

  const llm::StreamedCompletion& completion = *answer;
  LiteProxyDecision decision;
  decision.usage = completion.usage;
  WakeClosing ok;
  ok.result = "ok";
  ok.usage = completion.usage;
  ok.reasoning = completion.reasoning;
  for (const llm::ProviderToolCall& call : completion.tool_calls) ok.tool_calls.push_back(llm::tool_call_json(call));

  if (std::optional<std::string> summary = delivered_summary_of(completion)) {
    if (handback_receipt_exists(scope.project_folder, standing.receipt_path)) {
      decision.delivered_summary = *summary;
      ok.result_summary = *summary;
    } else {
      decision.instruction = receipt_instruction(standing.receipt_path, standing.receipt_must_contain);
      ok.result_summary = decision.instruction;
    }
  } else {
    decision.instruction = trimmed(completion.content);
    ok.result_summary = decision.instruction;
  }
  close_orchestrator_wake(scope.context, std::move(wake), scope.job_id, scope.thread_id, messages, std::move(ok));
  co_return decision;
}

}  // namespace quorvex::orchestrator::lite
