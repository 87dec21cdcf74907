#include "agent/tools/edit/edit_tools.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "agent/core/agent_tool_registry.h"
#include "agent/file_writes/tool_file_io.h"
#include "agent/tools/edit/edit_input.h"
#include "agent/tools/edit/file_edits.h"
#include "paths/jailed_folder.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::tools::edit {
namespace {

// True when something (a file, a folder, a link) is at the resolved path; looked up beneath the
// bound folder without following a last link.
Result<bool> entry_exists(const workspace::ResolvedToolPath& target) {
  auto jail = paths::JailedFolder::open(target.confined.folder, target.confined.lookup);
  if (!jail.ok()) return Err(jail.error());
  if (target.confined.relative.empty()) return true;
  paths::OpenedBeneath opened = jail->open_entry(target.confined.relative, O_PATH | O_NOFOLLOW);
  if (opened.ok()) return true;
  if (opened.error == ENOENT || opened.error == ENOTDIR) return false;
  return Err(paths::beneath_error_text(opened.error));
}

EditResult insert_at_exact_text(const EditContext& context, const ToolCall& call,
                                    const std::vector<std::string>& seated_paths) {
  const FileInsertInput input = read_file_insert_input(call.arguments);
  const std::string& path = input.path;
  if (!input.place) return edit_write_failed_result(call, path, kInsertModeMessage);
  const EditMode mode = *input.place == InsertPlace::kAppend ? EditMode::Append : EditMode::Prepend;
  const std::string& anchor = input.exact_text;
  const std::string target_path = resolve_edit_path(context, path, seated_paths, anchor);
  if (trim_white_space(target_path).empty())
    return edit_write_failed_result(call, "", kInsertNeedsPathMessage);
  const std::string& insert = input.text;

  auto target = resolve_edit_target(context, target_path);
  if (!target.ok()) return edit_write_failed_result(call, target_path, target.error());
  auto read = read_edit_target_text(target->resolved());
  if (!read.ok()) return edit_write_failed_result(call, target_path, read.error());
  if (!*read) return edit_write_failed_result(call, target_path, binary_edit_refusal(target_path));
  std::string next = normalize_crlf(**read);
  const std::string before = next;
  std::size_t spliced_at = 0;
  if (auto failed = apply_exact_text_edit_in_place(next, anchor, insert, input.occurrence, mode, target_path,
                                                   context.locate_giant_base64, &spliced_at)) {
    return build_edit_result(context.checks, call, {}, {std::move(*failed)});
  }
  next = in_line_endings_of(**read, std::move(next));
  auto written = write_tool_file(context, *target, next, "bot");
  if (!written.ok()) return edit_write_failed_result(call, target_path, written.error());
  if (written->bytes_written == 0 && !next.empty()) {
    return edit_write_failed_result(call, target_path, kNoBytesWrittenMessage);
  }
  const std::string new_content = mode == EditMode::Append ? anchor + insert : insert + anchor;
  EditResult result = build_edit_result(
      context.checks, call,
      {CompletedChange{"edit", target_path, false, anchor, new_content, written->bytes_written,
                       line_number_at(before, spliced_at)}},
      {});
  result.writes.push_back(std::move(written).value());
  return result;
}

EditResult create_file(const EditContext& context, const ToolCall& call) {
  const FileCreateInput input = read_file_create_input(call.arguments);
  const std::string& path = input.path;
  const std::string& content = input.content;
  if (path.empty()) return edit_write_failed_result(call, "", kCreateNeedsPathMessage);

  auto target = resolve_edit_target(context, path);
  if (!target.ok()) return edit_write_failed_result(call, path, target.error());
  auto exists = entry_exists(target->resolved());
  if (!exists.ok()) return edit_write_failed_result(call, path, exists.error());
  if (*exists) return edit_write_failed_result(call, path, create_over_existing_message(path));

  auto written = write_tool_file(context, *target, content, "bot");
  if (!written.ok()) return edit_write_failed_result(call, path, written.error());
  if (written->bytes_written == 0 && !content.empty()) {
    return edit_write_failed_result(call, path, kCreateNoBytesMessage);
  }
  EditResult result = build_edit_result(
      context.checks, call, {CompletedChange{"create", path, true, "", content, written->bytes_written}}, {});
  result.writes.push_back(std::move(written).value());
  return result;
}

}  // namespace

bool is_existing_file_edit_call(std::string_view name) {
  const std::optional<std::string> tool = canonical_tool_wire_name(trimmed(name));
  return tool && (*tool == kEditsToolName || *tool == kInsertToolName);
}

std::string create_over_existing_message(std::string_view path) {
  return "files.create_new: " + std::string(path) +
         " already exists, and files.create_new never replaces a file. Nothing was written. To change it, "
         "edit "
         "it with files_make_edits or files_prepend_or_append_to_exact_match_text.";
}

EditResult apply_edit_call(const EditContext& context, const ToolCall& call,
                           const std::vector<std::string>& seated_paths) {
  const std::string name = trimmed(call.name);
  const std::string tool = name.empty() ? name : canonical_tool_wire_name(name).value_or(name);
  if (tool == kInsertToolName) return insert_at_exact_text(context, call, seated_paths);
  if (tool == kCreateToolName) return create_file(context, call);
  return apply_file_edits(context, call, seated_paths);
}

}  // namespace quorvex::tools::edit
