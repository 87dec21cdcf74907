#pragma once
// From the tool calls of a provider reply to the calls the dispatcher runs: every call gets an id, its name
// resolves to an offered action, its arguments read as JSON (or are salvaged from a cut-off or garbled text),
// a file creation without content is refused and list-valued arguments come into list form. Each refused or
// salvaged call leaves a note; nothing here fails as a whole.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "llm/provider_chat_message.h"
#include "agent/turn/rounds/expanded_tool_call.h"

namespace quorvex::turn {

// The action names the host offers in this request, compared exactly.
using AvailableActionNames = std::unordered_set<std::string>;

// Note reasons.
inline constexpr std::string_view kEmptyTransportName = "empty_transport_name";
inline constexpr std::string_view kArgumentsJsonParse = "arguments_json_parse";
inline constexpr std::string_view kActionCatalogEmpty = "available_action_catalog_empty";
inline constexpr std::string_view kActionNotAvailable = "action_not_available";
inline constexpr std::string_view kCreateMissingContent = "create_missing_nonempty_content";
inline constexpr std::string_view kArgumentsPrefixSalvaged = "arguments_json_prefix_salvaged";
inline constexpr std::string_view kArgumentsStringClosed = "arguments_json_truncated_string_closed";
inline constexpr std::string_view kArgumentsCutNotRun = "arguments_cut_off_not_run";

// What the model reads for a call refused because its arguments were cut off before they were complete.
inline constexpr std::string_view kCutOffCallRefusal =
    "This call was cut off in transport before its arguments were complete, so it was not run. Issue it again in "
    "full.";

// The expanded calls in transport order and one note per refused or salvaged call.
ToolCallExpansion salvage_tool_call(const std::vector<llm::ProviderToolCall>& transport_calls,
                                    const AvailableActionNames& available);

// The canonical name (else the trimmed name) when the set offers it; none for a blank name or empty set.
std::optional<std::string> resolve_available_action(std::string_view name, const AvailableActionNames& available);

}  // namespace quorvex::turn
