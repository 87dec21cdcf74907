#pragma once
// The handback contract of a Lite job: the schema and user message of the intent call that mints the
// terms, the check and the reading of the receipt the coding agent writes, the schema and user
// message of the cold audit, and the rule that turns the audit's verdict into what the job does
// next.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "orchestrator/lite/lite_standing.h"
#include "records/handback_audit.h"
#include "records/replies/roduzazed_replies.h"
#include "support/json.h"

namespace quorvex::orchestrator::lite {

inline constexpr std::string_view kHandbackFolder = "_RoduzazedHandback";
// The most of the trimmed receipt text the audit is shown.
inline constexpr std::size_t kReceiptTextLimit = 48000;

// The schemas of the two structured replies.
Json intent_mint_schema();
Json handback_audit_schema();

// The intent call's user message; both texts come trimmed.
std::string intent_mint_prompt(std::string_view focus, std::string_view conversation);

// The receipt path, joined to the project folder, names a regular file (not a link) that is not
// empty. Any failure of the look-up answers false.
bool handback_receipt_exists(std::string_view project_folder, std::string_view receipt_path);
// The receipt's trimmed text, cut to kReceiptTextLimit bytes at a character boundary with a
// "(receipt truncated)" line; "(receipt unreadable)" or "(receipt is empty)" when it has none.
std::string read_handback_receipt(std::string_view project_folder, std::string_view receipt_path);

// The audit's user message: the claimed stop, the receipt and what the run made on disk.
std::string handback_audit_prompt(const LiteStanding& standing, std::string_view receipt_text,
                                  std::string_view on_disk_text);

// The audit asks for one more move before the job may hand back.
struct HandbackKeepWorking {
  std::string instruction;
  bool operator==(const HandbackKeepWorking&) const = default;
};
// The coding agent first adds a section to the receipt, then the job finishes.
struct HandbackReceiptFix {
  std::string instruction;
  LiteFinish finish;
  bool operator==(const HandbackReceiptFix&) const = default;
};
using HandbackOutcome = std::variant<LiteFinish, HandbackKeepWorking, HandbackReceiptFix>;

// What the job does after the audit; `fallback_summary` is what the ASSISTANT said it delivered.
HandbackOutcome decide_handback_outcome(const records::HandbackAudit& audit, const LiteStanding& standing,
                                        std::string_view fallback_summary);

// {"handback_trigger", "outcome_intent", "receipt_must_contain"} of a minted intent.
Json lite_intent_json(const records::IntentMint& mint);

}  // namespace quorvex::orchestrator::lite
