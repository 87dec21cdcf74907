#include "agent/tools/edit/file_edits.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "agent/core/tool_wire_text.h"
#include "agent/file_writes/tool_file_io.h"
#include "agent/tools/edit/edit_input.h"
#include "paths/path_forms.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::tools::edit {
namespace {

// The edits of one resolved path, in the order they came.
struct FileGroup {
  std::string path;
  std::vector<FileEdit> edits;
};

ApplyFailure write_failed(std::string_view path, std::string message) {
  return ApplyFailure{std::string(kWriteFailed), std::string(path), std::move(message)};
}

// The group's file as resolved for writing and its current text as it is on disk.
struct GroupFile {
  workspace::WritableToolPath target;
  std::string text;
};

// The group's file, or the one failure that ends the group.
std::variant<GroupFile, ApplyFailure> read_group_text(const EditContext& context, const std::string& path) {
  auto target = resolve_edit_target(context, path);
  if (!target.ok()) return write_failed(path, target.error());
  auto text = read_edit_target_text(target->resolved());
  if (!text.ok()) return write_failed(path, text.error());
  if (!*text) return write_failed(path, binary_edit_refusal(path));
  return GroupFile{std::move(target).value(), std::move(**text)};
}

// Applies one group's edits and writes the file once; adds what came of it to the call's lists.
void apply_group(const EditContext& context, const FileGroup& group,
                 std::vector<CompletedChange>& changes, std::vector<ApplyFailure>& failures,
                 std::vector<FileWrite>& writes) {
  auto read = read_group_text(context, group.path);
  if (auto* failed = std::get_if<ApplyFailure>(&read)) {
    failures.push_back(std::move(*failed));
    return;
  }
  GroupFile file = std::get<GroupFile>(std::move(read));
  const std::string on_disk = std::move(file.text);
  std::string current = normalize_crlf(on_disk);
  std::vector<CompletedChange> group_changes;
  std::vector<ApplyFailure> group_failures;
  for (const FileEdit& edit : group.edits) {
    const std::string before = current;
    std::size_t spliced_at = 0;
    if (auto failed =
            apply_exact_text_edit_in_place(current, edit.exact_text, edit.replacement, edit.occurrence,
                                           EditMode::Replace, group.path, context.locate_giant_base64, &spliced_at)) {
      group_failures.push_back(std::move(*failed));
      continue;
    }
    group_changes.push_back(CompletedChange{"edit", group.path, false, edit.exact_text, edit.replacement, 0,
                                            line_number_at(before, spliced_at)});
  }
  if (group_changes.empty()) {
    failures.insert(failures.end(), group_failures.begin(), group_failures.end());
    return;
  }
  // The edits match the normalised text; the file keeps its own line endings.
  current = in_line_endings_of(on_disk, std::move(current));
  auto written = write_tool_file(context, file.target, current, "bot");
  if (!written.ok()) {
    failures.push_back(write_failed(group.path, written.error()));
    return;
  }
  if (written->bytes_written == 0 && !current.empty()) {
    failures.push_back(write_failed(group.path, std::string(kNoBytesWrittenMessage)));
    return;
  }
  for (CompletedChange& change : group_changes) {
    change.bytes_written = written->bytes_written;
    changes.push_back(std::move(change));
  }
  failures.insert(failures.end(), group_failures.begin(), group_failures.end());
  writes.push_back(std::move(written).value());
}

}  // namespace

std::vector<std::string> seated_path_candidates(const std::vector<std::string>& seated_paths) {
  std::vector<std::string> candidates;
  for (const std::string& path : seated_paths) {
    std::string normal = paths::rooted_path_form_or_empty(path);
    if (!normal.empty()) candidates.push_back(std::move(normal));
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

std::string resolve_edit_path(const EditContext& context, std::string_view path,
                              const std::vector<std::string>& seated_paths, std::string_view exact_text) {
  std::string own = paths::rooted_path_form_or_empty(path);
  if (!own.empty()) return own;
  const std::vector<std::string> candidates = seated_path_candidates(seated_paths);
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty() || exact_text.empty()) return {};
  std::optional<std::string> holder;
  for (const std::string& candidate : candidates) {
    auto target = resolve_edit_target(context, candidate);
    if (!target.ok()) continue;
    auto text = read_edit_target_text(target->resolved());
    if (!text.ok() || !*text) continue;
    if (normalize_crlf(**text).find(exact_text) == std::string::npos) continue;
    if (holder) return {};  // a second seated file holds the quote too
    holder = candidate;
  }
  return holder.value_or(std::string());
}

EditResult apply_file_edits(const EditContext& context, const ToolCall& call,
                                const std::vector<std::string>& seated_paths) {
  const std::vector<FileEdit> edits = requested_edits(read_file_edits_input(call.arguments));
  if (edits.empty()) return edit_write_failed_result(call, "", kNoEditsMessage);

  std::vector<ApplyFailure> failures;
  std::vector<FileGroup> groups;
  for (const FileEdit& edit : edits) {
    std::string path = resolve_edit_path(context, edit.path, seated_paths, edit.exact_text);
    if (path.empty()) {
      failures.push_back(ApplyFailure{std::string(kNoMatch), "", std::string(kEditNeedsPathMessage)});
      continue;
    }
    auto group =
        std::find_if(groups.begin(), groups.end(), [&path](const FileGroup& g) { return g.path == path; });
    if (group == groups.end()) group = groups.insert(groups.end(), FileGroup{std::move(path), {}});
    group->edits.push_back(edit);
  }

  std::vector<CompletedChange> changes;
  std::vector<FileWrite> writes;
  for (const FileGroup& group : groups) apply_group(context, group, changes, failures, writes);
  EditResult result = build_edit_result(context.checks, call, changes, failures);
  result.writes = std::move(writes);
  return result;
}

}  // namespace quorvex::tools::edit
