#include "agent/tools/edit/edit_answer_read_in.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/tools/edit/edit_result_texts.h"
#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::tools::edit {
namespace {

// The members of an edit result besides its texts.
struct EditMembers {
  std::vector<Json> changes;                // "completedChanges": its items, when a list
  std::vector<std::string> inspect_paths;   // "inspectPaths": its texts
  std::optional<std::string> error;         // a text
  std::vector<std::string> previous_reads;  // "previous_file_reads_no_longer_needed": its texts
  bool stopped = false;                     // only the flag true
  bool has_apply_failures = false;          // "applyFailures" is there, whatever it holds
};

records::ReadStatus read_present(records::Deserializer& from, bool& present) {
  present = true;
  return from.skip();
}

// The items of a list, each as it is; a value that is no list gives none.
records::ReadStatus read_items_of_list(records::Deserializer& from, std::vector<Json>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (!value.is_array()) return {};
  out.reserve(value.size());
  for (Json& item : value) out.push_back(std::move(item));
  return {};
}

const records::RecordDescription<EditMembers>& describe(records::Tag<EditMembers>) {
  using R = EditMembers;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("EditMembers")
          .field("completedChanges", &R::changes, Presence::kDefaulted, read_items_of_list)
          .field("inspectPaths", &R::inspect_paths, Presence::kDefaulted, records::read_texts_of_list)
          .field("error", &R::error, Presence::kDefaulted, records::read_text_when_text)
          .field("previous_file_reads_no_longer_needed", &R::previous_reads, Presence::kDefaulted, records::read_texts_of_list)
          .field("stopped", &R::stopped, Presence::kDefaulted, read_flag_or_false)
          .field("applyFailures", &R::has_apply_failures, Presence::kDefaulted, read_present);
  return description;
}

// A count as the answer keeps it: one below 0 counts as none written.
std::uint64_t count_or_zero(std::int64_t count) { return count > 0 ? static_cast<std::uint64_t>(count) : 0; }

// One item of "completedChanges" (an item that is no object an empty change).
CompletedChange read_change(const Json& item) {
  CompletedChange change;
  if (!item.is_object()) return change;
  // As written: the answer keeps the texts as the tool wrote them.
  wire::FileChangeEntry entry = records::read_loose_record<wire::FileChangeEntry>(item);
  change.kind = std::move(entry.kind);
  change.path = std::move(entry.path);
  change.old_content = std::move(entry.old_content);
  change.new_content = std::move(entry.new_content);
  change.complete_file = entry.complete_file;
  change.bytes_written = count_or_zero(entry.content_bytes ? *entry.content_bytes : entry.bytes_written.value_or(0));
  const std::optional<std::int64_t> start_line = entry.start_line ? entry.start_line : entry.start;
  if (start_line && *start_line > 0) change.start_line = static_cast<std::uint64_t>(*start_line);
  return change;
}

FileCheckRecord check_record(const StoredFileCheck& check) {
  return {check.path, check.kind, check.label, check.status == "passed", check.detail};
}

terminal::ToolchainRecord toolchain_record(const StoredToolchain& toolchain) {
  terminal::ToolchainRecord record{toolchain.language, toolchain.declared, toolchain.declared_source,
                                   toolchain.verify, {}};
  for (const StoredToolchainBinary& binary : toolchain.binaries) {
    record.binaries.push_back(
        {binary.name, binary.version, binary.path, binary.is_default, binary.in_declared_range, binary.nearest});
  }
  return record;
}

}  // namespace

EditAnswer read_edit_answer(const Json& members) {
  EditAnswer answer;
  EditMembers read = records::read_loose_record<EditMembers>(members);
  answer.completed_changes.reserve(read.changes.size());
  for (const Json& item : read.changes) answer.completed_changes.push_back(read_change(item));
  const EditResultTexts texts = records::read_loose_record<EditResultTexts>(members);
  if (read.has_apply_failures) {
    std::vector<ApplyFailure>& failures = answer.apply_failures.emplace();
    for (const ApplyFailureText& failure : texts.apply_failures) {
      failures.push_back({failure.code, failure.path, failure.message});
    }
  }
  for (const StoredFileCheck& check : texts.file_checks) answer.file_checks.push_back(check_record(check));
  for (const StoredToolchain& toolchain : texts.toolchains) answer.toolchains.push_back(toolchain_record(toolchain));
  answer.inspect_paths = std::move(read.inspect_paths);
  answer.error = std::move(read.error);
  answer.previous_reads = std::move(read.previous_reads);
  answer.stopped = read.stopped;
  return answer;
}

std::shared_ptr<const ToolAnswer> read_in_edit_answer(const ToolResult& result) {
  return read_in_answer_with(result.body, read_edit_answer(result.body));
}

}  // namespace quorvex::tools::edit
