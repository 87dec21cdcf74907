#include "orchestrator/table/lite_mints.h"

#include <utility>

#include "support/text.h"

namespace quorvex::orchestrator::table {

records::IntentMint trim_intent_mint(records::IntentMint mint) {
  for (std::string* text : {&mint.outcome_intent, &mint.handback_trigger, &mint.receipt_must_contain}) {
    *text = trimmed(*text);
  }
  return mint;
}

records::InterjectMint trim_interject_mint(records::InterjectMint mint) {
  for (std::string* text :
       {&mint.why, &mint.process_change, &mint.added_knowledge, &mint.address_immediately}) {
    *text = trimmed(*text);
  }
  return mint;
}

void fill_intent_outcome(records::IntentMint& mint, std::string_view fallback) {
  if (!mint.outcome_intent.empty()) return;
  if (std::string text = trimmed(fallback); !text.empty()) mint.outcome_intent = std::move(text);
}

std::string interject_note_text(const records::InterjectMint& mint) {
  std::string note;
  for (const std::string* text :
       {&mint.address_immediately, &mint.why, &mint.process_change, &mint.added_knowledge}) {
    if (text->empty()) continue;
    if (!note.empty()) note += "\n\n";
    note += *text;
  }
  return note;
}

}  // namespace quorvex::orchestrator::table
