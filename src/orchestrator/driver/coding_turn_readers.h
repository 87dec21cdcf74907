#pragma once
// Readers of the tool calls a wake turn gets back from the driver, and two small helpers of the
// coding send and the wake feed: the coding-slot letter and the cut of a streamed text into the part
// not yet emitted. All are pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator {

// "b" when the text, trimmed and with ASCII letters lower-cased, is exactly "b"; "a" otherwise.
std::string normalize_coding_slot(std::string_view slot);
// The slot every `files_to_pass_coding_agent_this_turn` call is given.
std::string default_coding_slot();

// The value the trimmed text holds (white space may follow it), or an empty object when the text is
// blank or is not exactly one well-formed JSON value.
Json parse_json_text_or_empty(std::string_view text);

// The instructions for the coding agent: "instructions_to_coding_agent_this_turn" when present,
// else "message"; a string is trimmed, anything else gives "".
std::string read_coding_instructions(const Json& arguments);

// The job's close decision, read from a closing tool call.
struct CloseAction {
  std::string status;  // "blocked" or "done"
  std::string summary;
  std::optional<std::string> blocker;  // "blocked" only, and only when not blank
  bool operator==(const CloseAction&) const = default;
};

// "blocked" or "mark_outcome_as_fully_delivered" (compared byte for byte); any other name is an
// error naming it.
Result<CloseAction> read_blocked_call(std::string_view tool_name, const Json& arguments);

// The part of a streamed text from a byte position on. `restarted` is set (and the whole text given)
// when the position lies beyond the end or inside a multi-byte character.
struct StreamFragment {
  std::string_view text;
  bool restarted = false;
};
StreamFragment fragment_since(std::string_view text, std::size_t position);

}  // namespace quorvex::orchestrator
