#include "agent/tools/terminal/terminal_outcome_settlement.h"

#include <system_error>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "records/replies/terminal_replies.h"
#include "support/text.h"
#include "terminal/command_intent.h"
#include "terminal/terminal_session.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/terminal/terminal_supervision_check.h"

namespace quorvex::tools {

namespace {

using tools::TerminalEvent;

constexpr std::string_view kSendInput = "send_input";
constexpr std::string_view kDependencyStoreCorruption = "dependency_store_corruption";

// A build that failed, was stopped, or completed without a clean exit or with build errors.
bool is_repairable_build(const std::string& command, const TerminalEvent& event) {
  if (!terminal::is_build_command(command)) return false;
  if (event.status == "failed" || event.status == "stopped") return true;
  return event.status == "completed" &&
         (!event.exit_code || *event.exit_code != 0 || !event.run_app_build_errors.empty());
}

bool is_blocked(const TerminalEvent& event) { return event.status == terminal::kStatusBlockedForInput; }

// Up to two answers typed into a command that waits for input, as the blocked-decision side call
// decides; the event the last answer (or none) left.
runtime::Task<TerminalEvent> answer_blocked_input(TerminalEvent current, const TerminalRunContext& context,
                                                  TerminalSupervision supervision) {
  for (int decisions = 0; decisions < tools::kMaxBlockedDecisions && is_blocked(current);) {
    ++decisions;
    Json input = records::to_json_value(tools::build_blocked_decision_input(context.final_command, current, decisions));
    auto ask = tools::run_terminal_supervision_check(
        supervision.side, std::string(tools::kTerminalBlockedDecision), std::move(input));
    std::optional<Json> verdict = co_await std::move(ask);
    if (!verdict) break;
    const auto decision = records::read_loose_record<records::terminal::BlockedReply>(*verdict);
    if (decision.action != kSendInput) break;
    auto send = supervision.runner.send_input(current.session_id, decision.input);
    Result<TerminalEvent> next = co_await std::move(send);
    if (!next.ok()) break;
    current = std::move(next).value();
  }
  co_return current;
}

SettledTerminalOutcome settled(TerminalEvent event, std::optional<tools::PurposeSettlement> purpose) {
  SettledTerminalOutcome outcome;
  outcome.event = std::move(event);
  outcome.purpose = std::move(purpose);
  outcome.verdict = TerminalVerdict::settled;
  return outcome;
}

runtime::Task<SettledTerminalOutcome> settle_event(TerminalEvent current, const TerminalRunContext& context,
                                                   TerminalSupervision supervision) {
  if (tools::terminal_check_succeeded(current))
    co_return settled(current, tools::default_purpose_settlement());
  bool reinstalled = false;
  if (is_repairable_build(context.final_command, current)) {
    auto repair = reinstall_and_rerun_terminal_command(supervision, context, current);
    std::optional<TerminalEvent> rerun = co_await std::move(repair);
    if (rerun) {
      current = std::move(*rerun);
      reinstalled = true;
      if (tools::terminal_check_succeeded(current)) {
        co_return settled(current, tools::default_purpose_settlement());
      }
    }
  }
  if (!tools::terminal_check_failed(current)) co_return settled(current, std::nullopt);

  auto settle = settle_terminal_purpose(context.final_command, current, supervision.side);
  std::optional<tools::PurposeSettlement> purpose = co_await std::move(settle);
  if (!purpose) co_return settled(current, std::nullopt);
  if (reinstalled || purpose->result_classification != kDependencyStoreCorruption ||
      current.intent == "run_app") {
    co_return settled(current, std::move(purpose));
  }
  auto repair = reinstall_and_rerun_terminal_command(supervision, context, current);
  std::optional<TerminalEvent> rerun = co_await std::move(repair);
  if (!rerun) co_return settled(current, std::move(purpose));
  current = std::move(*rerun);
  if (tools::terminal_check_succeeded(current))
    co_return settled(current, tools::default_purpose_settlement());
  auto again = settle_terminal_purpose(context.final_command, current, supervision.side);
  std::optional<tools::PurposeSettlement> renewed = co_await std::move(again);
  co_return settled(current, renewed ? std::move(renewed) : std::move(purpose));
}

}  // namespace

runtime::Task<SettledTerminalOutcome> settle_terminal_outcome(tools::TerminalRunOutcome outcome,
                                                              const TerminalRunContext& context,
                                                              TerminalSupervision supervision) {
  if (outcome.idle_stop_notice) {
    SettledTerminalOutcome stopped;
    stopped.event = std::move(outcome.event);
    stopped.verdict = TerminalVerdict::cannot_complete;
    stopped.diagnosis = std::move(*outcome.idle_stop_notice);
    co_return stopped;
  }
  TerminalEvent current = std::move(outcome.event);
  if (is_blocked(current)) {
    auto answer = answer_blocked_input(std::move(current), context, supervision);
    current = co_await std::move(answer);
  }
  auto settle = settle_event(std::move(current), context, supervision);
  co_return co_await std::move(settle);
}

runtime::Task<std::optional<tools::PurposeSettlement>> settle_terminal_purpose(
    std::string command, const TerminalEvent& event, const tools::SideCallContext& side) {
  Json input = records::to_json_value(tools::terminal_check_input(command, event));
  auto ask = tools::run_terminal_supervision_check(side, std::string(tools::kTerminalPurposeSettlement),
                                                   std::move(input));
  std::optional<Json> verdict = co_await std::move(ask);
  if (!verdict) co_return std::nullopt;
  co_return tools::checked_purpose_settlement(tools::read_tool_input_or_empty<tools::PurposeSettlement>(*verdict));
}

runtime::Task<std::optional<TerminalEvent>> reinstall_and_rerun_terminal_command(
    TerminalSupervision supervision, const TerminalRunContext& context, const TerminalEvent& event) {
  const std::string event_folder = trimmed(event.cwd);
  const std::string folder = !event_folder.empty() ? event_folder : context.final_folder.value_or("");
  auto pick = [folder] { return reinstall_command_for_lockfile(folder); };
  std::string reinstall = co_await supervision.runtime.run_blocking(std::move(pick));

  auto install = supervision.runner.run_app_command(std::move(reinstall), context.final_folder);
  Result<tools::TerminalRunOutcome> installed = co_await std::move(install);
  if (!installed.ok()) co_return std::nullopt;
  const TerminalEvent& install_event = installed->event;
  if (install_event.status != "completed" || (install_event.exit_code && *install_event.exit_code != 0)) {
    co_return std::nullopt;
  }
  auto rerun = supervision.runner.run_command(context.final_command, context.final_folder);
  Result<tools::TerminalRunOutcome> ran = co_await std::move(rerun);
  if (!ran.ok()) co_return std::nullopt;
  co_return std::move(ran->event);
}

std::string reinstall_command_for_lockfile(const std::filesystem::path& folder) {
  auto has = [&folder](const char* name) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / name, error);
  };
  std::string install = "npm install";
  if (has("pnpm-lock.yaml")) {
    install = "pnpm install";
  } else if (has("yarn.lock")) {
    install = "yarn install";
  } else if (has("bun.lock") || has("bun.lockb")) {
    install = "bun install";
  }
  return "rm -rf node_modules && " + install;
}

}  // namespace quorvex::tools
