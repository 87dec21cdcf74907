#pragma once
// The three questions the terminal tool asks a model about a command while it supervises it: what
// to type into a command that waits for input (blocked decision), how to shrink a large output for
// the agent (output condense), and what a failed check command's result means (purpose
// settlement). Each is one structured side call through the round's side-call context: a fixed
// system prompt, the caller's input as the user message (compact JSON), and a forced function
// whose parameters are the check's schema; up to three attempts by the shared retry rule.
//
// Every call that was sent leaves one trace in the round's ledger and in the window's feed, with
// the usage of the attempt that was read. The caller sees only the verdict or none.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"
#include "support/json.h"
#include "agent/side_call_context/side_call_context.h"

namespace quorvex::tools {

// The check kinds, matched exactly.
inline constexpr std::string_view kTerminalBlockedDecision = "terminal-blocked-decision";
inline constexpr std::string_view kTerminalOutputCondense = "terminal-output-condense";
inline constexpr std::string_view kTerminalPurposeSettlement = "terminal-purpose-settlement";

// One check of the catalogue: its trace title, its schema (and forced function) name and its
// system prompt.
struct TerminalSupervisionCheck {
  std::string_view kind;
  std::string_view title;
  std::string_view schema_name;
  std::string_view system_prompt;
};

// The check of a kind; none for any other text (letter case and blanks count).
const TerminalSupervisionCheck* find_terminal_supervision_check(std::string_view kind);

// The check's JSON schema: an object with `additionalProperties` false, its `required` list and
// string `properties` (the settlement's classification with its `enum`).
Json terminal_supervision_schema(const TerminalSupervisionCheck& check);

// The verdict of the check: {action, input}, {answer, suggested_next_command} or {answer,
// sanitized_command, result_classification}, each field as the model wrote it (a missing one
// empty). None for an unknown kind, an inert context (no request, no trace) and a call that failed
// for good (after its failure trace). The check owns its copy of the context, so it may outlive the
// caller's.
runtime::Task<std::optional<Json>> run_terminal_supervision_check(SideCallContext side, std::string kind,
                                                                  Json input);

}  // namespace quorvex::tools
