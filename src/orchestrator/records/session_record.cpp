#include "orchestrator/records/session_record.h"

#include <utility>

#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/deposit_text.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::records {

// A session's deposit is written in its stored form.
template <>
struct Codec<CurrentVersionsDeposit> {
  static void write(JsonWriter& writer, const CurrentVersionsDeposit& value) {
    writer.json(tools::write_current_versions_deposit(value));
  }
  static Json to_value(const CurrentVersionsDeposit& value) { return tools::write_current_versions_deposit(value); }
};

}  // namespace quorvex::records

namespace quorvex::orchestrator {
namespace {

// A stored deposit that is no object reads as none.
records::ReadStatus read_session_deposit(records::Deserializer& from,
                                         std::optional<quorvex::records::CurrentVersionsDeposit>& out) {
  Json stored;
  RECORDS_TRY(from.any(stored));
  out = tools::read_current_versions_deposit(stored);
  return {};
}

}  // namespace

using records::RecordDescription;
using records::Tag;

const RecordDescription<OrchestratorTurn>& describe(Tag<OrchestratorTurn>) {
  static const auto description = RecordDescription<OrchestratorTurn>("RoduzazedTurn")
                                      .required("role", &OrchestratorTurn::role)
                                      .required("content", &OrchestratorTurn::content)
                                      .optional("slot", &OrchestratorTurn::slot)
                                      .omit_when_absent();
  return description;
}

const RecordDescription<OrchestratorSession>& describe(Tag<OrchestratorSession>) {
  using S = OrchestratorSession;
  static const auto description =
      RecordDescription<S>("RoduzazedSession")
          .required("turns", &S::turns)
          .optional("codingThreadId", &S::coding_thread_id)
          .optional("codingThreadIdB", &S::coding_thread_id_b)
          .omit_when_absent()
          .optional("latestTurnReceipt", &S::latest_turn_receipt)
          .field("currentVersionsDeposit", &S::current_versions_deposit, records::Presence::kOptional,
                 read_session_deposit)
          .omit_when_absent()
          .defaulted("latestCurrentVersionsContent", &S::latest_current_versions_content)
          .defaulted("latestVerificationReceipts", &S::latest_verification_receipts)
          .defaulted("verificationCloseChallengeIssued", &S::verification_close_challenge_issued)
          .defaulted("qualityGateIterationFocus", &S::quality_gate_iteration_focus)
          .defaulted("qualityGateRedirectIssued", &S::quality_gate_redirect_issued)
          .defaulted("qualityGateRunCount", &S::quality_gate_run_count)
          .defaulted("uiChassisDispatched", &S::ui_chassis_dispatched);
  return description;
}

std::optional<std::string> normalize_turn_slot(std::optional<std::string_view> slot) {
  if (!slot) return std::nullopt;
  const std::string_view kept = trim_white_space(*slot);
  if (kept.empty()) return std::nullopt;
  return ascii_lower(kept);
}

void absorb_turn_receipt(OrchestratorSession& session, const TurnReceipt& receipt, std::optional<std::string> content,
                         std::optional<quorvex::records::CurrentVersionsDeposit> deposit) {
  if (deposit) {
    session.latest_current_versions_content = tools::render_current_versions_text(*deposit).value_or("");
    session.current_versions_deposit = std::move(deposit);
  } else if (content) {
    session.latest_current_versions_content = std::move(*content);
  }
  session.latest_verification_receipts = receipt.verification_receipts;
  session.verification_close_challenge_issued = false;
  session.quality_gate_iteration_focus.clear();
  session.quality_gate_redirect_issued = false;
}

void push_user_turn(OrchestratorSession& session, std::string_view text, std::optional<std::string_view> slot) {
  session.turns.push_back({"user", std::string(text), normalize_turn_slot(slot)});
}

void record_coding_reply(OrchestratorSession& session, std::string_view reply, const TurnReceipt& receipt,
                         std::optional<std::string> content,
                         std::optional<quorvex::records::CurrentVersionsDeposit> deposit,
                         std::optional<std::string_view> slot) {
  session.turns.push_back({"assistant", std::string(reply), normalize_turn_slot(slot)});
  absorb_turn_receipt(session, receipt, std::move(content), std::move(deposit));
  session.latest_turn_receipt = receipt;
}

bool refresh_session_current_versions(OrchestratorSession& session, const std::vector<Json>& blocks,
                                      const std::optional<std::vector<std::string>>& paths, bool reset) {
  return tools::refresh_current_versions(session.current_versions_deposit, session.latest_current_versions_content,
                                         tools::read_deposit_blocks(blocks), paths, reset);
}

Result<std::string> write_session_json(const OrchestratorSession& session) {
  return records::write_json_text(session, TextForm::kPretty);
}

Result<OrchestratorSession> read_session_json(std::string_view text) {
  return records::read_from_text<OrchestratorSession>(text);
}

}  // namespace quorvex::orchestrator
