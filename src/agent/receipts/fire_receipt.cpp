#include "agent/receipts/fire_receipt.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/edit/edit_tools.h"
#include "records/member_readers.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "terminal/command_intent.h"

namespace quorvex::tools {

namespace {

using edit::kCreateToolName;
using edit::kEditsToolName;
using edit::kInsertToolName;
constexpr std::string_view kRepeatRedirect = "duplicate_tool_call_redirect";
constexpr std::size_t kSnippetQueryChars = 120;

std::string or_default(const std::string& name, std::string_view fallback) {
  return name.empty() ? std::string(fallback) : name;
}

// The canonical wire name of a name, the trimmed name when no tool answers to it, `fallback` when blank.
std::string canonical_or(const std::string& name, std::string_view fallback) {
  if (name.empty()) return std::string(fallback);
  return canonical_tool_wire_name(name).value_or(name);
}

std::string canonical_or_self(const std::string& name) { return canonical_tool_wire_name(name).value_or(name); }

std::string result_call_id(const ToolResult& result) {
  if (std::string transport = trimmed(result.transport_tool_call_id); !transport.empty()) return transport;
  return strip_tool_call_part_suffix(result.id);
}

bool is_successful_skill_load(const ToolResult& result) {
  return trimmed(result.wire_kind) == "skill" && !result.has_error() && !trimmed(result.text("skill")).empty();
}

std::vector<std::string> trimmed_strings(const Json* list) {
  std::vector<std::string> texts;
  if (list == nullptr || !list->is_array()) return texts;
  for (const Json& item : *list) {
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get_ref<const std::string&>());
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

// The queries of a query or research result: its `queries`, with `query` put in front when not listed.
std::vector<std::string> query_list(const ToolResult& result) {
  std::vector<std::string> queries = trimmed_strings(result.member("queries"));
  const std::string query = trimmed(result.text("query"));
  if (!query.empty() && std::find(queries.begin(), queries.end(), query) == queries.end()) {
    queries.insert(queries.begin(), query);
  }
  return queries;
}

// The call's arguments as an object: the parsed object, or the object a text holds; else empty.
Json emitted_object(const ToolResult& result) {
  const Json& emitted = result.emitted_arguments;
  if (emitted.is_object()) return emitted;
  if (emitted.is_string()) {
    Json parsed = Json::parse(trim_white_space(emitted.get_ref<const std::string&>()), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) return parsed;
  }
  return Json::object();
}

// The command a terminal run ran (its sanitized form when it has one) and what it sought.
std::string terminal_arguments(const ToolResult& result) {
  std::string command = trimmed(result.text("sanitizedCommand"));
  if (command.empty()) command = trimmed(result.text("command"));
  const std::string sought = terminal::canonical_terminal_command(command);
  Json arguments = Json::object();
  if (!command.empty()) arguments["command"] = command;
  if (!sought.empty()) arguments["sought"] = sought;
  return mint_wire_arguments(arguments);
}

// The questions as they were asked: each with its id, prompt (else question) and options, blank ones
// left out; a question with neither id nor prompt is left out.
FiredToolCall ask_entry(const ToolResult& result, const std::string& name) {
  const Json emitted = emitted_object(result);
  const Json* listed = array_member(emitted, "questions");
  if (listed == nullptr) listed = result.member("questions");
  Json questions = Json::array();
  if (listed != nullptr && listed->is_array()) {
    for (const Json& question : *listed) {
      if (!question.is_object()) continue;
      Json asked = Json::object();
      if (auto id = records::non_blank_string_member(question, "id")) asked["id"] = *id;
      std::optional<std::string> prompt = records::non_blank_string_member(question, "prompt");
      if (!prompt) prompt = records::non_blank_string_member(question, "question");
      if (prompt) asked["prompt"] = *prompt;
      if (asked.empty()) continue;
      const Json* options = find_member(question, "options");
      if (options != nullptr && options->is_array() && !options->empty()) asked["options"] = *options;
      questions.push_back(std::move(asked));
    }
  }
  const std::string fired = canonical_or(name, "user_ask_question");
  if (questions.empty()) return {fired, std::string(), true};
  return {fired, mint_wire_arguments(Json{{"questions", std::move(questions)}}), false};
}

FiredToolCall mcp_entry(const ToolResult& result, const std::string& name) {
  Json arguments = Json::object();
  if (std::string server = trimmed(result.text("server")); !server.empty()) arguments["server"] = server;
  if (std::string tool = trimmed(result.text("tool")); !tool.empty()) arguments["tool"] = tool;
  return {canonical_or(name, "mcp_call"), mint_wire_arguments(arguments), false};
}

FiredToolCall whiteboard_entry(const ToolResult& result, const std::string& name) {
  Json arguments = Json::object();
  if (std::string title = trimmed(result.text("title")); !title.empty()) arguments["title"] = title;
  const Json* count = result.member("sceneCount");
  if (count != nullptr && count->is_number_integer() && count->get<std::int64_t>() > 0) {
    arguments["sceneCount"] = count->get<std::int64_t>();
  } else if (const Json* scenes = result.member("scenes"); scenes != nullptr && scenes->is_array() && !scenes->empty()) {
    arguments["sceneCount"] = scenes->size();
  }
  return {canonical_or(name, "user_explain_with_whiteboard"), mint_wire_arguments(arguments), false};
}

FiredToolCall snippet_entry(const ToolResult& result, const std::string& name) {
  Json arguments = Json::object();
  if (std::string id = trimmed(result.text("snippetId")); !id.empty()) arguments["id"] = id;
  if (std::string query = trimmed(result.text("query")); !query.empty())
    arguments["query"] = truncate_chars(query, kSnippetQueryChars);
  const bool stash = trimmed(result.text("snippetKind")) == "stash";
  return {canonical_or(name, stash ? "user_snippets_stash" : "user_snippets_search"), mint_wire_arguments(arguments),
          false};
}

FiredToolCall entry_of_success(const ToolResult& result, const std::string& name, const std::string& kind) {
  if (kind == "ask") return ask_entry(result, name);
  if (kind == "mcp") return mcp_entry(result, name);
  if (kind == "whiteboard") return whiteboard_entry(result, name);
  if (kind == "snippet") return snippet_entry(result, name);
  if (kind == "query") {
    const std::vector<std::string> queries = query_list(result);
    const Json arguments = queries.size() < 2 ? Json{{"query", queries.empty() ? std::string() : queries.front()}}
                                              : Json{{"queries", queries}};
    return {or_default(name, "workspace_query"), mint_wire_arguments(arguments), true};
  }
  if (kind == "research")
    return {or_default(name, "research_web"), mint_wire_arguments(Json{{"queries", query_list(result)}}), false};
  if (kind == "workspace_research") {
    return {or_default(name, "research_codebase"),
            mint_wire_arguments(Json{{"codebase_understanding_queries", query_list(result)}}), false};
  }
  if (kind == "inspect") {
    return {or_default(name, "workspace_read_files"),
            mint_wire_arguments(Json{{"paths", trimmed_strings(result.member("inspectPaths"))}}), true};
  }
  if (kind == "browser") return {or_default(name, "browser_inspect_page"), std::string(), true};
  if (kind == "mutation") {
    const std::string fired = or_default(name, kEditsToolName);
    return {fired, mint_wire_arguments(file_edit_receipt_details(fired, result)), false};
  }
  if (kind == "terminal") return {or_default(name, "terminal_run"), terminal_arguments(result), false};
  if (kind == "terminal_control") {
    const std::string verb = trimmed(result.text("terminalVerb"));
    return {or_default(name, "terminal_" + (verb.empty() ? std::string("control") : verb)),
            verb.empty() ? std::string("{}") : mint_wire_arguments(Json{{"verb", verb}}), false};
  }
  if (kind == "rerireda") return {or_default(name, "glimmerod_analyze"), "{}", false};
  if (kind == "reject") return {or_default(name, "reject"), "{}", false};
  if (kind == "skill") return {or_default(name, "skill_use"), "{}", false};
  return {or_default(name, kind), "{}", false};
}

FiredToolCall entry_of_result(const ToolResult& result) {
  const std::string name = trimmed(result.name);
  if (trimmed(result.text("code")) == kRepeatRedirect) {
    const Json& emitted = result.emitted_arguments;
    return {name, mint_wire_arguments(emitted.is_object() ? emitted : Json::object()), false};
  }
  if (result.has_error()) return {or_default(name, "reject"), std::string(), true};
  return entry_of_success(result, name, trimmed(result.wire_kind));
}

void merge_entry(FiredToolCall& entry, FiredToolCall next) {
  if (entry.name.empty() && trim_white_space(entry.arguments).empty()) {
    entry = std::move(next);
    return;
  }
  const std::string held = trimmed(entry.name);
  const std::string added = trimmed(next.name);
  if (!held.empty() && !added.empty() && held != added && canonical_or_self(held) != canonical_or_self(added)) {
    return;  // another tool under the same id
  }
  if (next.keep_call_arguments) return;
  entry.keep_call_arguments = false;
  if (!trim_white_space(next.arguments).empty()) entry.arguments = merge_wire_arguments(entry.arguments, next.arguments);
  if (entry.name.empty()) entry.name = std::move(next.name);
}

// ---- file edits ----

// A file's content as written (its line ends kept), when it is not blank.
std::optional<std::string> non_blank_content_member(const Json& object, std::string_view key) {
  std::string text = records::exact_string_member(object, key);
  if (trim_white_space(text).empty()) return std::nullopt;
  return text;
}

std::optional<std::string> first_change_text(const ToolResult& result, std::string_view key, bool exact = false) {
  const Json* changes = result.member("completedChanges");
  if (changes == nullptr || !changes->is_array()) return std::nullopt;
  for (const Json& change : *changes) {
    if (auto text = exact ? non_blank_content_member(change, key) : records::non_blank_string_member(change, key))
      return text;
  }
  return std::nullopt;
}

std::vector<Json> file_edit_entries(const Json& value) {
  if (value.is_string()) {
    const std::string_view text = trim_white_space(value.get_ref<const std::string&>());
    if (text.empty()) return {};
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? std::vector<Json>() : file_edit_entries(parsed);
  }
  if (value.is_array()) return value.get<std::vector<Json>>();
  if (value.is_object() && records::non_blank_string_member(value, "path")) return {value};
  return {};
}

std::vector<Json> edits_of(const Json& args) {
  const Json* edits = find_member(args, "edits");
  return edits == nullptr ? std::vector<Json>() : file_edit_entries(*edits);
}

void ensure_path_argument(Json& out, const Json& args, const ToolResult& result) {
  std::optional<std::string> path = records::non_blank_string_member(args, "path");
  if (!path) path = first_change_text(result, "path");
  if (path) out["path"] = *path;
}

void copy_if_present(Json& out, const Json& args, std::string_view key, bool skip_null = false) {
  const Json* value = find_member(args, key);
  if (value == nullptr || (skip_null && value->is_null())) return;
  out[std::string(key)] = *value;
}

std::optional<std::string> prepend_or_append_side(const Json& value) {
  if (value.is_string()) {
    const std::string side = ascii_lower(trim_white_space(value.get_ref<const std::string&>()));
    if (side == "append" || side == "prepend") return side;
    return std::nullopt;
  }
  if (value.is_array()) {
    for (const Json& element : value) {
      if (auto side = prepend_or_append_side(element)) return side;
    }
  }
  return std::nullopt;
}

void copy_edit_arguments(Json& out, const Json& args, std::string_view tool) {
  if (tool == kEditsToolName) {
    std::vector<Json> edits = edits_of(args);
    if (!edits.empty()) {
      out["edits"] = std::move(edits);
    } else {
      copy_if_present(out, args, "exact_text_to_replace");
      copy_if_present(out, args, "replacement_text");
      copy_if_present(out, args, "occurrence", true);
    }
    const std::vector<std::string> no_longer_needed =
        trimmed_strings(find_member(args, "previous_file_reads_no_longer_needed"));
    if (!no_longer_needed.empty()) out["previous_file_reads_no_longer_needed"] = no_longer_needed;
  } else if (tool == kInsertToolName) {
    copy_if_present(out, args, "exact_text");
    copy_if_present(out, args, "text");
    if (const Json* side = find_member(args, "prepend_or_append")) {
      if (auto normalised = prepend_or_append_side(*side)) out["prepend_or_append"] = *normalised;
    }
    copy_if_present(out, args, "occurrence", true);
  }
}

bool is_empty_argument_text(std::string_view text) { return text.empty() || text == "{}"; }

std::optional<Json> parsed_object(std::string_view text) {
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

FireReceipt fire_tool_receipts(std::span<const ToolResult> results) {
  FireReceipt receipt;
  for (const ToolResult& result : results) {
    const std::string call_id = result_call_id(result);
    if (call_id.empty()) continue;
    if (is_successful_skill_load(result)) continue;  // its skill text is seated apart; the call leaves the history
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
  // An entry that keeps the call's arguments still names the tool by its wire name: a read the model
  // asked for as "read" is written as workspace_read_files.
  if (entry.keep_call_arguments) {
    const std::string name = trimmed(entry.name);
    return {name.empty() ? entry.name : canonical_or_self(name), entry.arguments, true};
  }
  Json arguments = Json::parse(trim_white_space(entry.arguments), nullptr, false);
  if (arguments.is_discarded() || !arguments.is_object()) arguments = Json::object();
  if (auto fired = fired_call_for_name(entry.name, arguments)) return *fired;
  if (auto fired = fired_call_for_name(call_name, arguments)) return *fired;
  return {entry.name, entry.arguments, false};
}

std::string merge_wire_arguments(std::string_view earlier_text, std::string_view later_text) {
  const std::string_view earlier = trim_white_space(earlier_text);
  const std::string_view later = trim_white_space(later_text);
  if (is_empty_argument_text(later)) return is_empty_argument_text(earlier) ? "{}" : std::string(earlier);
  if (is_empty_argument_text(earlier)) return std::string(later);
  std::optional<Json> merged = parsed_object(earlier);
  if (!merged) return std::string(later);
  const std::optional<Json> extra = parsed_object(later);
  if (!extra) return std::string(earlier);
  for (const auto& [key, value] : extra->items()) {
    const auto existing = merged->find(key);
    if (existing == merged->end()) {
      (*merged)[key] = value;
    } else if (existing->is_string() && value.is_string()) {
      if (*existing != value && !value.get_ref<const std::string&>().empty()) *existing = Json::array({*existing, value});
    } else if (existing->is_array() && value.is_array()) {
      for (const Json& element : value) {
        if (std::find(existing->begin(), existing->end(), element) == existing->end()) existing->push_back(element);
      }
    }
  }
  return mint_wire_arguments(*merged);
}

Json file_edit_receipt_details(std::string_view tool_name, const ToolResult& result) {
  const Json args = emitted_object(result);
  Json out = Json::object();
  const std::string tool = canonical_or_self(trimmed(tool_name));
  if (tool == kCreateToolName) {
    std::optional<std::string> path = records::non_blank_string_member(args, "path");
    if (!path) path = first_change_text(result, "path");
    if (path) out["path"] = *path;
    std::optional<std::string> content = non_blank_content_member(args, "content");
    if (!content) content = first_change_text(result, "new_content", true);
    if (content) out["content"] = *content;
  } else if (tool == kEditsToolName) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (tool == kInsertToolName) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kInsertToolName);
  } else if (args.contains("edits")) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (records::non_blank_string_member(args, "path") &&
             (args.contains("exact_text_to_replace") || args.contains("replacement_text") ||
              args.contains("exact_text") || args.contains("text"))) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (const Json* path = find_member(args, "path"); path != nullptr && path->is_string()) {
    if (auto text = records::non_blank_string_member(args, "path")) out["path"] = *text;
    if (auto content = non_blank_content_member(args, "content")) out["content"] = *content;
  }
  return out;
}

}  // namespace quorvex::tools
