// The host's side of the dispatch-join gate: the side call with the job's settings and the verdict
// filed as a wake of the job ("dispatch_join"), so the window can show it. A failed gate files nothing.

#include <utility>

#include "browser/agent_browser.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/prep/dispatch_join_gate.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/table/wake_record.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr std::size_t kSummaryChars = 500;

// The first characters (code points) of the text.
std::string leading_code_points(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    char32_t code_point = 0;
    const std::size_t length = decode_utf8_at(text, at, code_point);
    at += length == 0 ? 1 : length;
  }
  return std::string(text.substr(0, at));
}

void file_gate_wake(const OrchestratorHostServices& services, const std::string& job_id, const std::string& thread_id,
                    const prep::DispatchJoinReply& reply) {
  if (!services.controller) return;
  orchestrator::table::WakeRecord wake = orchestrator::table::new_orchestrator_wake(job_id, "dispatch_join", reply.model);
  wake.usage = reply.usage;
  wake.messages = reply.messages;
  wake.result_summary = leading_code_points(reply.raw_text, kSummaryChars);
  wake.structured_output = prep::dispatch_join_result_json(reply.verdict);
  wake.raw_structured_content = reply.raw_text;
  wake.reasoning = reply.reasoning;
  wake.result = "ok";
  if (!is_blank(thread_id)) wake.coding_thread_id = trimmed(thread_id);
  wake.elapsed_ms = reply.elapsed_ms;
  orchestrator::table::record_orchestrator_wake(
      orchestrator::table::ControllerContext{*services.controller, services.windows.events, services.stores.get()},
      std::move(wake));
}

runtime::Task<Result<JoinArtifact>> run_dispatch_join_body(std::shared_ptr<const OrchestratorHostServices> services,
                                             std::string job_id, std::string thread_id, prep::DispatchJoinTexts texts,
                                             ProviderSettingsArg settings, runtime::CancellationToken token) {
  const tools::AgentToolHost host = host::agent_tool_host(*services);
  // The layout audit of the chat's live page; when there is none (no agent browser, no live tab, a
  // failed capture) or the job is stopped first, the gate goes on without that section.
  texts.layout_audit.clear();
  if (host.browser) {
    auto auditing = browser::audit_chat_browser_layout(*host.browser, thread_id, token);
    std::optional<Result<std::string>> audit = co_await runtime::until_cancelled(token, std::move(auditing));
    if (audit && audit->ok()) texts.layout_audit = trimmed(**audit);
  }
  auto gating = prep::run_dispatch_join_gate(std::move(texts), thread_id, std::move(settings), host.provider,
                                             std::move(token));
  Result<prep::DispatchJoinReply> reply = co_await std::move(gating);
  if (!reply.ok()) co_return Err(reply.error());
  file_gate_wake(*services, job_id, thread_id, *reply);
  co_return std::move(reply->verdict);
}

}  // namespace

runtime::Task<Result<JoinArtifact>> HostBackend::gate_dispatch_join(
    std::string job_id, std::string thread_id, std::string outcome_intent, std::string must_be_true,
    std::string craft, std::string current_versions, std::string in_flight_contract,
    std::string proposed_next_steps, ProviderSettingsArg settings, runtime::CancellationToken token) const {
  prep::DispatchJoinTexts texts{std::move(outcome_intent),     std::move(must_be_true),
                                std::move(craft),              std::move(current_versions),
                                std::move(in_flight_contract), std::move(proposed_next_steps),
                                {}};
  return run_dispatch_join_body(services_, std::move(job_id), std::move(thread_id), std::move(texts), std::move(settings),
                  std::move(token));
}

}  // namespace quorvex::orchestrator::host
