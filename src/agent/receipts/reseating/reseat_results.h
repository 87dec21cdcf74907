#pragma once
// Re-seating earlier read and edit results: when some of the files an earlier tool call brought into the
// conversation leave it, that call's exchange is rewritten to speak only of the files that stay — the
// assistant's call arguments, the tool message's text and its seated-file map.
//
// In hung mode the tool messages carry the seated FILE blocks themselves and are rebuilt from them;
// otherwise they carry receipt text and are rebuilt from the call's receipt lines.

#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "agent/receipts/receipt_line.h"

namespace quorvex::tools::wire {

// The text a read call's tool message gets when none of its kept files has a FILE block left.
inline constexpr std::string_view kNoInspectBodyText = "Inspect produced no file body.";

// Rewrites the read call `call_id` to the kept paths: its arguments' "paths", its tool message's text (the
// kept FILE blocks in hung mode, else the "✓ Read into CURRENT VERSIONS: ..." line of the kept paths) and
// its seated-file map.
void reseat_read_results(std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                         const std::vector<std::string>& kept_paths, bool hung);

// Rewrites the edit call `call_id` to the kept paths: its arguments keep only the edits of those paths; its
// tool message's text becomes, in hung mode, the edit header with the kept FILE blocks and the file checks
// and toolchains that concern them, else the (already narrowed) receipt lines as the round's change summary
// renders them, one line per line that renders; its seated-file map keeps only the kept paths.
void reseat_edit_results(std::vector<llm::ProviderChatMessage>& conversation, std::string_view call_id,
                         const std::vector<std::string>& kept_paths, const std::vector<ReceiptLine>& lines,
                         bool hung);

// The hung-mode text of an edit call's tool message, from the FILE blocks of its earlier text.
std::string reseated_edit_text(std::string_view earlier_text, const std::vector<std::string>& kept_paths,
                               const std::vector<ReceiptLine>& lines);

}  // namespace quorvex::tools::wire
