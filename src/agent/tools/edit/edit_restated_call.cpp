#include "agent/tools/edit/edit_restated_call.h"

#include <optional>
#include <string>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/fired_tool_call.h"
#include "agent/tools/edit/edit_answer_read_in.h"
#include "agent/tools/edit/edit_result.h"
#include "agent/tools/edit/edit_tools.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

using edit::kCreateToolName;
using edit::kEditsToolName;
using edit::kInsertToolName;

std::string canonical_or_self(const std::string& name) { return canonical_tool_wire_name(name).value_or(name); }

// ---- file edits ----

// The members of a file-edit call's arguments its restatement reads, each as given (null included),
// none when absent; the restatement is written from the same record.
struct EditArgumentsAsGiven {
  std::optional<Json> path;
  std::optional<Json> content;
  std::optional<Json> edits;
  std::optional<Json> exact_text_to_replace;
  std::optional<Json> replacement_text;
  std::optional<Json> occurrence;
  std::optional<Json> previous_file_reads_no_longer_needed;
  std::optional<Json> exact_text;
  std::optional<Json> text;
  std::optional<Json> prepend_or_append;
};

const records::RecordDescription<EditArgumentsAsGiven>& describe(records::Tag<EditArgumentsAsGiven>) {
  using R = EditArgumentsAsGiven;
  using records::Presence;
  using records::read_value_when_present;
  static const auto description =
      records::RecordDescription<R>("EditArgumentsAsGiven")
          .field("path", &R::path, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("content", &R::content, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("edits", &R::edits, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("exact_text_to_replace", &R::exact_text_to_replace, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("replacement_text", &R::replacement_text, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("occurrence", &R::occurrence, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("previous_file_reads_no_longer_needed", &R::previous_file_reads_no_longer_needed,
                 Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("exact_text", &R::exact_text, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("text", &R::text, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent()
          .field("prepend_or_append", &R::prepend_or_append, Presence::kDefaulted, read_value_when_present)
          .omit_when_absent();
  return description;
}

// A text trimmed, when it is one and not blank.
std::optional<std::string> non_blank_text(const std::optional<Json>& value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string text = trimmed(value->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

// A file's content as written (its line ends kept), when it is a text that is not blank.
std::optional<std::string> non_blank_content(const std::optional<Json>& value) {
  if (!value || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  if (trim_white_space(text).empty()) return std::nullopt;
  return text;
}

// The first change's path that is not blank (trimmed), or (`content`) its new content as written when
// not blank, of the changes of its typed answer (edit::EditAnswerOf).
std::optional<std::string> first_change_text(const ToolResult& result, bool content = false) {
  const edit::EditAnswerOf answer(result);
  for (const edit::CompletedChange& change : answer->completed_changes) {
    const std::string& text = content ? change.new_content : change.path;
    if (trim_white_space(text).empty()) continue;
    return content ? text : trimmed(text);
  }
  return std::nullopt;
}

// An edit entry names a path when its "path" is a text that is not blank.
struct EditEntryPath {
  std::optional<std::string> path;
};

const records::RecordDescription<EditEntryPath>& describe(records::Tag<EditEntryPath>) {
  using R = EditEntryPath;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("EditEntryPath")
                                      .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

std::vector<Json> file_edit_entries(const Json& value) {
  if (value.is_string()) {
    const std::string_view text = trim_white_space(value.get_ref<const std::string&>());
    if (text.empty()) return {};
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? std::vector<Json>() : file_edit_entries(parsed);
  }
  if (value.is_array()) return value.get<std::vector<Json>>();
  if (value.is_object()) {
    const std::optional<std::string> path = records::read_loose_record<EditEntryPath>(value).path;
    if (path && !trim_white_space(*path).empty()) return {value};
  }
  return {};
}

std::vector<Json> edits_of(const EditArgumentsAsGiven& args) {
  return args.edits ? file_edit_entries(*args.edits) : std::vector<Json>();
}

void ensure_path_argument(EditArgumentsAsGiven& out, const EditArgumentsAsGiven& args, const ToolResult& result) {
  std::optional<std::string> path = non_blank_text(args.path);
  if (!path) path = first_change_text(result);
  if (path) out.path = *path;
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

// The value unless it is null.
std::optional<Json> unless_null(const std::optional<Json>& value) {
  return value && !value->is_null() ? value : std::nullopt;
}

void copy_edit_arguments(EditArgumentsAsGiven& out, const EditArgumentsAsGiven& args, std::string_view tool) {
  if (tool == kEditsToolName) {
    std::vector<Json> edits = edits_of(args);
    if (!edits.empty()) {
      out.edits = Json(std::move(edits));
    } else {
      out.exact_text_to_replace = args.exact_text_to_replace;
      out.replacement_text = args.replacement_text;
      out.occurrence = unless_null(args.occurrence);
    }
    const Json* listed = args.previous_file_reads_no_longer_needed ? &*args.previous_file_reads_no_longer_needed
                                                                    : nullptr;
    const std::vector<std::string> no_longer_needed = trimmed_text_list(listed);
    if (!no_longer_needed.empty()) out.previous_file_reads_no_longer_needed = Json(no_longer_needed);
  } else if (tool == kInsertToolName) {
    out.exact_text = args.exact_text;
    out.text = args.text;
    if (args.prepend_or_append) {
      if (auto normalised = prepend_or_append_side(*args.prepend_or_append)) out.prepend_or_append = *normalised;
    }
    out.occurrence = unless_null(args.occurrence);
  }
}

}  // namespace

Json file_edit_receipt_details(std::string_view tool_name, const ToolResult& result) {
  const EditArgumentsAsGiven args = records::read_loose_record<EditArgumentsAsGiven>(emitted_object(result));
  EditArgumentsAsGiven out;
  const std::string tool = canonical_or_self(trimmed(tool_name));
  if (tool == kCreateToolName) {
    std::optional<std::string> path = non_blank_text(args.path);
    if (!path) path = first_change_text(result);
    if (path) out.path = *path;
    std::optional<std::string> content = non_blank_content(args.content);
    if (!content) content = first_change_text(result, true);
    if (content) out.content = *content;
  } else if (tool == kEditsToolName) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (tool == kInsertToolName) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kInsertToolName);
  } else if (args.edits) {
    if (edits_of(args).empty()) ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (non_blank_text(args.path) &&
             (args.exact_text_to_replace || args.replacement_text || args.exact_text || args.text)) {
    ensure_path_argument(out, args, result);
    copy_edit_arguments(out, args, kEditsToolName);
  } else if (args.path && args.path->is_string()) {
    if (auto text = non_blank_text(args.path)) out.path = *text;
    if (auto content = non_blank_content(args.content)) out.content = *content;
  }
  return records::to_json_value(out);
}

}  // namespace quorvex::tools
