#include "tools/receipts/fire_receipt.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "terminal/command_intent.h"
#include "tools/agent_tool_registry.h"
#include "tools/lists/json_array_pickers.h"
#include "tools/receipts/unrun_tool_calls.h"
#include "tools/results/ask_user_results.h"
#include "tools/results/mcp_call_results.h"
#include "tools/results/snippets_tool.h"
#include "tools/results/whiteboard_results.h"
#include "tools/tool_wire_text.h"
#include "tools/wire/receipt_wire_arguments.h"

namespace quorvex::tools {

namespace {

std::string or_default(const std::string& name, std::string_view fallback) {
  return name.empty() ? std::string(fallback) : name;
}

// The call id of a result: its transport id, else its id without a part suffix; empty when both are blank.
std::string result_call_id(const Json& result) {
  if (std::string transport = string_member(result, "transportToolCallId"); !transport.empty())
    return transport;
  return strip_tool_call_part_suffix(string_member(result, "id"));
}

// The queries of a query or research result: its `queries`, with `query` put in front when not listed.
std::vector<std::string> query_list(const Json& result) {
  const Json* listed = array_member(result, "queries");
  std::vector<std::string> queries = listed ? collect_trimmed_json_strings(*listed) : std::vector<std::string>();
  const std::string query = string_member(result, "query");
  if (!query.empty() && std::find(queries.begin(), queries.end(), query) == queries.end()) {
    queries.insert(queries.begin(), query);
  }
  return queries;
}

std::string terminal_arguments(const Json& result) {
  std::string command = string_member(result, "sanitizedCommand");
  if (command.empty()) command = string_member(result, "command");
  const std::string sought = terminal::canonical_terminal_command(command);
  Json arguments = Json::object();
  if (!command.empty()) arguments["command"] = command;
  if (!sought.empty()) arguments["sought"] = sought;
  return mint_wire_arguments(arguments);
}

FiredToolCall from_details(ToolReceiptDetails details) {
  return {std::move(details.name), std::move(details.arguments), details.arguments_absent};
}

FiredToolCall entry_of_success(const Json& result, const std::string& name, const std::string& kind) {
  if (kind == "ask") return from_details(ask_receipt_details(result, name));
  if (kind == "mcp") return from_details(mcp_receipt_details(result, name));
  if (kind == "whiteboard") return from_details(whiteboard_receipt_details(result, name));
  if (kind == "snippet") return from_details(snippet_receipt_details(result, name));
  if (kind == "query") {
    const std::vector<std::string> queries = query_list(result);
    Json arguments = queries.size() < 2 ? Json{{"query", queries.empty() ? std::string() : queries.front()}}
                                        : Json{{"queries", queries}};
    return {or_default(name, "workspace_query"), mint_wire_arguments(arguments), true};
  }
  if (kind == "research") {
    return {or_default(name, "research_web"), mint_wire_arguments(Json{{"queries", query_list(result)}}),
            false};
  }
  if (kind == "workspace_research") {
    return {or_default(name, "research_codebase"),
            mint_wire_arguments(Json{{"codebase_understanding_queries", query_list(result)}}), false};
  }
  if (kind == "inspect") {
    const Json* listed = array_member(result, "inspectPaths");
    const Json paths = listed ? collect_trimmed_json_strings(*listed) : std::vector<std::string>();
    return {or_default(name, "workspace_read_files"), mint_wire_arguments(Json{{"paths", paths}}), true};
  }
  if (kind == "browser") return {or_default(name, "browser_inspect_page"), std::string(), true};
  if (kind == "mutation") {
    const std::string fired_name = or_default(name, "files_make_edits");
    return {fired_name, mint_wire_arguments(wire::file_edit_receipt_details(fired_name, result)), false};
  }
  if (kind == "terminal")
    return {or_default(name, "terminal_run"), terminal_arguments(result), false};
  if (kind == "terminal_control") {
    const std::string verb = string_member(result, "terminalVerb");
    return {or_default(name, "terminal_" + (verb.empty() ? std::string("control") : verb)),
            verb.empty() ? std::string("{}") : mint_wire_arguments(Json{{"verb", verb}}), false};
  }
  if (kind == "rerireda") return {or_default(name, "glimmerod_analyze"), "{}", false};
  if (kind == "reject") return {or_default(name, "reject"), "{}", false};
  if (kind == "skill") return {or_default(name, "skill_use"), "{}", false};
  return {or_default(name, kind), "{}", false};
}

FiredToolCall entry_of_result(const Json& result) {
  const std::string name = string_member(result, "name");
  if (string_member(result, "code") == kDuplicateToolCallRedirect) {
    const Json* emitted = find_member(result, "emittedArguments");
    return {name, mint_wire_arguments(emitted != nullptr && emitted->is_object() ? *emitted : Json::object()),
            false};
  }
  if (!string_member(result, "error").empty()) return {or_default(name, "reject"), std::string(), true};
  return entry_of_success(result, name, string_member(result, "wireKind"));
}

std::string canonical_or_self(const std::string& name) {
  return canonical_tool_wire_name(name).value_or(name);
}

void merge_entry(FiredToolCall& entry, FiredToolCall next) {
  if (entry.name.empty() && trim_white_space(entry.arguments).empty()) {
    entry = std::move(next);
    return;
  }
  const std::string held = trimmed(entry.name);
  const std::string added = trimmed(next.name);
  if (!held.empty() && !added.empty() && held != added &&
      canonical_or_self(held) != canonical_or_self(added)) {
    return;  // another tool under the same id
  }
  if (next.keep_call_arguments) return;
  entry.keep_call_arguments = false;
  if (!trim_white_space(next.arguments).empty()) {
    entry.arguments = wire::merge_wire_arguments(entry.arguments, next.arguments);
  }
  if (entry.name.empty()) entry.name = std::move(next.name);
}

}  // namespace

FireReceipt fire_tool_receipts(const Json& round_result) {
  FireReceipt receipt;
  const Json* results = find_member(round_result, "results");
  if (results == nullptr || !results->is_array()) return receipt;
  for (const Json& result : *results) {
    const std::string call_id = result_call_id(result);
    if (call_id.empty()) continue;
    if (string_member(result, "wireKind") == "skill" && string_member(result, "error").empty() &&
        !string_member(result, "skill").empty()) {
      continue;  // a successful skill load leaves the history
    }
    merge_entry(receipt[call_id], entry_of_result(result));
  }
  return receipt;
}

std::optional<FiredToolCall> fired_call_for_name(std::string_view name, const Json& arguments) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return std::nullopt;
  std::optional<std::string> canonical = canonical_tool_wire_name(trimmed_name);
  if (!canonical) return std::nullopt;
  return FiredToolCall{std::move(*canonical), mint_wire_arguments(arguments), false};
}

FiredToolCall resolve_fired_tool_call(const FiredToolCall& entry, std::string_view call_name) {
  if (entry.keep_call_arguments) return entry;
  Json arguments = Json::parse(trim_white_space(entry.arguments), nullptr, /*allow_exceptions=*/false);
  if (arguments.is_discarded() || !arguments.is_object()) arguments = Json::object();
  if (auto fired = fired_call_for_name(entry.name, arguments)) return *fired;
  if (auto fired = fired_call_for_name(call_name, arguments)) return *fired;
  return {entry.name, entry.arguments, false};
}

}  // namespace quorvex::tools
