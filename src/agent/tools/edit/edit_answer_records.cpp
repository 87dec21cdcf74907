#include "agent/tools/edit/edit_answer_records.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "support/text.h"

namespace quorvex::tools::edit {
namespace {

std::optional<std::int64_t> signed_or_none(std::uint64_t value) {
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

wire::FileChangeEntry change_entry(CompletedChange change) {
  wire::FileChangeEntry entry;
  entry.kind = std::move(change.kind);
  entry.path = std::move(change.path);
  entry.old_content = std::move(change.old_content);
  entry.new_content = std::move(change.new_content);
  entry.complete_file = change.complete_file;
  entry.content_bytes = signed_or_none(change.bytes_written);
  entry.bytes_written = entry.content_bytes;
  if (change.start_line) entry.start_line = signed_or_none(*change.start_line);
  return entry;
}

std::vector<wire::FileChangeEntry> change_entries(const EditAnswer& answer) {
  std::vector<wire::FileChangeEntry> entries;
  entries.reserve(answer.completed_changes.size());
  for (const CompletedChange& change : answer.completed_changes) entries.push_back(change_entry(change));
  return entries;
}

std::vector<wire::FileChangeEntry> change_entries(EditAnswer&& answer) {
  std::vector<wire::FileChangeEntry> entries;
  entries.reserve(answer.completed_changes.size());
  for (CompletedChange& change : answer.completed_changes) entries.push_back(change_entry(std::move(change)));
  return entries;
}

std::vector<wire::FileEditRecord> file_edit_records(const EditAnswer& answer) {
  std::vector<wire::FileEditRecord> records;
  for (wire::FileChangeEntry& entry : change_entries(answer)) {
    if (auto record = wire::file_edit_record(std::move(entry))) records.push_back(std::move(*record));
  }
  return records;
}

EditResultTexts edit_result_texts(const EditAnswer& answer) {
  EditResultTexts texts;
  const std::vector<CompletedChange>& changes = answer.completed_changes;
  texts.every_change_creates = !changes.empty() && std::all_of(changes.begin(), changes.end(), [](const CompletedChange& change) {
    return change.kind == "create";
  });
  if (answer.apply_failures) {
    for (const ApplyFailure& failure : *answer.apply_failures) {
      texts.apply_failures.push_back({trimmed(failure.message), trimmed(failure.code), trimmed(failure.path)});
    }
  }
  texts.file_checks = stored_file_checks(answer.file_checks);
  texts.toolchains = stored_toolchains(answer.toolchains);
  return texts;
}

}  // namespace quorvex::tools::edit
