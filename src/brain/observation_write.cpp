#include "brain/observation_write.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "brain/observation_browser_rows.h"
#include "brain/observation_edit_rows.h"
#include "brain/observation_read_tool_rows.h"
#include "brain/store_helpers.h"
#include "sqlite/row_binder.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

std::optional<std::int64_t> flag_value(const Json* value) {
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>() ? 1 : 0;
}

// The first key that yields a value wins; `fallback` may be null.
std::optional<std::string> text_of(const Json& object, const char* key, const char* fallback = nullptr) {
  auto value = non_blank_trimmed(json_member(object, key));
  if (!value && fallback != nullptr) value = non_blank_trimmed(json_member(object, fallback));
  return value;
}

std::optional<std::int64_t> integer_of(const Json& object, const char* key, const char* fallback = nullptr) {
  auto value = json_int64(json_member(object, key));
  if (!value && fallback != nullptr) value = json_int64(json_member(object, fallback));
  return value;
}

std::optional<std::int64_t> flag_of(const Json& object, const char* key, const char* fallback = nullptr) {
  auto value = flag_value(json_member(object, key));
  if (!value && fallback != nullptr) value = flag_value(json_member(object, fallback));
  return value;
}

// For the lists, the second key only stands in for a missing first key: a first key
// holding the wrong type still decides (and writes nothing).
const Json* list_of(const Json& object, const char* key, const char* fallback = nullptr) {
  const Json* value = json_member(object, key);
  if (value == nullptr && fallback != nullptr) value = json_member(object, fallback);
  return value;
}

std::optional<std::string> raw_text_of(const Json& object, const char* key, const char* fallback) {
  for (const char* name : {key, fallback}) {
    const Json* value = json_member(object, name);
    if (value != nullptr && value->is_string()) return normalize_crlf(value->get_ref<const std::string&>());
  }
  return std::nullopt;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view word) {
  return ascii_lower(text) == word;
}

struct Contents {
  std::optional<std::string> old_content;
  std::optional<std::string> new_content;
};

// Only completed changes keep file text: never for a created file, always as read for
// an edit, and otherwise only beside a non-empty old content.
Contents retained_contents(const Json& change) {
  std::string operation;
  const Json* chosen = json_member(change, "kind");
  if (chosen == nullptr) chosen = json_member(change, "operation");
  if (chosen != nullptr && chosen->is_string()) operation = trimmed(chosen->get_ref<const std::string&>());
  if (equals_ignoring_ascii_case(operation, "create")) return {};
  Contents contents{raw_text_of(change, "old_content", "oldContent"),
                    raw_text_of(change, "new_content", "newContent")};
  if (equals_ignoring_ascii_case(operation, "edit")) return contents;
  if (!contents.old_content || contents.old_content->empty()) return {};
  return contents;
}

using sqlite::RowBinder;

struct TextColumn {
  const char* column;
  const char* key;
  const char* fallback;
};

constexpr TextColumn kWrittenTextColumns[] = {
    {"kind", "kind", nullptr},
    {"source", "source", nullptr},
    {"summary", "summary", nullptr},
    {"code", "code", nullptr},
    {"path", "path", nullptr},
    {"scope", "scope", nullptr},
    {"query", "query", nullptr},
    {"purpose", "purpose", nullptr},
    {"mode", "mode", nullptr},
    {"command", "command", nullptr},
    {"terminal_status", "terminalStatus", nullptr},
    {"terminal_session_id", "terminalSessionId", "sessionId"},
    {"terminal_reason", "terminalReason", nullptr},
    {"terminal_intent", "terminalIntent", nullptr},
    {"input_prompt", "inputPrompt", nullptr},
    {"failure_path", "failurePath", nullptr},
    {"failure_detail", "failureDetail", nullptr},
    {"resolution", "resolution", nullptr},
    {"planned_item_id", "plannedItemId", "planned_item_id"},
};

constexpr TextColumn kWrittenIntegerColumns[] = {
    {"searched_files", "searchedFiles", "searched_files"},
    {"match_count", "matchCount", "match_count"},
    {"file_count", "fileCount", "file_count"},
    {"block_count", "blockCount", "block_count"},
    {"exit_code", "exitCode", nullptr},
};

constexpr TextColumn kWrittenFlagColumns[] = {
    {"applied", "applied", nullptr},
    {"unavailable", "unavailable", nullptr},
    {"synthetic_proof", "syntheticProof", nullptr},
    {"rejected", "rejected", nullptr},
    {"user_rejected", "userRejected", nullptr},
    {"internal_only", "internalOnly", nullptr},
    {"model_visible", "modelVisible", nullptr},
    {"covered_by_workspace_tree", "coveredByWorkspaceTree", nullptr},
    {"absorbed_into_workspace_tree", "absorbedIntoWorkspaceTree", nullptr},
    {"post_edit_state", "postEditState", nullptr},
    {"chat_research_needs_more_research", "chatResearchNeedsMoreResearch", nullptr},
    {"terminal_repair_attempt", "terminalRepairAttempt", "terminal_repair_attempt"},
};

std::string observation_upsert_sql() {
  std::string columns = "storage_id";
  std::string marks = "?";
  auto append = [&](const auto& table) {
    for (const TextColumn& entry : table) {
      columns += ", ";
      columns += entry.column;
      marks += ", ?";
    }
  };
  append(kWrittenTextColumns);
  append(kWrittenIntegerColumns);
  append(kWrittenFlagColumns);
  return "INSERT OR REPLACE INTO raw_event_observations (" + columns + ") VALUES (" + marks + ")";
}

constexpr const char* kFilesSql =
    "INSERT OR REPLACE INTO raw_event_observation_files "
    "(storage_id, relation, ordinal, path, block_id, operation, mode, status, start_line, end_line, "
    "content_hash, content_chars, replacement_chars, old_content_chars, old_content, new_content) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kPathsSql =
    "INSERT OR REPLACE INTO raw_event_observation_paths (storage_id, relation, ordinal, path) "
    "VALUES (?, ?, ?, ?)";
constexpr const char* kBlocksSql =
    "INSERT OR REPLACE INTO raw_event_observation_blocks "
    "(storage_id, relation, ordinal, block_id, path, lane, kind, name, block_role, start_line, end_line, "
    "total_lines, complete_file) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kEntriesSql =
    "INSERT OR REPLACE INTO raw_event_observation_entries "
    "(storage_id, relation, ordinal, path, kind, line_count) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kSourcesSql =
    "INSERT OR REPLACE INTO raw_event_observation_sources (storage_id, ordinal, title, url) "
    "VALUES (?, ?, ?, ?)";

}  // namespace

struct ObservationWriter::Statements {
  std::optional<sqlite::Statement> observation;
  std::optional<sqlite::Statement> files;
  std::optional<sqlite::Statement> paths;
  std::optional<sqlite::Statement> blocks;
  std::optional<sqlite::Statement> entries;
  std::optional<sqlite::Statement> sources;
  std::optional<sqlite::Statement> flight;
  std::optional<sqlite::Statement> failures;
  std::optional<sqlite::Statement> inspections;
  std::optional<sqlite::Statement> read_outcome;
  std::optional<sqlite::Statement> browser_step;
};

namespace {

Result<sqlite::Statement*> prepared(sqlite::Connection& connection, std::optional<sqlite::Statement>& slot,
                                   std::string_view sql) {
  if (!slot) {
    auto statement = connection.prepare_kept(sql);
    if (!statement.ok()) return Err(statement);
    slot = std::move(*statement);
  }
  return &*slot;
}

}  // namespace

ObservationWriter::ObservationWriter(sqlite::Connection& connection)
    : connection_(connection), statements_(std::make_unique<Statements>()) {}
ObservationWriter::~ObservationWriter() = default;

Status ObservationWriter::upsert(std::string_view storage_id, const Json* observation) {
  if (observation == nullptr || !observation->is_object()) return {};
  const Json& object = *observation;
  static const std::string sql = observation_upsert_sql();
  auto statement = prepared(connection_, statements_->observation, sql);
  if (!statement.ok()) return Err(statement);
  RowBinder row(**statement);
  row.add(storage_id);
  for (const TextColumn& entry : kWrittenTextColumns) row.add(text_of(object, entry.key, entry.fallback));
  for (const TextColumn& entry : kWrittenIntegerColumns) row.add(integer_of(object, entry.key, entry.fallback));
  for (const TextColumn& entry : kWrittenFlagColumns) row.add(flag_of(object, entry.key, entry.fallback));
  if (Status written = row.run(); !written.ok()) return written;

  for (auto [relation, key, fallback] :
       {TextColumn{"paths", "paths", nullptr}, TextColumn{"queries", "queries", nullptr},
        TextColumn{"expanded_folders", "expandedFolders", "expanded_folders"},
        TextColumn{"resolved_targets", "resolvedTargets", nullptr}}) {
    if (Status written = paths(storage_id, relation, list_of(object, key, fallback)); !written.ok())
      return written;
  }
  for (const char* relation : {"files", "edits", "completed_changes"}) {
    if (Status written = file_changes(storage_id, relation, list_of(object, relation)); !written.ok())
      return written;
  }
  if (Status written = blocks(storage_id, "blocks", list_of(object, "blocks")); !written.ok()) return written;
  if (Status written = blocks(storage_id, "context", list_of(object, "contextBlocks", "context_blocks"));
      !written.ok()) {
    return written;
  }
  if (Status written = sources(storage_id, list_of(object, "sources")); !written.ok()) return written;
  if (Status written = entries(storage_id, list_of(object, "expandedEntries", "expanded_entries")); !written.ok())
    return written;
  if (Status written = flight(storage_id, list_of(object, "mutationFlight")); !written.ok()) return written;
  if (Status written = failures(storage_id, list_of(object, "apply_failures")); !written.ok()) return written;
  if (Status written = inspections(storage_id, object); !written.ok()) return written;
  return browser_step(storage_id, object);
}

Status ObservationWriter::file_changes(std::string_view storage_id, std::string_view relation,
                                       const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  const bool keeps_contents = relation == "completed_changes";
  std::int64_t ordinal = -1;
  for (const Json& change : *list) {
    ++ordinal;
    if (!change.is_object()) continue;
    auto statement = prepared(connection_, statements_->files, kFilesSql);
    if (!statement.ok()) return Err(statement);
    // An `editRange` key decides alone, even when it is not an object.
    const Json* range = json_member(change, "editRange");
    if (range == nullptr) range = json_member(change, "range");
    static const Json kNoRange = Json::object();
    const Json& range_object = range != nullptr && range->is_object() ? *range : kNoRange;

    auto mode = text_of(change, "mode");
    if (!mode) mode = text_of(range_object, "mode");
    auto start_line = integer_of(range_object, "start", "oldStart");
    if (!start_line) start_line = integer_of(change, "start", "start_line");
    auto end_line = integer_of(range_object, "end", "oldEnd");
    if (!end_line) end_line = integer_of(change, "end", "end_line");
    auto content_chars = integer_of(change, "contentChars", "content_bytes");
    if (!content_chars) content_chars = integer_of(change, "bytes_written");
    Contents contents = keeps_contents ? retained_contents(change) : Contents{};

    RowBinder row(**statement);
    row.add(storage_id)
        .add(relation)
        .add(ordinal)
        .add(text_of(change, "path"))
        .add(text_of(change, "editable_block_id"))
        .add(text_of(change, "operation", "kind"))
        .add(mode)
        .add(text_of(change, "status"))
        .add(start_line)
        .add(end_line)
        .add(text_of(change, "contentHash", "hash"))
        .add(content_chars)
        .add(integer_of(change, "replacementChars"))
        .add(integer_of(change, "oldContentChars"))
        .add(contents.old_content)
        .add(contents.new_content);
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::paths(std::string_view storage_id, std::string_view relation, const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  std::int64_t ordinal = -1;
  for (const Json& element : *list) {
    ++ordinal;
    auto path = non_blank_trimmed(&element);
    if (!path) continue;
    auto statement = prepared(connection_, statements_->paths, kPathsSql);
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id).add(relation).add(ordinal).add(*path);
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::blocks(std::string_view storage_id, std::string_view relation, const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  std::int64_t ordinal = -1;
  for (const Json& block : *list) {
    ++ordinal;
    auto block_id = text_of(block, "id", "editable_block_id");
    if (!block_id) continue;
    auto statement = prepared(connection_, statements_->blocks, kBlocksSql);
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id)
        .add(relation)
        .add(ordinal)
        .add(*block_id)
        .add(text_of(block, "path", "file_path"))
        .add(text_of(block, "lane"))
        .add(text_of(block, "kind"))
        .add(text_of(block, "name", "signature_or_header"))
        .add(text_of(block, "block_role"))
        .add(integer_of(block, "start", "start_line"))
        .add(integer_of(block, "end", "end_line"))
        .add(integer_of(block, "totalLines", "total_lines"))
        .add(flag_of(block, "completeFile", "complete_file"));
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::entries(std::string_view storage_id, const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  std::int64_t ordinal = -1;
  for (const Json& entry : *list) {
    ++ordinal;
    auto path = text_of(entry, "path");
    if (!path) continue;
    auto statement = prepared(connection_, statements_->entries, kEntriesSql);
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id)
        .add(std::string_view("expanded_entries"))
        .add(ordinal)
        .add(*path)
        .add(text_of(entry, "kind"))
        .add(integer_of(entry, "lineCount", "line_count"));
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::sources(std::string_view storage_id, const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  std::int64_t ordinal = -1;
  for (const Json& source : *list) {
    ++ordinal;
    auto url = text_of(source, "url");
    if (!url) continue;
    auto statement = prepared(connection_, statements_->sources, kSourcesSql);
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id).add(ordinal).add(text_of(source, "title")).add(*url);
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::flight(std::string_view storage_id, const Json* flight) {
  if (flight == nullptr || !flight->is_object()) return {};
  const Json& face = *flight;
  auto statement = prepared(connection_, statements_->flight, flight_insert_sql());
  if (!statement.ok()) return Err(statement);
  const Json* partial = json_member(face, "partial");
  static const Json kNoPartial = Json::object();
  const Json& partial_object = partial != nullptr && partial->is_object() ? *partial : kNoPartial;
  RowBinder row(**statement);
  row.add(storage_id)
      .add(text_of(face, "mutationFlightId"))
      .add(text_of(face, "status"))
      .add(integer_of(face, "targetCount"))
      .add(integer_of(face, "changeCount"))
      .add(integer_of(face, "completedCount"))
      .add(integer_of(face, "fileCount"))
      .add(integer_of(face, "streamedBytes"))
      .add(integer_of(face, "createCount"))
      .add(integer_of(face, "editCount"))
      .add(text_of(face, "verb"))
      .add(integer_of(partial_object, "completed"))
      .add(integer_of(partial_object, "targetCount"));
  if (Status written = row.run(); !written.ok()) return written;

  // The files keep their stage in the `status` column.
  if (const Json* files = json_member(face, "files"); files != nullptr && files->is_array()) {
    std::int64_t ordinal = -1;
    for (const Json& file : *files) {
      ++ordinal;
      auto path = text_of(file, "path");
      if (!path) continue;
      auto insert = prepared(connection_, statements_->files, kFilesSql);
      if (!insert.ok()) return Err(insert);
      const std::optional<std::string> none;
      const std::optional<std::int64_t> no_number;
      RowBinder file_row(**insert);
      file_row.add(storage_id)
          .add(kFlightFilesRelation)
          .add(ordinal)
          .add(*path)
          .add(none)
          .add(none)
          .add(none)
          .add(text_of(file, "stage"))
          .add(no_number)
          .add(no_number)
          .add(none)
          .add(no_number)
          .add(no_number)
          .add(no_number)
          .add(none)
          .add(none);
      if (Status written = file_row.run(); !written.ok()) return written;
    }
  }
  if (Status written = paths(storage_id, kFlightNominatedPathsRelation, json_member(face, "nominatedPaths"));
      !written.ok()) {
    return written;
  }
  return paths(storage_id, kFlightFailedPathsRelation, json_member(face, "failedPaths"));
}

Status ObservationWriter::failures(std::string_view storage_id, const Json* list) {
  if (list == nullptr || !list->is_array()) return {};
  // Texts are kept as they are; a missing or non-text one is kept as the empty text.
  const auto text_or_empty = [](const Json& failure, const char* key) {
    const Json* value = json_member(failure, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
  };
  std::int64_t ordinal = -1;
  for (const Json& failure : *list) {
    ++ordinal;
    if (!failure.is_object()) continue;
    auto statement = prepared(connection_, statements_->failures, failure_insert_sql());
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id)
        .add(ordinal)
        .add(text_or_empty(failure, "path"))
        .add(text_or_empty(failure, "code"))
        .add(text_or_empty(failure, "message"));
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::inspections(std::string_view storage_id, const Json& observation) {
  const std::optional<std::int64_t> no_progress = flag_of(observation, "noProgress");
  const std::optional<std::int64_t> miss_count = integer_of(observation, "missCount");
  if (no_progress || miss_count) {
    auto statement = prepared(connection_, statements_->read_outcome, read_outcome_insert_sql());
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id).add(no_progress).add(miss_count);
    if (Status written = row.run(); !written.ok()) return written;
  }
  const Json* list = json_member(observation, "inspections");
  if (list == nullptr || !list->is_array()) return {};
  std::int64_t ordinal = -1;
  for (const Json& inspection : *list) {
    ++ordinal;
    if (!inspection.is_object()) continue;
    auto statement = prepared(connection_, statements_->inspections, inspection_insert_sql());
    if (!statement.ok()) return Err(statement);
    RowBinder row(**statement);
    row.add(storage_id)
        .add(ordinal)
        .add(text_of(inspection, "path"))
        .add(text_of(inspection, "status"))
        .add(text_of(inspection, "reason"));
    if (Status written = row.run(); !written.ok()) return written;
  }
  return {};
}

Status ObservationWriter::browser_step(std::string_view storage_id, const Json& observation) {
  const std::optional<std::string> action = text_of(observation, "action");
  if (!action) return {};
  auto statement = prepared(connection_, statements_->browser_step, browser_step_insert_sql());
  if (!statement.ok()) return Err(statement);
  RowBinder row(**statement);
  row.add(storage_id)
      .add(action)
      .add(text_of(observation, "url"))
      .add(text_of(observation, "title"))
      .add(text_of(observation, "screenshotPath"))
      .add(text_of(observation, "screenshotWorkspacePath"))
      .add(integer_of(observation, "screenshotExpiresAtMs"));
  return row.run();
}

Status upsert_raw_event_observation(sqlite::Connection& connection, std::string_view storage_id,
                                    const Json* observation) {
  return ObservationWriter(connection).upsert(storage_id, observation);
}

Status write_observation_file_changes(sqlite::Connection& connection, std::string_view storage_id,
                                      std::string_view relation, const Json* list) {
  return ObservationWriter(connection).file_changes(storage_id, relation, list);
}

Status write_observation_paths(sqlite::Connection& connection, std::string_view storage_id,
                               std::string_view relation, const Json* list) {
  return ObservationWriter(connection).paths(storage_id, relation, list);
}

Status write_observation_blocks(sqlite::Connection& connection, std::string_view storage_id,
                                std::string_view relation, const Json* list) {
  return ObservationWriter(connection).blocks(storage_id, relation, list);
}

Status write_observation_entries(sqlite::Connection& connection, std::string_view storage_id,
                                 const Json* list) {
  return ObservationWriter(connection).entries(storage_id, list);
}

Status write_observation_sources(sqlite::Connection& connection, std::string_view storage_id,
                                 const Json* list) {
  return ObservationWriter(connection).sources(storage_id, list);
}

Status write_observation_flight(sqlite::Connection& connection, std::string_view storage_id, const Json* flight) {
  return ObservationWriter(connection).flight(storage_id, flight);
}

Status write_observation_failures(sqlite::Connection& connection, std::string_view storage_id,
                                  const Json* list) {
  return ObservationWriter(connection).failures(storage_id, list);
}

Status write_observation_inspections(sqlite::Connection& connection, std::string_view storage_id,
                                     const Json& observation) {
  return ObservationWriter(connection).inspections(storage_id, observation);
}

}  // namespace quorvex::brain
