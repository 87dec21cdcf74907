#include "agent/current_versions/deposit_folding.h"

#include <algorithm>

#include "agent/core/changed_files.h"
#include "agent/core/tool_wire_text.h"
#include "agent/current_versions/deposit_block.h"
#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/deposit_stored_form.h"
#include "agent/current_versions/round_file_seats.h"
#include "paths/path_forms.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/member_readers.h"
#include "records/record_json.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::tools {

using records::SealedBlock;

namespace {

// A text trimmed and in lower case; empty when it is no text.
records::ReadStatus read_lower_trimmed_text(records::Deserializer& from, std::string& out) {
  std::optional<std::string> text;
  RECORDS_TRY(records::read_text_when_text(from, text));
  out = text ? ascii_lower(trim_white_space(*text)) : std::string();
  return {};
}

// Whether the value is an integer above 0 (as a signed 64-bit number).
records::ReadStatus read_positive_integer(records::Deserializer& from, bool& out) {
  Json value;
  RECORDS_TRY(from.any(value));
  out = value.is_number_integer() && value.get<std::int64_t>() > 0;
  return {};
}

// What the seat reads of the workspace's inspection of a path.
struct InspectionMarks {
  std::string status;      // lower case, trimmed
  std::string reason;      // the same
  bool found = false;      // the flag true
  bool has_bytes = false;  // "byte_count" an integer above 0
};

const records::RecordDescription<InspectionMarks>& describe(records::Tag<InspectionMarks>) {
  using R = InspectionMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("InspectionMarks")
          .field("status", &R::status, Presence::kDefaulted, read_lower_trimmed_text)
          .field("reason", &R::reason, Presence::kDefaulted, read_lower_trimmed_text)
          .field("found", &R::found, Presence::kDefaulted, records::read_true_flag)
          .field("byte_count", &R::has_bytes, Presence::kDefaulted, read_positive_integer);
  return description;
}

InspectionMarks inspection_marks(const std::optional<Json>& inspection) {
  return inspection ? records::read_loose_record<InspectionMarks>(*inspection) : InspectionMarks{};
}

// The record of a file too large to read whole: found, with its size and no body.
bool is_oversized_inspection(const InspectionMarks& inspection) {
  return inspection.status == "ok" && inspection.found && inspection.has_bytes;
}

std::int64_t piece_count(std::string_view text) {
  return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

bool whole_file_material(const Json& block) {
  if (deposit_block_complete(block)) return true;
  if (records::string_member_equals(block, "lane", "full_file_chunks") ||
      records::string_member_equals(block, "kind", "full_file_chunk")) {
    return true;
  }
  const Json* start = first_present_member(block, {"start"});
  const Json* end = first_present_member(block, {"end"});
  return start != nullptr && end != nullptr && start->is_number() && end->is_number();
}

// The coverage record of the path: under the key itself, else under the first key whose normal form is it.
bool covered_complete(const std::optional<Json>& coverage, const std::string& key) {
  if (!coverage || !coverage->is_object()) return false;
  const Json* record = nullptr;
  if (const auto found = coverage->find(key); found != coverage->end() && found->is_object()) {
    record = &*found;
  } else {
    for (const auto& [other, value] : coverage->items()) {
      if (paths::rooted_path_form_or_empty(other) == key && value.is_object()) {
        record = &value;
        break;
      }
    }
  }
  if (record == nullptr) return false;
  const Json* complete = first_present_member(*record, {"complete"});
  return complete != nullptr && complete->is_boolean() && complete->get<bool>();
}

std::optional<SealedBlock> sealed_block(const std::string& key, std::vector<Json> usable) {
  sort_blocks_by_start(usable);
  for (const Json& block : usable) {
    if (!deposit_block_complete(block)) continue;
    std::optional<SealedBlock> sealed = read_sealed_block(block);
    if (sealed) {
      sealed->id = key;
      sealed->path = key;
      sealed->complete_file = true;
    }
    return sealed;
  }
  std::string joined;
  bool any = false;
  for (const Json& block : usable) {
    const std::optional<std::string> text = deposit_block_body(block);
    if (!text || text->empty()) continue;
    if (any) joined += '\n';
    joined += *text;
    any = true;
  }
  if (joined.empty()) return std::nullopt;
  const auto last_total = deposit_block_total_lines(usable.back());
  const std::int64_t total = last_total && *last_total > 0 ? *last_total : piece_count(joined);
  SealedBlock sealed;
  sealed.id = key;
  sealed.path = key;
  // A piece that ends in "\r" meets the joining line feed: the pair reads as one line end too.
  sealed.content = normalize_crlf(joined);
  sealed.complete_file = true;
  sealed.start = 1;
  sealed.end = total;
  sealed.total_lines = total;
  sealed.content_fingerprint = deposit_block_fingerprint(usable.front());
  return sealed;
}

// The changes of a "mutation" result (wire kind trimmed); none for another kind.
std::vector<ChangedFile> mutation_changes(const ToolResult& result) {
  if (trimmed(result.wire_kind) != "mutation") return {};
  return result_changed_files(result).changes;
}

}  // namespace

std::optional<SealedBlock> read_sealed_block(const Json& block) {
  SealedBlock sealed;
  sealed.id = current_versions_block_key(block);
  sealed.path = deposit_block_path(block);
  if (sealed.id.empty() || sealed.path.empty()) return std::nullopt;
  sealed.content = deposit_block_body(block).value_or("");
  sealed.complete_file = deposit_block_complete(block);
  sealed.start = deposit_block_start(block);
  sealed.end = deposit_block_end(block);
  sealed.total_lines = deposit_block_total_lines(block);
  sealed.content_fingerprint = deposit_block_fingerprint(block);
  return sealed;
}

wire::InspectSeat update_current_versions(std::string_view path, const std::vector<Json>& blocks,
                                          const std::optional<Json>& coverage,
                                          const std::optional<Json>& inspection) {
  wire::InspectSeat seat;
  seat.path = paths::rooted_path_form_or_empty(path);
  if (covered_complete(coverage, seat.path)) {
    seat.status = "complete";
    return seat;
  }
  std::vector<Json> for_path;
  std::vector<Json> usable;
  for (const Json& block : blocks) {
    if (deposit_block_path(block) != seat.path) continue;
    for_path.push_back(block);
    if (!current_versions_block_key(block).empty() && whole_file_material(block)) usable.push_back(block);
  }
  std::optional<SealedBlock> sealed = usable.empty() ? std::nullopt : sealed_block(seat.path, std::move(usable));
  if (sealed) {
    const std::int64_t lines = sealed->total_lines.value_or(piece_count(sealed->content));
    seat.status = "complete";
    seat.appended_start = 1;
    seat.appended_end = lines;
    seat.total_lines = lines;
    seat.covered_end = lines;
    seat.blocks.push_back(std::move(*sealed));
    return seat;
  }
  const InspectionMarks marks = inspection_marks(inspection);
  const std::string& status = marks.status;
  const std::string& reason = marks.reason;
  if (reason == "directory" || reason == "is_directory") {
    seat.status = "directory";
  } else if (reason == "zero_matches") {
    seat.status = "empty";
  } else if (reason == "no_such_file" || status == "miss") {
    seat.status = "missing";
  } else if (for_path.empty() && is_oversized_inspection(marks)) {
    seat.status = "oversized";  // there, but too large to seat: it is read in pages through the terminal
  } else {
    seat.status = for_path.empty() ? "missing" : "complete";
  }
  return seat;
}

std::vector<std::string> edit_changed_paths(std::span<const ToolResult> results) {
  std::vector<std::string> paths;
  const auto add = [&paths](const std::optional<std::string>& value) {
    if (!value) return;
    std::string path = paths::rooted_path_form_or_empty(*value);
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  };
  for (const ToolResult& result : results) {
    for (const ChangedFile& change : mutation_changes(result)) {
      add(change.path);
      add(change.file_path);
    }
  }
  return paths;
}

bool round_created_or_edited(std::span<const ToolResult> results) {
  for (const ToolResult& result : results) {
    if (trimmed(result.wire_kind) != "mutation" || result.has_error()) continue;
    for (const ChangedFile& change : mutation_changes(result)) {
      if (change.kind == "create" || change.kind == "edit") return true;
    }
  }
  return false;
}

void deposit_deferred_blocks(records::CurrentVersionsDeposit& deposit, std::span<const ToolResult> results) {
  std::vector<records::DepositBlock> deferred;
  for (const ToolResult& result : results) {
    const std::string kind = trimmed(result.wire_kind);
    if (kind != "terminal" && kind != "inspect") continue;
    for (const records::DepositBlock& block : result_deferred_blocks(result)) deferred.push_back(block);
  }
  if (!deferred.empty()) upsert_current_versions_entries(deposit, std::move(deferred));
}

}  // namespace quorvex::tools
