#pragma once
// Recovery of tool calls that a model wrote into its reply text as markup instead of returning
// structured calls: DSML invokes (optionally inside "tool_calls" / "function_calls" wrappers) and
// "tool_call" blocks with "arg_key" / "arg_value" pairs.
//
// Both entry points remove NUL characters, strip the markup from the text when it holds any
// (tool_transport_strip.h), and recover calls only when the provider sent no structured call.
// Recovered calls are marked `recovered_from_text`, so the turn routes them through the same
// checks and approvals as structured calls. Pure functions: no state, no input/output.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::llm {

// One call read from markup.
struct ParsedTextToolCall {
  std::string name;  // trimmed
  Json arguments = Json::object();
};

// The reply text and tool calls to use after the recovery.
struct TextToolCallRecovery {
  std::string text;  // NUL characters removed; markup stripped when `markup_stripped`
  std::vector<ProviderToolCall> tool_calls;  // the provider's own list, or the recovered calls
  std::size_t recovered_count = 0;
  bool markup_stripped = false;
  bool calls_recovered = false;  // recovered_count > 0
};

// Wake-turn recovery: DSML calls only, kept only for the wake tools; a call's id carries its
// position among all parsed calls ("dsml-recovered-<n>", from 1).
TextToolCallRecovery recover_text_tool_calls(std::string_view content, std::vector<ProviderToolCall> provider_calls);

// Host-turn recovery: DSML calls and tool-call blocks, "swissarmyknife" bundles expanded, every call
// kept in the order written, two calls of one tool included ('.' written as '_'), ids numbered in
// that order.
TextToolCallRecovery parse_text_tool_calls(std::string_view content, std::vector<ProviderToolCall> provider_calls);

// The tool names the wake turn accepts from text.
bool is_wake_recovery_tool_name(std::string_view name);

// The value of `attribute="..."` in a tag's text: the name matched case-insensitively as a plain
// substring, the value taken as written up to the next double quote.
std::optional<std::string> read_tag_attribute(std::string_view tag, std::string_view attribute);

// The DSML invokes of a text, in order.
std::vector<ParsedTextToolCall> parse_dsml_invokes(std::string_view text);
// The DSML calls of a text: those inside "tool_calls" wrappers, then inside "function_calls"
// wrappers; all invokes of the text when it has no complete wrapper.
std::vector<ParsedTextToolCall> parse_dsml_tool_calls(std::string_view text);
// The calls of the "tool_call" blocks of a text, in order.
std::vector<ParsedTextToolCall> parse_tool_call_blocks(std::string_view text);

// A raw markup value as JSON: blank gives "", one complete JSON document gives its value, anything
// else the raw text as written.
Json type_markup_value(std::string_view raw);

// One completion call per call read from text, in the order given, numbered on from the `numbered`
// calls already counted ("dsml-recovered-<numbered + 1>", ...), with compact JSON arguments.
std::vector<ProviderToolCall> mint_text_tool_calls(std::vector<ParsedTextToolCall> calls, std::size_t numbered);

// One call per member of a tool-name -> arguments object, in key order, with ids
// "dsml-recovered-1", "dsml-recovered-2", ... and compact JSON arguments.
std::vector<ProviderToolCall> action_map_to_tool_calls(Json action_map);

}  // namespace quorvex::llm
