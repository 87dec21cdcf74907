#pragma once
// The reply of the Roduzazed Lite hand-back check (side call `roduzazed_lite_handback`): a verdict
// and the words that go with it. The record is open (unknown keys are skipped).

#include <string>
#include <string_view>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

enum class HandbackVerdict { kHandBack, kHandBackWithGaps, kKeepWorking, kHandBackBlocked };
const EnumDescription<HandbackVerdict>& describe(Tag<HandbackVerdict>);

struct HandbackAudit {
  HandbackVerdict verdict = HandbackVerdict::kHandBack;
  std::string why;
  std::string focus;  // keep_working: the one next move
  std::string gaps;   // hand_back_with_gaps: the gaps for the receipt
  std::string wall;   // hand_back_blocked: the wall for the receipt
};
const RecordDescription<HandbackAudit>& describe(Tag<HandbackAudit>);

Result<HandbackVerdict> read_handback_verdict(const Json& value);
Result<HandbackAudit> read_handback_audit(const Json& value);
// A model's reply text, through the structured reply reader.
Result<HandbackAudit> read_handback_audit_reply(std::string_view candidate);

// The audit as an in-memory value {focus, gaps, verdict, wall, why}, the verdict as its word.
Json handback_verdict_json(const HandbackAudit& audit);

}  // namespace quorvex::records
