#include "agent/core/changed_files.h"

#include "records/description.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// One change as a result read in writes it: a member of another kind counts as missing.
struct ChangeMembers {
  std::optional<std::string> path;
  std::optional<std::string> file_path;
  std::optional<std::string> kind;
  bool has_old_content = false;  // "old_content" is there, whatever it holds
};

const records::RecordDescription<ChangeMembers>& describe(records::Tag<ChangeMembers>) {
  using R = ChangeMembers;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ChangeMembers")
          .field("path", &R::path, Presence::kDefaulted, records::read_text_when_text)
          .field("file_path", &R::file_path, Presence::kDefaulted, records::read_text_when_text)
          .field("kind", &R::kind, Presence::kDefaulted, records::read_text_when_text)
          .field("old_content", &R::has_old_content, Presence::kDefaulted,
                 [](records::Deserializer& from, bool& present) {
                   present = true;
                   return from.skip();
                 });
  return description;
}

// The reads an object releases, as written.
struct ReleasedReads {
  std::vector<std::string> paths;
};

const records::RecordDescription<ReleasedReads>& describe(records::Tag<ReleasedReads>) {
  using R = ReleasedReads;
  static const auto description = records::RecordDescription<R>("ReleasedReads")
                                      .field("previous_file_reads_no_longer_needed", &R::paths,
                                             records::Presence::kDefaulted, records::read_texts_of_list);
  return description;
}

ChangedFile changed_file(ChangeMembers members) {
  ChangedFile change;
  change.path = std::move(members.path);
  change.file_path = std::move(members.file_path);
  change.kind = members.kind ? trimmed(*members.kind) : members.has_old_content ? "edit" : "create";
  return change;
}

}  // namespace

ChangedFiles result_changed_files(const ToolResult& result) {
  if (result.answer) {
    const ChangedFiles* kept = result.answer_as<ChangedFiles>();
    return kept ? *kept : ChangedFiles{};
  }
  return read_changed_files(result.body);
}

ChangedFiles read_changed_files(const Json& members) {
  ChangedFiles files;
  const Json* list = find_member(members, "completedChanges");
  if (list == nullptr) list = find_member(members, "completed_changes");
  if (list == nullptr) return files;
  if (list->is_array()) {
    files.changes.reserve(list->size());
    for (const Json& item : *list) files.changes.push_back(changed_file(records::read_loose_record<ChangeMembers>(item)));
  }
  files.released_reads = read_released_reads(members);
  return files;
}

std::vector<std::string> read_released_reads(const Json& object) {
  return collect_nonempty_trimmed(records::read_loose_record<ReleasedReads>(object).paths);
}

}  // namespace quorvex::tools
