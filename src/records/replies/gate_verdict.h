#pragma once
// The quality gate's verdict taken from its reply. A reply that cannot be read, or whose verdict is
// missing or blank, is a failed gate reply (an error the gate retries or fails on), never a silent
// "acceptable": handing back unchecked work must take a verdict that says so.

#include <cstdint>
#include <string_view>

#include "records/description.h"
#include "records/replies/turn_gate_replies.h"
#include "support/result.h"

namespace quorvex::records::turn_gate {

enum class GateVerdict : std::uint8_t { kAcceptable = 0, kPolishOnly = 1, kRedo = 2 };
// Written as "acceptable", "polish_only", "redo".
const EnumDescription<GateVerdict>& describe(Tag<GateVerdict>);

inline constexpr std::string_view kGateVerdictMissing = "quality gate reply has no verdict";

// The word trimmed, ASCII lower-cased, every "-" and blank turned into "_":
//   redo, redo_before_handback, redo_before_handback_to_user     -> redo
//   polish_only, polishonly, next_pass, nextpass                 -> polish_only
//   any other word                                               -> acceptable
// A word that is empty after trimming fails with kGateVerdictMissing.
Result<GateVerdict> gate_verdict_from_word(std::string_view word);

// A gate reply with the verdict it carries.
struct QualityGateReply {
  QualityGateVerdict reply;
  GateVerdict verdict = GateVerdict::kAcceptable;
};

// The reply's verdict, or kGateVerdictMissing.
Result<QualityGateReply> gate_reply_with_verdict(QualityGateVerdict reply);

// A model's reply text through the structured reply reader, then its verdict: the reader's error or
// kGateVerdictMissing when there is none to act on.
Result<QualityGateReply> read_quality_gate_verdict_reply(std::string_view candidate);

}  // namespace quorvex::records::turn_gate
