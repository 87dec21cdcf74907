#pragma once
// What one agent tool folder declares of itself, once: the tools of its family the model can call (each one's
// wire name, the description the model reads, the other spellings it answers to, its argument schema and when a
// request offers it), the family's wire kind and receipt labels, whether its calls need the chat's folder, which
// following calls join a batch, the arm that runs them in a round, how the window paints a running call and how
// the conversation restates a call that ran, and how a result read in from JSON is given its typed answer.
// The list of every family (agent/tools/agent_tool_list.h) is what the registry, the catalogue and the
// dispatcher go through.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/round_summary_item.h"
#include "agent/core/tool_answer.h"
#include "agent/core/tool_offer.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_turn_seat.h"
#include "records/json_schema.h"
#include "lanes/chat_binding.h"
#include "records/stored/mcp_records.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "support/text.h"

namespace quorvex::tools {

// The round an arm runs in and what it answers into (agent/core/round/): an arm takes them by reference only.
struct ToolRound;
struct ToolRoundOutput;

// The argument schema the record engine writes from a described input record.
template <class Input>
Json input_schema() {
  return records::json_schema(describe(records::Tag<Input>{}));
}

// Whether the described input record reads `key` (its key or one of its aliases): a key the schema does not
// show may still be one the tool takes.
template <class Input>
bool input_fills(std::string_view key) {
  return describe(records::Tag<Input>{}).field_for_key(key).has_value();
}

// One tool of a family as the model is offered it.
struct ToolDeclaration {
  std::string_view name;                      // the canonical wire name (snake_case)
  std::string_view description;               // what the model reads in the tool list
  std::span<const std::string_view> aliases;  // other accepted spellings, matched exactly
  Json (*schema)() = nullptr;                 // a new copy of its argument schema
  bool (*fills_input)(std::string_view key) = nullptr;  // its input record reads the key; null: the schema's keys
  // The description offered when it is not `description` as written (a text that quotes a limit); may be null.
  std::string (*offered_description)() = nullptr;
  // A tool whose offer names the configured MCP servers: its schema and description for them; both or neither.
  Json (*schema_for_servers)(std::span<const records::stored::McpServerPayload>) = nullptr;
  std::string (*description_for_servers)(std::string_view description,
                                         std::span<const records::stored::McpServerPayload>) = nullptr;
  // The listed tool whose offer takes this one, when it is not listed itself; empty: its own.
  std::string_view offered_with = {};
  // When a request offers it, from the turn's tool settings and the request's flags; null: never by itself
  // (a tool offered with another, or one the turn offers on its own road).
  ToolOfferRule offered = nullptr;
  // How the window's edit flight tells of a running call named by this exact wire name (a family whose face
  // is kFileEdit): it creates its files (else it changes them), and it carries the planned edit flow.
  bool face_creates_files = false;
  bool face_plans_edits = false;
  // The text argument a call's repeat tracking keeps as the last command run; empty: it keeps none.
  std::string_view repeat_command_argument = {};
  // The arguments a call's repeat signature leaves out: calls differing only in them are the same request.
  std::span<const std::string_view> signature_ignores = {};
  // The place of an offered tool among those the request lists first (1 leads); 0: listed in its turn.
  std::uint8_t offer_lead = 0;
  // How a call named by this exact wire name is taken from a provider reply: it writes files, so a call whose
  // cut-off arguments were salvaged by closing their last string is marked cut off mid-write; and it writes a
  // whole file, so a call without a non-blank "path" and "content" is refused rather than run hollow.
  bool salvage_writes_files = false;
  bool salvage_needs_content = false;
  // It only reads, so a call whose arguments were cut off in transport may run on what arrived. A call of any
  // other tool (not a file write) whose arguments the cut left open is refused: it never runs half-sent.
  bool salvage_reads_only = false;
};

// Which of the calls right after a family's call join it in one run of its arm.
enum class ToolBatching : std::uint8_t {
  kOneCall,      // every call runs on its own
  kRunOfFamily,  // the calls of the family that follow it
  kQueryBatch,   // the calls of the family that follow it while none of them would be answered as a repeat
};

// How the window paints a running call of the family, before it answers.
enum class ToolFaceStyle : std::uint8_t {
  kPlain,            // its progress label
  kFileEdit,         // an edit flight of the files its arguments name
  kResearch,         // a job per question or query its arguments name, and the wait
  kTerminalCommand,  // the command and what it is for
  kMcpTarget,        // the server and the tool it calls
};

// How a research face tells of its wait: not at all, in seconds ("Waiting up to 60s") or in minutes
// ("Waiting up to 4:00").
enum class ToolWaitHint : std::uint8_t { kNone, kSeconds, kMinutes };

struct ToolFace {
  ToolFaceStyle style = ToolFaceStyle::kPlain;
  std::uint64_t wait_budget_seconds = 0;
  ToolWaitHint wait_hint = ToolWaitHint::kNone;
};

// Runs the handled calls (one, or a batch of the family) and answers every one of them.
using ToolArm = runtime::Task<void> (*)(ToolRound& round, std::span<const ToolCall> handled, ToolRoundOutput& output);

// The arm of a family whose calls each run on their own, from the function that runs one call.
template <runtime::Task<void> (*Run)(ToolRound&, const ToolCall&, ToolRoundOutput&)>
runtime::Task<void> one_call_arm(ToolRound& round, std::span<const ToolCall> handled, ToolRoundOutput& output) {
  co_await Run(round, handled.front(), output);
}

// The receipt of a note: one plain-text line, none for a missing or empty text.
inline std::vector<RoundSummaryItem> note_receipt_lines(std::optional<std::string> text) {
  if (!text || text->empty()) return {};
  return {summary::PlainText{std::move(*text)}};
}

// How a first round whose calls come without a text of the model opens, from its calls' names as written
// (trimmed; aliases are not resolved): a call named one of `spellings`, or beginning with one of `prefixes`,
// opens it with `line`, or with one of the stock lines when `line` is empty. A stock line wins over any line.
struct ToolRoundOpening {
  std::span<const std::string_view> spellings = {};
  std::span<const std::string_view> prefixes = {};
  std::string_view line = {};
};

// What the workspace tools' own library holds: their services and a run's answer.
struct WorkspaceToolServices;
struct DesktopToolOutput;

// What else goes through a family's workspace run besides a call named for it.
enum class WorkspaceRunRole : std::uint8_t {
  kNone,
  kPathsRead,      // the read of exact paths ({"paths": [...]}): CURRENT VERSIONS and the minted inspect call
  kContentSearch,  // the search of the files' contents ({"query": "..."}) of the preparation research
};

// How the workspace executor runs a call of the family outside a round (the window's tool command, the
// preparation research, the reads of CURRENT VERSIONS), on the chat's folders and the paths the user attached.
// Blocking: run it on the blocking pool.
struct WorkspaceToolRun {
  std::span<const std::string_view> names;  // the spellings it runs by, matched exactly (not trimmed)
  Result<DesktopToolOutput> (*run)(const WorkspaceToolServices& services, const Json& args,
                                   const std::vector<std::string>& attached_paths,
                                   const lanes::ChatBinding& binding) = nullptr;
  WorkspaceRunRole serves = WorkspaceRunRole::kNone;
};
// What the text of a tool message is chosen from besides the call's result: whether its receipt counts the
// call as failed, the paths whose current versions the conversation already holds, and whether file bodies go
// in the text itself.
struct ToolMessageContext {
  bool failed = false;
  const std::vector<std::string>& seated_paths;
  bool inline_bodies = false;
};

// A message text the result may give none of: the text when it is there and not blank (as it is), else "".
inline std::string message_text_unless_blank(std::optional<std::string> text) {
  return text && !is_blank(*text) ? std::move(*text) : std::string();
}

// A family of tools: one kind, its labels, its tools in offer order and its arm.
struct ToolFamily {
  ToolKind kind;
  ToolKindLabels labels;
  std::span<const ToolDeclaration> tools;
  ToolArm arm = nullptr;
  bool needs_folder = false;  // its calls are refused while the chat has no folder
  // A round whose every result is of the family's wire kind leaves the chat's folders as they were (a read of
  // the workspace or the web, or a question to the person), so the turn's workspace map still holds after it.
  // False (the default) for anything that may write, run a program or reach outside: the map is minted again.
  bool leaves_workspace_unchanged = false;
  ToolBatching batching = ToolBatching::kOneCall;
  ToolFace face = {};
  // A tool of the family that opens what the others act on, and what a refused call of another is told while
  // only the opener is offered; both empty when the family has none.
  std::string_view opener = {};
  std::string_view not_opened_yet = {};
  // How a successful call of the family is restated in the conversation's tool-calls message (its entry of
  // the fire receipt), from its result and its trimmed name as written; null: the name and no arguments.
  FiredToolCall (*restated_call)(const ToolResult& result, const std::string& name) = nullptr;
  // The receipt lines of a result of the family's wire kind, from its body and whether its receipt counts it
  // as failed; null: the receipt summary words them.
  std::vector<RoundSummaryItem> (*receipt_lines)(const ToolResult& result, bool failed) = nullptr;
  // What its calls leave seated for the rest of the turn; null: nothing.
  const ToolTurnSeat* turn_seat = nullptr;
  // Its calls work in the chat's agent browser tab: they keep the tab from idling out, and one the request
  // did not offer (the tools come and go with the tab) still goes on to the dispatcher, which refuses it.
  bool works_in_browser_tab = false;
  // How a first round its calls are in opens when the model wrote nothing; none by default.
  ToolRoundOpening round_opening = {};
  // How the workspace executor runs its calls; null: it does not.
  const WorkspaceToolRun* workspace_run = nullptr;
  // The text of the tool message that answers a call of the family, when the family words it; none (or a
  // null hook): the failure text of a failed call, else the result's content (else its displayed result)
  // for a family whose messages carry content, else no text.
  std::optional<std::string> (*message_text)(const ToolResult& result, const ToolMessageContext& context) = nullptr;
  bool message_carries_content = false;
  // The heading of a failed call's message text, above its error (else its content); empty: "Tool failed.".
  std::string_view failure_heading = {};
  // The message text of a failed call of the family from its error (else its content), trimmed; null: the
  // heading with that detail below it.
  std::string (*failure_text)(const std::string& detail) = nullptr;
  // Whether an error-free result of the family counts as failed for its receipt; null: never.
  bool (*failed_without_error)(const ToolResult& result) = nullptr;
  // The typed answer a result of the family's wire kind is given where it comes in as JSON (a door, a
  // test's fixture: tool_result_from_json), made once from its members: its record and the views a built
  // answer keeps, so that every reader after the arm reads it as it reads a result the round built; null:
  // it keeps none, and its readers read its members.
  std::shared_ptr<const ToolAnswer> (*read_in_answer)(const ToolResult& result) = nullptr;
};

}  // namespace quorvex::tools
