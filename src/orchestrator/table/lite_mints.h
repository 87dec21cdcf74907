#pragma once
// The replies of the Roduzazed Lite side calls, cleaned before use: the job's intent (what it is to
// achieve and when to hand back) and a user's interjection while the job runs, which becomes one note.

#include <string>
#include <string_view>

#include "records/replies/roduzazed_replies.h"

namespace quorvex::orchestrator::table {

// Each text trimmed of Unicode white space.
records::IntentMint trim_intent_mint(records::IntentMint mint);
records::InterjectMint trim_interject_mint(records::InterjectMint mint);

// An empty outcome intent becomes the trimmed fallback when that is not empty.
void fill_intent_outcome(records::IntentMint& mint, std::string_view fallback);

// The non-empty texts in the order address_immediately, why, process_change, added_knowledge, joined with
// a blank line.
std::string interject_note_text(const records::InterjectMint& mint);

}  // namespace quorvex::orchestrator::table
