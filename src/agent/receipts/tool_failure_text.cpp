#include "agent/receipts/receipt_wire_arguments.h"

#include <array>
#include <optional>
#include <utility>

#include "records/member_readers.h"
#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::string_view kCreateTool = "files_create_new";
constexpr std::string_view kEditTool = "files_make_edits";
constexpr std::string_view kAppendTool = "files_prepend_or_append_to_exact_match_text";

struct FailureLabel {
  std::string_view wire_kind;
  std::string_view label;
};
constexpr std::array<FailureLabel, 11> kFailureLabels = {{
    {"browser", "Browser attempted."},
    {"snippet", "Snippet failed."},
    {"rerireda", "Glimmerod failed."},
    {"mcp", "MCP failed."},
    {"ask", "Ask failed."},
    {"whiteboard", "Whiteboard failed."},
    {"skill", "Skill failed."},
    {"workspace_research", "Workspace research failed."},
    {"research", "Web research failed."},
    {"query", "Query failed."},
    {"terminal_control", "Terminal control failed."},
}};

// The first non-blank trimmed `key` of the result's completed changes.
std::optional<std::string> first_change_text(const Json& result, std::string_view key) {
  for (const Json& change : json_array_field_or_empty(result, "completedChanges")) {
    if (auto text = records::non_blank_string_member(change, key)) return text;
  }
  return std::nullopt;
}

Json emitted_arguments(const Json& result) {
  const Json* emitted = find_member(result, "emittedArguments");
  if (emitted == nullptr) return Json::object();
  if (emitted->is_object()) return *emitted;
  if (emitted->is_string()) {
    Result<Json> parsed = parse_json(trim_white_space(emitted->get_ref<const std::string&>()));
    if (parsed && parsed->is_object() && !parsed->empty()) return std::move(parsed).value();
  }
  return Json::object();
}

std::vector<Json> file_edit_entries(const Json& value) {
  if (value.is_string()) {
    const std::string_view text = trim_white_space(value.get_ref<const std::string&>());
    if (text.empty()) return {};
    Result<Json> parsed = parse_json(text);
    return parsed ? file_edit_entries(*parsed) : std::vector<Json>();
  }
  if (value.is_array()) return value.get<std::vector<Json>>();
  if (value.is_object() && records::non_blank_string_member(value, "path")) return {value};
  return {};
}

std::vector<Json> edits_of(const Json& args) {
  const Json* edits = find_member(args, "edits");
  return edits == nullptr ? std::vector<Json>() : file_edit_entries(*edits);
}

void ensure_path_argument(Json& out, const Json& args, const Json& result) {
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
  if (tool == kEditTool) {
    std::vector<Json> edits = edits_of(args);
    if (!edits.empty()) {
      out["edits"] = std::move(edits);
    } else {
      copy_if_present(out, args, "exact_text_to_replace");
      copy_if_present(out, args, "replacement_text");
      copy_if_present(out, args, "occurrence", true);
    }
    const Json* no_longer_needed = find_member(args, "previous_file_reads_no_longer_needed");
    if (no_longer_needed != nullptr && no_longer_needed->is_array()) {
      Json kept = Json::array();
      for (const Json& element : *no_longer_needed) {
        if (!element.is_string()) continue;
        std::string text = trimmed(element.get_ref<const std::string&>());
        if (!text.empty()) kept.push_back(std::move(text));
      }
      if (!kept.empty()) out["previous_file_reads_no_longer_needed"] = std::move(kept);
    }
  } else if (tool == kAppendTool) {
    copy_if_present(out, args, "exact_text");
    copy_if_present(out, args, "text");
    if (const Json* side = find_member(args, "prepend_or_append")) {
      if (auto normalised = prepend_or_append_side(*side)) out["prepend_or_append"] = *normalised;
    }
    copy_if_present(out, args, "occurrence", true);
  }
}

void strip_bulky_edit_texts(Json& value) {
  if (value.is_object()) {
    for (std::string_view key :
         {"content", "exact_text_to_replace", "replacement_text", "exact_text", "text"}) {
      value.erase(std::string(key));
    }
    for (std::string_view key : {"arguments", "edits", "actions", "payloads"}) {
      const auto found = value.find(key);
      if (found != value.end()) strip_bulky_edit_texts(*found);
    }
  } else if (value.is_array()) {
    for (Json& element : value) strip_bulky_edit_texts(element);
  }
}

bool is_empty_argument_text(std::string_view text) { return text.empty() || text == "{}"; }

std::optional<Json> parsed_object(std::string_view text) {
  Result<Json> parsed = parse_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace

std::string inspect_wire_arguments(std::vector<std::string> paths) {
  return mint_wire_arguments(Json{{"paths", std::move(paths)}});
}

std::string query_wire_arguments(std::vector<std::string> queries) {
  if (queries.size() < 2)
    return mint_wire_arguments(Json{{"query", queries.empty() ? std::string() : queries[0]}});
  return mint_wire_arguments(Json{{"queries", std::move(queries)}});
}

Json file_edit_receipt_details(std::string_view tool_name, const Json& result) {
  const Json args = emitted_arguments(result);
  Json out = Json::object();
  const std::string_view tool = trim_white_space(tool_name);
  if (tool == kCreateTool) {
    std::optional<std::string> path = records::non_blank_string_member(args, "path");
    if (!path) path = first_change_text(result, "path");
    if (path) out["path"] = *path;
    std::optional<std::string> content = records::non_blank_string_member(args, "content");
    if (!content) content = first_change_text(result, "new_content");
    if (content) out["content"] = *content;
  } else if (tool == kEditTool) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditTool);
  } else if (tool == kAppendTool) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kAppendTool);
  } else if (args.contains("edits")) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditTool);
  } else if (records::non_blank_string_member(args, "path") &&
             (args.contains("exact_text_to_replace") || args.contains("replacement_text") ||
              args.contains("exact_text") || args.contains("text"))) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditTool);
  } else if (const Json* path = find_member(args, "path")) {
    if (path->is_string()) {
      if (auto text = records::non_blank_string_member(args, "path")) out["path"] = *text;
      if (auto content = records::non_blank_string_member(args, "content")) out["content"] = *content;
    }
  }
  return out;
}

std::string merge_wire_arguments(std::string_view base_text, std::string_view overlay_text) {
  const std::string_view base = trim_white_space(base_text);
  const std::string_view overlay = trim_white_space(overlay_text);
  if (is_empty_argument_text(overlay)) return is_empty_argument_text(base) ? "{}" : std::string(base);
  if (is_empty_argument_text(base)) return std::string(overlay);
  std::optional<Json> merged = parsed_object(base);
  if (!merged) return std::string(overlay);
  const std::optional<Json> extra = parsed_object(overlay);
  if (!extra) return std::string(base);
  for (const auto& [key, value] : extra->items()) {
    const auto existing = merged->find(key);
    if (existing == merged->end()) {
      (*merged)[key] = value;
    } else if (existing->is_string() && value.is_string()) {
      if (*existing != value && !value.get_ref<const std::string&>().empty())
        *existing = Json::array({*existing, value});
    } else if (existing->is_array() && value.is_array()) {
      for (const Json& element : value) {
        bool seen = false;
        for (const Json& present : *existing) seen = seen || present == element;
        if (!seen) existing->push_back(element);
      }
    }
  }
  return mint_wire_arguments(*merged);
}

std::string compact_tool_call_arguments(std::string_view arguments) {
  const std::string_view text = trim_white_space(arguments);
  if (text.empty()) return std::string(arguments);
  Result<Json> parsed = parse_json(text);
  if (!parsed) return std::string(arguments);
  Json value = std::move(parsed).value();
  strip_bulky_edit_texts(value);
  return value.dump();
}

std::string build_tool_failure_result(const ToolResult& tool_result) {
  const Json& result = tool_result.body;
  const std::string kind = trimmed(tool_result.wire_kind);
  if (kind == "terminal") return terminal_receipt_text_or_error(result);
  std::string detail = string_member(result, "error");
  if (detail.empty()) detail = string_member(result, "content");
  if (kind == "mutation")
    return detail.empty() ? "Mutation rejected: no write-proven completedChanges." : detail;
  if (kind == "inspect")
    return detail.empty() ? "Inspect failed: no typed seat outcomes." : "Inspect failed.\n" + detail;
  std::string label = "Tool failed.";
  for (const FailureLabel& entry : kFailureLabels) {
    if (entry.wire_kind == kind) label = entry.label;
  }
  return detail.empty() ? label : label + "\n" + detail;
}

std::vector<Json> json_array_field_or_empty(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  if (value == nullptr || !value->is_array()) return {};
  return value->get<std::vector<Json>>();
}

std::string terminal_receipt_text_or_error(const Json& result) {
  std::string receipt = string_member(result, "receiptText");
  if (receipt.empty()) receipt = string_member(result, "receipt_text");
  if (!receipt.empty()) return receipt;
  const std::string error = string_member(result, "error");
  if (!error.empty()) return "Terminal failed: " + error;
  return "Terminal command failed.";
}

}  // namespace quorvex::tools::wire
