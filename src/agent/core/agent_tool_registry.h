#pragma once
// The agent tools a chat turn can offer the model: their wire names, the descriptions the model reads, the other
// spellings accepted for each and their kind, and the name resolution every caller that meets a tool name from
// the model goes through. The kind decides a call's arm, its receipt's wire kind and the labels the window shows
// for it. Each tool folder declares its family of tools (tool_unit.h); the list of every family
// (agent/tools/agent_tool_list.h) hands them to this registry once, when the program starts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/core/tool_call.h"

namespace quorvex::tools {

// The family of a tool. `Reject` is carried by no row: it stands for a name the registry does not know.
enum class ToolKind : std::uint8_t {
  Edit = 0,
  ReadFiles = 1,
  Terminal = 2,
  TerminalControl = 3,
  Query = 4,
  WebResearch = 5,
  CodebaseResearch = 6,
  Analysis = 7,
  Whiteboard = 8,
  Ask = 9,
  Mcp = 10,
  Snippet = 11,
  Browser = 12,
  Skill = 13,
  Reject = 14,
};

// The wire kind of a family and the labels of its receipts: finished, failed, stopped, still running.
struct ToolKindLabels {
  std::string_view wire_kind, done, failed, stopped, progress;
  bool progress_counts_jobs = false;  // a running call with more than one job shows their count
};

struct ToolFamily;
struct ToolDeclaration;

// One row of the registry: read-only once the families are handed over.
struct AgentToolSpec {
  std::string_view name;                      // the canonical wire name (snake_case)
  std::string_view description;               // what the model reads in the tool list
  std::span<const std::string_view> aliases;  // other accepted spellings, matched exactly
  ToolKind kind;
};

// Takes the families of every tool folder, in offer order, for the life of the program; a later call replaces
// them. The families and what they point to must outlive every lookup.
void install_agent_tool_families(std::span<const ToolFamily* const> families);

// The rows of every family's tools in offer order (also the scan order of the alias search).
std::span<const AgentToolSpec> agent_tool_registry();

// The families handed over, in offer order.
std::span<const ToolFamily* const> installed_tool_families();

// The declaration of a tool named in any accepted spelling, or null.
const ToolDeclaration* lookup_tool_declaration(std::string_view name);

// The row whose wire name is exactly `name` (no trimming, no aliases), or null.
const AgentToolSpec* find_tool_spec(std::string_view name);

// The wire name of a tool named in any accepted spelling: the trimmed name when it is a wire name; else the
// trimmed name with dots turned into underscores when that is one; else the first row whose alias equals the
// trimmed name. None for a blank or unknown name. Case-sensitive throughout.
std::optional<std::string> canonical_tool_wire_name(std::string_view name);

// The row of a tool named in any accepted spelling, or null.
const AgentToolSpec* lookup_tool_spec(std::string_view name);

// The canonical wire name; for an unknown name the trimmed name as given; empty for a blank one.
std::string wire_tool_name_or_raw(std::string_view name);

// The kind of a tool named in any accepted spelling; `Reject` for an unknown or blank name.
ToolKind tool_kind_of_name(std::string_view name);

// The text a receipt carries in `wireKind` for the kind ("mutation", "inspect", ..., "reject").
std::string_view wire_kind(ToolKind kind);

// True when the name resolves to a tool whose calls work in the chat's agent browser tab (the five browser
// tools).
bool is_browser_tool(std::string_view name);

// The listed tool whose offer takes a call of the tool of this canonical name: an insert before or after exact
// text is taken wherever the exact-text edits are offered (it is not listed itself); any other tool is its own.
std::string_view offering_tool_name(std::string_view canonical);

// The wire kind and labels of the kind's family; those of an unknown tool for `Reject`.
const ToolKindLabels& tool_kind_labels(ToolKind kind);

// Receipt labels of a call of the kind: finished; failed or stopped (a trimmed error text equal to "cancelled",
// ASCII case ignored, gives the stopped label); still running (research kinds count their jobs when above 1:
// "Web search · 3").
std::string tool_kind_done_label(ToolKind kind);
std::string tool_kind_failure_label(ToolKind kind, std::string_view error);
// The label of a call of the kind that was stopped (by the user, or with its turn) before it ended.
std::string tool_kind_stopped_label(ToolKind kind);
std::string tool_kind_progress_label(ToolKind kind, std::size_t count);

// True when a call of the round is a workspace query or read, by the names as written (aliases are not resolved):
// the trimmed name is one its family's round opening asks a stock line for (the query/read spellings, or a
// name beginning with "vovovedi." or "vovovedi_").
bool round_has_workspace_lookup(std::span<const ToolCall> calls);

// The line of its own the first call of the round that asks for one opens the round with (a web search: "Let
// me do a search..."), by the names as written; empty when no call asks for one.
std::string_view round_opening_line(std::span<const ToolCall> calls);

}  // namespace quorvex::tools
