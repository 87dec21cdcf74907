#include "turn_gate_command.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/core/agent_tool_host_of.h"
#include "agent/side_calls/automatic_verification.h"
#include "agent/side_calls/verification_receipt.h"
#include "records/record_json.h"
#include "agent/side_calls/quality_gate.h"
#include "agent/side_calls/reasoning_condense.h"
#include "llm/side_call_trace.h"
#include "runtime/cancellation.h"
#include "runtime/timer.h"
#include "registry/host_turn_dispatch.h"
#include "agent/core/host_turn_events.h"

namespace quorvex::test_host {

namespace {

std::string gate_text_arg(const Json& args, const char* key, std::string fallback = "") {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::optional<std::string> optional_text_arg(const Json& args, const char* key) {
  std::string text = gate_text_arg(args, key);
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<Json> list_arg(const Json& args, const char* key) {
  auto found = args.find(key);
  if (found == args.end() || !found->is_array()) return {};
  return std::vector<Json>(found->begin(), found->end());
}

std::vector<std::string> texts_arg(const Json& args, const char* key) {
  std::vector<std::string> texts;
  for (const Json& item : list_arg(args, key)) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

std::vector<llm::ProviderChatMessage> conversation_arg(const Json& args) {
  std::vector<llm::ProviderChatMessage> messages;
  for (const Json& item : list_arg(args, "conversation")) {
    messages.push_back(llm::new_chat_message(gate_text_arg(item, "role"), gate_text_arg(item, "content")));
  }
  return messages;
}

runtime::Task<void> stop_gate_later(runtime::CancellationToken token, std::chrono::milliseconds after) {
  co_await runtime::sleep_for(after);
  token.cancel();
}

// The turn's token, stopped after "stopAfterMs" when given.
runtime::CancellationToken turn_token(shell::App& app, const Json& args) {
  runtime::CancellationToken cancel;
  auto after = args.find("stopAfterMs");
  if (after == args.end() || !after->is_number_unsigned()) return cancel;
  if (after->get<std::uint64_t>() == 0) {
    cancel.cancel();
    return cancel;
  }
  auto stopper = [cancel, ms = std::chrono::milliseconds(after->get<std::uint64_t>())] {
    return stop_gate_later(cancel, ms);
  };
  app.call_tasks().spawn(std::move(stopper));
  return cancel;
}

std::string_view settlement_word(gates::GateSettlementKind kind) {
  switch (kind) {
    case gates::GateSettlementKind::kRedo:
      return "redo";
    case gates::GateSettlementKind::kCancelled:
      return "cancelled";
    case gates::GateSettlementKind::kHandBack:
      break;
  }
  return "hand_back";
}

runtime::Task<Json> run_quality(shell::App& app, const Json& args) {
  tools::AgentToolHost host = commands::agent_tool_host(app);
  feed::HostTurnEventEmitter emit;
  if (host.events && host.windows) emit = tools::host_turn_dispatch_emitter(*host.events, *host.windows, host.dispatch);
  gates::QualityGateInput input;
  input.emit = emit;
  input.feed_owner = &app.call_tasks();
  input.closer = gate_text_arg(args, "closer");
  input.user_request = gate_text_arg(args, "userRequest");
  input.edited_paths = texts_arg(args, "editedPaths");
  input.window_label = optional_text_arg(args, "windowLabel");
  input.policy.coding_slot = optional_text_arg(args, "roduzazedSlot");
  input.session_id = gate_text_arg(args, "sessionId", "test-host-session");
  input.thread_id = gate_text_arg(args, "threadId");
  input.turn_id = gate_text_arg(args, "turnId", "test-host-turn");
  input.conversation = conversation_arg(args);
  input.model = gate_text_arg(args, "model");
  input.api_key = gate_text_arg(args, "apiKey");
  input.endpoint = optional_text_arg(args, "endpoint");
  input.provider = host.provider;
  input.cancel = turn_token(app, args);
  input.wake_index = args.value("wakeIndex", 0u);
  if (args.value("roduzazedDriven", false)) input.policy.driver = records::TurnDriver::kOrchestrator;
  if (auto limit = args.find("timeLimitMs"); limit != args.end() && limit->is_number_unsigned()) {
    input.time_limit = std::chrono::milliseconds(limit->get<std::uint64_t>());
  }
  const std::string closer = input.closer;
  gates::QualityGateRelease release{emit,          "",           input.session_id, input.thread_id, input.turn_id,
                                    input.wake_index, input.policy, input.window_label, std::nullopt};

  gates::QualityGateResult result = co_await gates::run_quality_gate(std::move(input));
  gates::QualityGateSettlement settled = gates::settle_quality_gate(result, closer);
  if (settled.kind != gates::GateSettlementKind::kCancelled) {
    gates::emit_quality_gate_release(release, settled.release_text);
  }

  Json answer{{"settlement", std::string(settlement_word(settled.kind))}, {"releaseText", settled.release_text}};
  if (!result.ok()) {
    answer["result"] = "cancelled";
  } else if (!*result) {
    answer["result"] = "skipped";
  } else {
    const gates::QualityGateJudgement& judged = **result;
    answer["result"] = "judged";
    answer["transition"] = judged.outcome.transition;
    answer["verdict"] = std::string(gates::gate_verdict_word(judged.outcome.verdict));
    answer["effectiveVerdict"] =
        std::string(gates::gate_verdict_word(turn::resolve_effective_gate_verdict(judged.outcome)));
    answer["nextPass"] = judged.outcome.next_pass;
    answer["agentInstruction"] = judged.outcome.agent_instruction;
    answer["trace"] = records::to_json_value(judged.trace);
    answer["usage"] = llm::usage_to_json(judged.usage);
  }
  co_return answer;
}

runtime::Task<Json> run_condense(shell::App& app, const Json& args) {
  tools::AgentToolHost host = commands::agent_tool_host(app);
  gates::CondenseTurn turn;
  turn.model = gate_text_arg(args, "model");
  turn.api_key = gate_text_arg(args, "apiKey");
  turn.endpoint = optional_text_arg(args, "endpoint");
  turn.thread_id = gate_text_arg(args, "threadId");
  turn.provider = host.provider;
  turn.cancel = turn_token(app, args);
  llm::StreamedCompletion reply;
  reply.reasoning = gate_text_arg(args, "reasoning");
  if (auto details = args.find("reasoningDetails"); details != args.end()) reply.reasoning_details = *details;
  llm::ProviderChatMessage message = llm::new_chat_message("assistant", "");

  gates::CondenseResult condensed = co_await gates::condense_reasoning(message, reply, std::move(turn));
  co_return Json{{"reasoning", message.reasoning ? Json(*message.reasoning) : Json(nullptr)},
                 {"reasoningDetails", message.reasoning_details ? *message.reasoning_details : Json(nullptr)},
                 {"traces", records::to_json_value(condensed.traces)},
                 {"usage", llm::usage_to_json(condensed.usage)}};
}

runtime::Task<Json> run_verify(shell::App& app, const Json& args) {
  tools::AgentToolHost host = commands::agent_tool_host(app);
  gates::VerificationInput input;
  input.window_label = optional_text_arg(args, "windowLabel");
  input.thread_id = gate_text_arg(args, "threadId");
  for (const Json& receipt : list_arg(args, "mutationReceipts")) {
    input.changed_files.push_back(
        records::read_from_value<tools::ChangedFileEntry>(receipt).value_or(tools::ChangedFileEntry{}));
  }
  input.round_results = tools::tool_results_from_json(list_arg(args, "roundResults"));
  input.cancel = turn_token(app, args);
  if (input.window_label) registry::bind_thread_window(host.dispatch.routing(), input.thread_id, *input.window_label);
  gates::VerificationReceipts checked = co_await gates::run_automatic_verification(host, std::move(input));
  co_return Json{{"receipts", records::to_json_value(gates::verification_receipt_list(std::move(checked)))}};
}

runtime::Task<void> run_gate(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  const std::string gate = gate_text_arg(args, "gate");
  std::optional<Json> answer;
  if (gate == "quality") {
    answer = co_await run_quality(app, args);
  } else if (gate == "condense") {
    answer = co_await run_condense(app, args);
  } else if (gate == "verify") {
    answer = co_await run_verify(app, args);
  }
  if (!answer) {
    call.responder.reject_message("unknown gate: " + gate);
    co_return;
  }
  call.responder.resolve_json_text(answer->dump());
}

}  // namespace

bool TurnGateCommand::take(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kTurnGateCommand) return false;
  auto run = [&app, call = std::move(call)]() mutable { return run_gate(app, std::move(call)); };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
