#pragma once
// The texts the model reads for file mutation and terminal results: the
// header and notes of a file edit, the receipt of a terminal run, and the short
// texts of terminal control (the text of a failed run is
// wire::terminal_receipt_text_or_error). Each reads one result, as its record
// here or as its object; a member that is missing or of another JSON type counts
// as absent, and none of them fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/tools/shared/write_checks/file_checks.h"
#include "records/description.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/write_checks/toolchain_report.h"

namespace quorvex::tools {

// An edit that failed to apply, as a mutation result lists it: each text trimmed.
struct ApplyFailureText {
  std::string message;
  std::string code;
  std::string path;
};
const records::RecordDescription<ApplyFailureText>& describe(records::Tag<ApplyFailureText>);

// What the texts of a mutation result read of it.
struct EditResultTexts {
  // Every item of a non-empty "completedChanges" is an object whose "kind" is exactly "create".
  bool every_change_creates = false;
  std::vector<ApplyFailureText> apply_failures;        // "applyFailures": its objects
  std::vector<StoredFileCheck> file_checks;    // "architectureFileChecks": its objects
  std::vector<StoredToolchain> toolchains;     // "architectureToolchains": its objects
};
const records::RecordDescription<EditResultTexts>& describe(records::Tag<EditResultTexts>);

// "create" when every change creates; else "edit".
std::string edit_change_kind(const EditResultTexts& result);

// The apply failures (one line each: the message, or the code and path joined by " | "), the file
// checks and the host toolchains of a mutation result, the non-empty parts joined by a blank line.
std::string render_edit_extras(const EditResultTexts& result);

// "Created Successfully. Full file represented below." (kind "create") or "Edited Successfully. Full
// file represented below.", a blank line, the trimmed file text and, when there are any, the trimmed
// extras; the trimmed extras alone when the file text is blank.
std::string edit_result_header(std::string_view file_text, std::string_view change_kind,
                               std::string_view extras);

// The receipt of a terminal run: its receipt text ("receiptText", else "receipt_text", trimmed; none
// when both are blank) unless the run seated files ("inspectSeats" or "deferredDepositBlocks"
// non-empty); then the non-blank change summaries of its seats (the run's own command, the files it
// seated, marked when among `seated_paths`) joined by a blank line, or none without a command seat or
// without anything to show.
std::optional<std::string> terminal_seat_receipt_text(const ToolResult& result,
                                                       const std::vector<std::string>& seated_paths);

// What the receipt of a terminal control call reads of its result: each text trimmed.
struct TerminalControlTexts {
  std::string verb;                // "terminalVerb"
  std::string terminal_status;     // "terminalStatus"
  std::string status;
  std::string command;
  std::string receipt_text;        // "receiptText"
  std::string snake_receipt_text;  // "receipt_text"
};
const records::RecordDescription<TerminalControlTexts>& describe(records::Tag<TerminalControlTexts>);

// The receipt of a terminal control call: "Stopped" with its status ("terminalStatus", else "status",
// default "stopped") and command for the verb "stop"; the receipt text, or "Sent" with the status and
// command when there are any, for "send"; none for any other verb.
std::optional<std::string> terminal_control_receipt_text(const TerminalControlTexts& result);

}  // namespace quorvex::tools
