#pragma once
// The texts the model reads for file mutation and terminal results: the
// header and notes of a file edit, the receipt of a terminal run, and the short
// texts of terminal control (the text of a failed run is
// wire::terminal_receipt_text_or_error). Each reads one result object;
// a member that is missing or of another JSON type counts as absent, and none
// of them fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// "create" when every item of a non-empty "completedChanges" has the kind "create"; else "edit".
std::string edit_change_kind(const Json& result);

// The apply failures (one line each: the message, or the code and path joined by " | "), the file
// checks and the host toolchains of a mutation result, the non-empty parts joined by a blank line.
std::string render_edit_extras(const Json& result);

// "Created Successfully. Full file represented below." (kind "create") or "Edited Successfully. Full
// file represented below.", a blank line, the trimmed file text and, when there are any, the trimmed
// extras; the trimmed extras alone when the file text is blank.
std::string edit_result_header(std::string_view file_text, std::string_view change_kind,
                               std::string_view extras);

// The trimmed "receiptText", else the trimmed "receipt_text"; none when both are blank.
std::optional<std::string> read_receipt_text(const Json& result);

// The receipt of a terminal run: read_receipt_text unless the run seated files ("inspectSeats" or
// "deferredDepositBlocks" non-empty); then the non-blank change summaries of its seats (the run's own
// command, the files it seated, marked when among `seated_paths`) joined by a blank line, or none
// without a command seat or without anything to show.
std::optional<std::string> terminal_seat_receipt_text(const Json& result,
                                                       const std::vector<std::string>& seated_paths);

// The receipt of a terminal control call: "Stopped" with its status (default "stopped") and
// command for the verb "stop"; the receipt text, or "Sent" with the status and command when there
// are any, for "send"; none for any other verb.
std::optional<std::string> terminal_control_receipt_text(const Json& result);

}  // namespace quorvex::tools
