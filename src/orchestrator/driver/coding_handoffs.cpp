#include "orchestrator/driver/coding_handoffs.h"

#include <algorithm>
#include <utility>

#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "orchestrator/driver/coding_turn_readers.h"
#include "records/coding_slot.h"
#include "support/text.h"

namespace quorvex::orchestrator {

std::optional<std::vector<PendingHandoff>> handoffs_of_action(const WakeAction& action) {
  if (action.action != "message" && action.action != "parallel_message") return std::nullopt;
  if (action.handoffs.empty()) return std::nullopt;
  return action.handoffs;
}

std::string join_handoff_texts(const std::vector<PendingHandoff>& handoffs) {
  if (handoffs.empty()) return {};
  if (handoffs.size() == 1) return trimmed(handoffs.front().text);
  std::vector<std::string> blocks;
  blocks.reserve(handoffs.size());
  for (const PendingHandoff& handoff : handoffs) {
    blocks.push_back(std::string(records::coding_agent_for_slot(handoff.slot)) + ":\n" + trimmed(handoff.text));
  }
  return join_texts(blocks, "\n\n");
}

void collapse_handoffs_to_slot_a(std::vector<PendingHandoff>& handoffs) {
  if (handoffs.empty()) return;
  const auto is_a = [](const PendingHandoff& handoff) { return normalize_coding_slot(handoff.slot) == "a"; };
  const auto first_a = std::find_if(handoffs.begin(), handoffs.end(), is_a);
  PendingHandoff kept = first_a == handoffs.end() ? handoffs.front() : *first_a;
  if (first_a == handoffs.end()) kept.slot = "a";
  handoffs.assign(1, std::move(kept));
}

void prepend_resolve_first_notice(std::vector<PendingHandoff>& handoffs, const std::vector<std::string>& issues) {
  std::vector<std::string> bullets;
  for (const std::string& issue : collect_nonempty_trimmed(issues)) bullets.push_back("- " + issue);
  if (bullets.empty()) return;
  const std::string notice = "YOU MUST RESOLVE THIS FIRST:\n" + join_texts(bullets, "\n") +
                             "\n\nThen continue with the already-chosen next step:\n";
  for (PendingHandoff& handoff : handoffs) handoff.text = notice + trimmed(handoff.text);
}

void record_parallel_coding_replies(OrchestratorSession& session, std::vector<CodingReply> replies) {
  std::optional<records::CurrentVersionsDeposit> deposit;
  std::optional<std::string> content;
  std::vector<Json> verification_receipts;
  std::optional<TurnReceipt> newest;
  for (CodingReply& reply : replies) {
    session.turns.push_back(OrchestratorTurn{"assistant", std::move(reply.reply), normalize_turn_slot(reply.slot)});
    if (reply.deposit) deposit = std::move(reply.deposit);
    if (reply.content && !is_blank(*reply.content)) content = std::move(reply.content);
    verification_receipts.insert(verification_receipts.end(), reply.receipt.verification_receipts.begin(),
                                 reply.receipt.verification_receipts.end());
    newest = std::move(reply.receipt);
  }
  if (deposit) {
    session.latest_current_versions_content = tools::render_current_versions_text(*deposit).value_or("");
    session.current_versions_deposit = std::move(deposit);
  } else if (content) {
    session.latest_current_versions_content = std::move(*content);
  }
  session.latest_verification_receipts = std::move(verification_receipts);
  session.verification_close_challenge_issued = false;
  session.quality_gate_iteration_focus.clear();
  session.quality_gate_redirect_issued = false;
  if (newest) session.latest_turn_receipt = std::move(newest);
}

}  // namespace quorvex::orchestrator
