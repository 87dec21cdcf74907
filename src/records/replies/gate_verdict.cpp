#include "records/replies/gate_verdict.h"

#include <utility>

#include "records/structured_reply.h"
#include "support/text.h"

namespace quorvex::records::turn_gate {

namespace {

std::string normalize_verdict_word(std::string_view word) {
  std::string normal(trim_white_space(word));
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-' || c == ' ') c = '_';
  }
  return normal;
}

}  // namespace

const EnumDescription<GateVerdict>& describe(Tag<GateVerdict>) {
  static const EnumDescription<GateVerdict> description(
      "GateVerdict",
      {{GateVerdict::kAcceptable, "acceptable"}, {GateVerdict::kPolishOnly, "polish_only"}, {GateVerdict::kRedo, "redo"}});
  return description;
}

Result<GateVerdict> gate_verdict_from_word(std::string_view word) {
  const std::string normal = normalize_verdict_word(word);
  if (normal.empty()) return Err(std::string(kGateVerdictMissing));
  if (normal == "redo" || normal == "redo_before_handback" || normal == "redo_before_handback_to_user") {
    return GateVerdict::kRedo;
  }
  if (normal == "polish_only" || normal == "polishonly" || normal == "next_pass" || normal == "nextpass") {
    return GateVerdict::kPolishOnly;
  }
  return GateVerdict::kAcceptable;
}

Result<QualityGateReply> gate_reply_with_verdict(QualityGateVerdict reply) {
  Result<GateVerdict> verdict = gate_verdict_from_word(reply.verdict);
  if (!verdict.ok()) return Err(verdict.error());
  return QualityGateReply{std::move(reply), *verdict};
}

Result<QualityGateReply> read_quality_gate_verdict_reply(std::string_view candidate) {
  Result<QualityGateVerdict> reply = read_quality_gate_json_reply(candidate);
  if (!reply.ok()) return Err(reply.error());
  return gate_reply_with_verdict(std::move(reply).value());
}

}  // namespace quorvex::records::turn_gate
