#include <utility>

#include "orchestrator/driver/coding_turn_readers.h"
#include "orchestrator/host/coding_thread_turn.h"
#include "orchestrator/host/host_backend.h"

namespace quorvex::orchestrator::host {
namespace {

runtime::Task<Result<CodingTurnOutcome>> send_body(std::shared_ptr<const OrchestratorHostServices> services,
                                                   CodingThreadTurn turn) {
  co_return co_await run_coding_thread_turn(*services, std::move(turn));
}

}  // namespace

runtime::Task<Result<CodingTurnOutcome>> HostBackend::send_to_coding_thread(
    std::string job_id, std::optional<std::string> thread_id, std::string message, std::string slot,
    ProviderSettingsArg settings, runtime::CancellationToken token,
    std::optional<records::CurrentVersionsDeposit> current_versions) const {
  CodingThreadTurn turn;
  turn.job_id = std::move(job_id);
  turn.thread_id = thread_id.value_or("");
  turn.message = std::move(message);
  turn.lane = normalize_coding_slot(slot);
  turn.settings = std::move(settings);
  turn.deposit = std::move(current_versions);
  turn.cancel = std::move(token);
  return send_body(services_, std::move(turn));
}

}  // namespace quorvex::orchestrator::host
