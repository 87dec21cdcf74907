#pragma once
// The working memory of one Roduzazed job: the conversation with its coding agents, their threads,
// what the latest coding turn reported, the CURRENT VERSIONS deposit the job has seen and the flags
// the close and dispatch rules keep. Owned by the job's run task and copied whole into its seal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/records/turn_receipt.h"
#include "records/current_versions_deposit.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator {

// One message between the Roduzazed and a coding agent.
struct OrchestratorTurn {
  std::string role;  // "user": sent to a coding agent; "assistant": its reply
  std::string content;
  std::optional<std::string> slot;  // "a" or "b"; never empty; left out when none
  bool operator==(const OrchestratorTurn&) const = default;
};

struct OrchestratorSession {
  std::vector<OrchestratorTurn> turns;                    // oldest first
  std::optional<std::string> coding_thread_id;         // written as null when none
  std::optional<std::string> coding_thread_id_b;       // left out when none
  std::optional<TurnReceipt> latest_turn_receipt;      // written as null when none
  std::optional<records::CurrentVersionsDeposit> current_versions_deposit;  // left out when none
  std::string latest_current_versions_content;
  std::vector<Json> latest_verification_receipts;
  bool verification_close_challenge_issued = false;
  std::vector<std::string> quality_gate_iteration_focus;
  bool quality_gate_redirect_issued = false;
  std::uint32_t quality_gate_run_count = 0;
  bool ui_chassis_dispatched = false;
  bool operator==(const OrchestratorSession&) const = default;
};

const records::RecordDescription<OrchestratorTurn>& describe(records::Tag<OrchestratorTurn>);
const records::RecordDescription<OrchestratorSession>& describe(records::Tag<OrchestratorSession>);

// A slot as a turn stores it: trimmed, ASCII letters lower-cased; none when nothing is left.
std::optional<std::string> normalize_turn_slot(std::optional<std::string_view> slot);

// The update a recorded coding reply applies. A given deposit replaces the held one (the content then
// is its rendering) and the content argument is ignored; without one
// a given content replaces the content text. The verification receipts become the receipt's, and the
// close challenge, the iteration focus and the redirect flag are reset. The caller stores the
// receipt as the latest one.
void absorb_turn_receipt(OrchestratorSession& session, const TurnReceipt& receipt, std::optional<std::string> content,
                         std::optional<records::CurrentVersionsDeposit> deposit);

void push_user_turn(OrchestratorSession& session, std::string_view text, std::optional<std::string_view> slot);

// Appends the reply as an assistant turn, absorbs the receipt and stores it as the latest one.
void record_coding_reply(OrchestratorSession& session, std::string_view reply, const TurnReceipt& receipt,
                         std::optional<std::string> content,
                         std::optional<records::CurrentVersionsDeposit> deposit,
                         std::optional<std::string_view> slot);

// Folds new CURRENT VERSIONS blocks into the session's deposit and re-renders its content text; true
// when the text was set (the deposit's refresh rules).
bool refresh_session_current_versions(OrchestratorSession& session, const std::vector<Json>& blocks,
                                      const std::optional<std::vector<std::string>>& paths, bool reset);

Result<std::string> write_session_json(const OrchestratorSession& session);
Result<OrchestratorSession> read_session_json(std::string_view text);

}  // namespace quorvex::orchestrator
