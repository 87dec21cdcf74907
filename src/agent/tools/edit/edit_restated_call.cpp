#include "agent/tools/edit/edit_restated_call.h"

#include <optional>
#include <string>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/fired_tool_call.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/edit_tools.h"
#include "records/member_readers.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

using edit::kCreateToolName;
using edit::kEditsToolName;
using edit::kInsertToolName;

std::string canonical_or_self(const std::string& name) { return canonical_tool_wire_name(name).value_or(name); }

// ---- file edits ----

// A file's content as written (its line ends kept), when it is not blank.
std::optional<std::string> non_blank_content_member(const Json& object, std::string_view key) {
  std::string text = records::exact_string_member(object, key);
  if (trim_white_space(text).empty()) return std::nullopt;
  return text;
}

// The first change's path that is not blank (trimmed), or (`exact`) its new content as written when not
// blank: of the changes its answer keeps, else of its "completedChanges" read loosely.
std::optional<std::string> first_change_text(const ToolResult& result, std::string_view key, bool exact = false) {
  if (const edit::EditAnswer* answer = result.answer_as<edit::EditAnswer>()) {
    for (const edit::CompletedChange& change : answer->completed_changes) {
      const std::string& text = key == "new_content" ? change.new_content : change.path;
      if (trim_white_space(text).empty()) continue;
      return exact ? text : trimmed(text);
    }
    return std::nullopt;
  }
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
        trimmed_text_list(find_member(args, "previous_file_reads_no_longer_needed"));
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

}  // namespace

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
