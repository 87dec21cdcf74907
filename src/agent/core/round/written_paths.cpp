#include "agent/core/round/written_paths.h"

#include <map>
#include <optional>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// One entry of an observation's `completed_changes`: what of it names a written file.
struct ReportedChange {
  std::string path;                 // the text, or "" when none
  std::optional<std::string> kind;  // the text, or none
};

const records::RecordDescription<ReportedChange>& describe(records::Tag<ReportedChange>) {
  using R = ReportedChange;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("ReportedChange")
                                      .field("path", &R::path, Presence::kDefaulted, read_text_or_empty)
                                      .field("kind", &R::kind, Presence::kDefaulted, read_text_or_none);
  return description;
}

// What of a receipt's observation reports written files.
struct WriteReport {
  std::vector<ReportedChange> completed_changes;  // a list's entries (each read loosely), else none
  std::vector<std::string> written_paths;         // a list's texts, else none
  std::optional<std::string> path;
  std::optional<std::string> kind;
};

// The texts of a list as given; anything but a list reads as none.
records::ReadStatus read_written_path_texts(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out.clear();
  if (!value.is_array()) return {};
  for (const Json& item : value) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return {};
}

const records::RecordDescription<WriteReport>& describe(records::Tag<WriteReport>) {
  using R = WriteReport;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WriteReport")
          .field("completed_changes", &R::completed_changes, Presence::kDefaulted, records::read_records_of_list<ReportedChange>)
          .field("writtenPaths", &R::written_paths, Presence::kDefaulted, read_written_path_texts)
          .field("path", &R::path, Presence::kDefaulted, read_text_or_none)
          .field("kind", &R::kind, Presence::kDefaulted, read_text_or_none);
  return description;
}

using WrittenByPath = std::map<std::string, WrittenPath>;

void note(WrittenByPath& written, std::string_view path, std::string_view kind) {
  std::string clean_path = trimmed(path);
  if (clean_path.empty()) return;
  std::string clean_kind = trimmed(kind);
  if (clean_kind.empty()) clean_kind = "edit";
  written[clean_path] = WrittenPath{clean_path, std::move(clean_kind)};
}

}  // namespace

const records::RecordDescription<WrittenPath>& describe(records::Tag<WrittenPath>) {
  static const auto description = records::RecordDescription<WrittenPath>("WrittenPath")
                                      .required("path", &WrittenPath::path)
                                      .required("kind", &WrittenPath::kind);
  return description;
}

std::vector<WrittenPath> collect_written_paths(std::span<const ToolReceipt> receipts) {
  WrittenByPath written;
  for (const ToolReceipt& receipt : receipts) {
    if (!receipt.observation.is_object()) continue;
    const WriteReport report = read_tool_input_or_empty<WriteReport>(receipt.observation);
    for (const ReportedChange& change : report.completed_changes) {
      note(written, change.path, change.kind.value_or("edit"));
    }
    for (const std::string& path : report.written_paths) note(written, path, "edit");
    if (report.path && report.kind && report.kind->starts_with("kestrevo")) note(written, *report.path, "edit");
  }
  std::vector<WrittenPath> entries;
  entries.reserve(written.size());
  for (auto& [path, entry] : written) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace quorvex::tools
