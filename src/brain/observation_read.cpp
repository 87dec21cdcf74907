#include "brain/observation_read.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/feed_values.h"
#include "brain/observation_browser_rows.h"
#include "brain/observation_edit_rows.h"
#include "brain/observation_read_tool_rows.h"
#include "brain/store_helpers.h"

namespace quorvex::brain {
namespace {

constexpr ObservationColumn kTextColumns[] = {
    {"kind", "observation_kind", "kind"},
    {"source", "observation_source", "source"},
    {"summary", "observation_summary", "summary"},
    {"code", "observation_code", "code"},
    {"path", "observation_path", "path"},
    {"scope", "observation_scope", "scope"},
    {"query", "observation_query", "query"},
    {"purpose", "observation_purpose", "purpose"},
    {"mode", "observation_mode", "mode"},
    {"command", "observation_command", "command"},
    {"terminal_status", "terminal_status", "terminalStatus"},
    {"terminal_session_id", "terminal_session_id", "terminalSessionId"},
    {"terminal_reason", "terminal_reason", "terminalReason"},
    {"terminal_intent", "terminal_intent", "terminalIntent"},
    {"input_prompt", "input_prompt", "inputPrompt"},
    {"failure_path", "failure_path", "failurePath"},
    {"failure_detail", "failure_detail", "failureDetail"},
    {"resolution", "resolution", "resolution"},
    {"planned_item_id", "planned_item_id", "plannedItemId"},
    {"planned_item_id", "planned_item_id", "planned_item_id"},
};

constexpr ObservationColumn kIntegerColumns[] = {
    {"searched_files", "searched_files", "searchedFiles"},
    {"match_count", "match_count", "matchCount"},
    {"file_count", "file_count", "fileCount"},
    {"block_count", "block_count", "blockCount"},
    {"exit_code", "exit_code", "exitCode"},
};

constexpr ObservationColumn kFlagColumns[] = {
    {"applied", "applied", "applied"},
    {"unavailable", "unavailable", "unavailable"},
    {"synthetic_proof", "synthetic_proof", "syntheticProof"},
    {"rejected", "rejected", "rejected"},
    {"user_rejected", "user_rejected", "userRejected"},
    {"internal_only", "internal_only", "internalOnly"},
    {"model_visible", "model_visible", "modelVisible"},
    {"covered_by_workspace_tree", "covered_by_workspace_tree", "coveredByWorkspaceTree"},
    {"absorbed_into_workspace_tree", "absorbed_into_workspace_tree", "absorbedIntoWorkspaceTree"},
    {"post_edit_state", "post_edit_state", "postEditState"},
    {"chat_research_needs_more_research", "chat_research_needs_more_research",
     "chatResearchNeedsMoreResearch"},
    {"terminal_repair_attempt", "terminal_repair_attempt", "terminalRepairAttempt"},
};

constexpr std::string_view kPathsQuery =
    "SELECT path FROM raw_event_observation_paths WHERE storage_id = ? AND relation = ? ORDER BY ordinal ASC";
constexpr std::string_view kFilesQuery =
    "SELECT path, block_id, operation, mode, status, start_line, end_line, content_hash, content_chars, "
    "replacement_chars, old_content_chars, old_content, new_content FROM raw_event_observation_files "
    "WHERE storage_id = ? AND relation = ? ORDER BY ordinal ASC";
constexpr std::string_view kBlocksQuery =
    "SELECT block_id, path, lane, kind, name, block_role, start_line, end_line, total_lines, complete_file "
    "FROM raw_event_observation_blocks WHERE storage_id = ? AND relation = ? ORDER BY ordinal ASC";
constexpr std::string_view kEntriesQuery =
    "SELECT path, kind, line_count FROM raw_event_observation_entries WHERE storage_id = ? AND relation = ? "
    "ORDER BY ordinal ASC";
constexpr std::string_view kSourcesQuery =
    "SELECT title, url FROM raw_event_observation_sources WHERE storage_id = ? ORDER BY ordinal ASC";

// Column kinds of the list elements.
enum class Kind { kText, kInteger, kFlag };
struct ElementColumn {
  const char* key;
  Kind kind;
};

constexpr ElementColumn kFileColumns[] = {
    {"path", Kind::kText},
    {"editable_block_id", Kind::kText},
    {"operation", Kind::kText},
    {"mode", Kind::kText},
    {"status", Kind::kText},
    {"start", Kind::kInteger},
    {"end", Kind::kInteger},
    {"contentHash", Kind::kText},
    {"contentChars", Kind::kInteger},
    {"replacementChars", Kind::kInteger},
    {"oldContentChars", Kind::kInteger},
};
constexpr ElementColumn kFileContentColumns[] = {{"old_content", Kind::kText}, {"new_content", Kind::kText}};
// `block_id` (column 0) is read apart: it is required and shows under two keys.
constexpr ElementColumn kBlockColumns[] = {
    {"path", Kind::kText},   {"lane", Kind::kText},          {"kind", Kind::kText},
    {"name", Kind::kText},   {"block_role", Kind::kText},    {"start", Kind::kInteger},
    {"end", Kind::kInteger}, {"totalLines", Kind::kInteger}, {"completeFile", Kind::kFlag},
};
constexpr ElementColumn kEntryColumns[] = {
    {"path", Kind::kText}, {"kind", Kind::kText}, {"lineCount", Kind::kInteger}};
constexpr ElementColumn kSourceColumns[] = {{"title", Kind::kText}, {"url", Kind::kText}};

constexpr std::string_view kCompletedChanges = "completed_changes";

// Resets a cached statement when its use ends, so it holds no read open.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite::Statement& statement) : statement_(statement) {}
  ~ResetOnExit() { statement_.reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite::Statement& statement_;
};

Status insert_column(Json& element, const sqlite::Statement& row, int column, const ElementColumn& entry) {
  if (entry.kind == Kind::kText) {
    auto value = read_optional_text(row, column);
    if (!value.ok()) return Err(value);
    insert_optional_text(element, entry.key, *value);
    return {};
  }
  auto value = read_optional_integer(row, column);
  if (!value.ok()) return Err(value);
  if (entry.kind == Kind::kInteger) {
    insert_optional_integer(element, entry.key, *value);
  } else {
    insert_optional_flag(element, entry.key, *value);
  }
  return {};
}

template <std::size_t N>
Status insert_columns(Json& element, const sqlite::Statement& row, int first_column,
                      const ElementColumn (&columns)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (auto st = insert_column(element, row, first_column + static_cast<int>(i), columns[i]); !st.ok())
      return st;
  }
  return {};
}

Status bind_keys(sqlite::Statement& statement, std::string_view storage_id,
                 std::optional<std::string_view> relation) {
  statement.reset();
  if (auto st = statement.bind(1, storage_id); !st.ok()) return st;
  if (relation) return statement.bind(2, *relation);
  return {};
}

// Steps the bound statement and builds one element per row.
template <class BuildElement>
Result<Json> collect_rows(sqlite::Statement& statement, BuildElement build) {
  ResetOnExit reset(statement);
  Json list = Json::array();
  while (true) {
    auto has_row = statement.step();
    if (!has_row.ok()) return Err(has_row);
    if (!*has_row) return list;
    auto element = build(statement);
    if (!element.ok()) return Err(element);
    list.push_back(std::move(element).value());
  }
}

Result<Json> run_paths(sqlite::Statement& statement, std::string_view storage_id, std::string_view relation) {
  if (auto st = bind_keys(statement, storage_id, relation); !st.ok()) return Err(st);
  return collect_rows(statement, [](const sqlite::Statement& row) -> Result<Json> {
    auto path = read_text(row, 0);
    if (!path.ok()) return Err(path);
    return Json(std::move(path).value());
  });
}

Result<Json> run_files(sqlite::Statement& statement, std::string_view storage_id, std::string_view relation) {
  if (auto st = bind_keys(statement, storage_id, relation); !st.ok()) return Err(st);
  const bool completed = relation == kCompletedChanges;
  return collect_rows(statement, [completed](const sqlite::Statement& row) -> Result<Json> {
    Json element = Json::object();
    if (auto st = insert_columns(element, row, 0, kFileColumns); !st.ok()) return Err(st);
    if (!completed) return element;
    if (auto st =
            insert_columns(element, row, static_cast<int>(std::size(kFileColumns)), kFileContentColumns);
        !st.ok()) {
      return Err(st);
    }
    return normalize_completed_change(std::move(element));
  });
}

Result<Json> run_blocks(sqlite::Statement& statement, std::string_view storage_id, std::string_view relation) {
  if (auto st = bind_keys(statement, storage_id, relation); !st.ok()) return Err(st);
  return collect_rows(statement, [](const sqlite::Statement& row) -> Result<Json> {
    auto block_id = read_text(row, 0);
    if (!block_id.ok()) return Err(block_id);
    Json element = Json::object();
    element["id"] = *block_id;
    element["editable_block_id"] = *block_id;
    if (auto st = insert_columns(element, row, 1, kBlockColumns); !st.ok()) return Err(st);
    return element;
  });
}

Result<Json> run_entries(sqlite::Statement& statement, std::string_view storage_id) {
  if (auto st = bind_keys(statement, storage_id, "expanded_entries"); !st.ok()) return Err(st);
  return collect_rows(statement, [](const sqlite::Statement& row) -> Result<Json> {
    Json element = Json::object();
    if (auto st = insert_columns(element, row, 0, kEntryColumns); !st.ok()) return Err(st);
    return element;
  });
}

Result<Json> run_sources(sqlite::Statement& statement, std::string_view storage_id) {
  if (auto st = bind_keys(statement, storage_id, std::nullopt); !st.ok()) return Err(st);
  return collect_rows(statement, [](const sqlite::Statement& row) -> Result<Json> {
    Json element = Json::object();
    if (auto st = insert_columns(element, row, 0, kSourceColumns); !st.ok()) return Err(st);
    return element;
  });
}

// The scalar row's SELECT lists each column once; `planned_item_id` serves two keys.
struct ScalarQuery {
  std::string sql;
  std::vector<int> text_index;   // per entry of kTextColumns
  int first_integer_column = 0;  // the integer and then the flag columns follow in table order
};

ScalarQuery build_scalar_query() {
  ScalarQuery query;
  std::vector<std::string_view> columns;
  auto index_of = [&columns](std::string_view column) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] == column) return static_cast<int>(i);
    }
    columns.push_back(column);
    return static_cast<int>(columns.size() - 1);
  };
  for (const auto& entry : kTextColumns) query.text_index.push_back(index_of(entry.column));
  query.first_integer_column = static_cast<int>(columns.size());
  for (const auto& entry : kIntegerColumns) index_of(entry.column);
  for (const auto& entry : kFlagColumns) index_of(entry.column);
  query.sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) query.sql += ", ";
    query.sql += columns[i];
  }
  query.sql += " FROM raw_event_observations WHERE storage_id = ? LIMIT 1";
  return query;
}

const ScalarQuery& scalar_query() {
  static const ScalarQuery query = build_scalar_query();
  return query;
}

Status read_scalar_row(sqlite::Statement& statement, std::string_view storage_id, Json& observation) {
  if (auto st = bind_keys(statement, storage_id, std::nullopt); !st.ok()) return st;
  ResetOnExit reset(statement);
  auto has_row = statement.step();
  if (!has_row.ok()) return Err(has_row);
  if (!*has_row) return {};
  const auto& query = scalar_query();
  for (std::size_t i = 0; i < std::size(kTextColumns); ++i) {
    auto value = read_optional_text(statement, query.text_index[i]);
    if (!value.ok()) return Err(value);
    insert_optional_text(observation, kTextColumns[i].key, *value);
  }
  int column = query.first_integer_column;
  for (const auto& entry : kIntegerColumns) {
    auto value = read_optional_integer(statement, column++);
    if (!value.ok()) return Err(value);
    insert_optional_integer(observation, entry.key, *value);
  }
  for (const auto& entry : kFlagColumns) {
    auto value = read_optional_integer(statement, column++);
    if (!value.ok()) return Err(value);
    insert_optional_flag(observation, entry.key, *value);
  }
  return {};
}

// A statement of the reader's cache, prepared on first use.
Result<sqlite::Statement*> cached(sqlite::Connection& connection, std::optional<sqlite::Statement>& slot,
                                 std::string_view sql) {
  if (!slot) {
    auto prepared = connection.prepare_kept(sql);
    if (!prepared.ok()) return Err(prepared);
    slot.emplace(std::move(prepared).value());
  }
  return &*slot;
}

// Prepares a statement for one read.
template <class Run>
Result<Json> read_once(sqlite::Connection& connection, std::string_view sql, Run run) {
  auto statement = connection.prepare_kept(sql);
  if (!statement.ok()) return Err(statement);
  return run(*statement);
}

// The one JSON text the statement's row holds (NULL: nothing); its parse error is a read error.
Result<std::optional<Json>> read_json_value(sqlite::Statement& statement, std::string_view storage_id) {
  if (auto st = bind_keys(statement, storage_id, std::nullopt); !st.ok()) return Err(st);
  ResetOnExit reset(statement);
  auto has_row = statement.step();
  if (!has_row.ok()) return Err(has_row);
  if (!*has_row) return std::optional<Json>();
  auto text = read_optional_text(statement, 0);
  if (!text.ok()) return Err(text);
  if (!*text) return std::optional<Json>();
  auto parsed = parse_json(**text);
  if (!parsed.ok()) return Err(parsed);
  return std::optional<Json>(std::move(parsed).value());
}

const std::string& flight_query() {
  static const std::string query = "SELECT " + flight_json_sql("?1");
  return query;
}

const std::string& failures_query() {
  static const std::string query = "SELECT " + apply_failures_json_sql("?1");
  return query;
}

const std::string& inspections_query() {
  static const std::string query = "SELECT " + inspections_json_sql("?1");
  return query;
}

const std::string& read_outcome_query() {
  static const std::string query = "SELECT " + read_outcome_json_sql("?1");
  return query;
}

const std::string& browser_step_query() {
  static const std::string query = "SELECT " + browser_step_json_sql("?1");
  return query;
}

}  // namespace

std::span<const ObservationColumn> observation_text_columns() { return kTextColumns; }
std::span<const ObservationColumn> observation_integer_columns() { return kIntegerColumns; }
std::span<const ObservationColumn> observation_flag_columns() { return kFlagColumns; }

Result<Json> read_observation_paths(sqlite::Connection& connection, std::string_view storage_id,
                                    std::string_view relation) {
  return read_once(connection, kPathsQuery,
                   [&](sqlite::Statement& statement) { return run_paths(statement, storage_id, relation); });
}

Result<Json> read_observation_files(sqlite::Connection& connection, std::string_view storage_id,
                                    std::string_view relation) {
  return read_once(connection, kFilesQuery,
                   [&](sqlite::Statement& statement) { return run_files(statement, storage_id, relation); });
}

Result<Json> read_observation_blocks(sqlite::Connection& connection, std::string_view storage_id,
                                     std::string_view relation) {
  return read_once(connection, kBlocksQuery,
                   [&](sqlite::Statement& statement) { return run_blocks(statement, storage_id, relation); });
}

Result<Json> read_observation_entries(sqlite::Connection& connection, std::string_view storage_id) {
  return read_once(connection, kEntriesQuery,
                   [&](sqlite::Statement& statement) { return run_entries(statement, storage_id); });
}

Result<Json> read_observation_sources(sqlite::Connection& connection, std::string_view storage_id) {
  return read_once(connection, kSourcesQuery,
                   [&](sqlite::Statement& statement) { return run_sources(statement, storage_id); });
}

void insert_nonempty_array(Json& object, std::string_view key, Json array) {
  if (array.is_array() && !array.empty()) object[std::string(key)] = std::move(array);
}

struct ObservationReader::Statements {
  std::optional<sqlite::Statement> scalar, paths, files, blocks, entries, sources, flight, failures, inspections,
      read_outcome, browser_step;
};

ObservationReader::ObservationReader(sqlite::Connection& connection)
    : connection_(connection), statements_(std::make_unique<Statements>()) {}
ObservationReader::~ObservationReader() = default;

Result<std::optional<Json>> ObservationReader::read(std::string_view storage_id) {
  auto& s = *statements_;
  Json observation = Json::object();

  auto scalar = cached(connection_, s.scalar, scalar_query().sql);
  if (!scalar.ok()) return Err(scalar);
  if (auto st = read_scalar_row(**scalar, storage_id, observation); !st.ok()) return Err(st);

  // Side-table lists, each added only when it has elements, in this order.
  struct PathList {
    const char* key;
    const char* relation;
  };
  auto paths = cached(connection_, s.paths, kPathsQuery);
  if (!paths.ok()) return Err(paths);
  for (auto [key, relation] :
       {PathList{"paths", "paths"}, PathList{"queries", "queries"},
        PathList{"expandedFolders", "expanded_folders"}, PathList{"resolvedTargets", "resolved_targets"}}) {
    auto list = run_paths(**paths, storage_id, relation);
    if (!list.ok()) return Err(list);
    insert_nonempty_array(observation, key, std::move(list).value());
  }
  auto files = cached(connection_, s.files, kFilesQuery);
  if (!files.ok()) return Err(files);
  for (auto [key, relation] : {PathList{"files", "files"}, PathList{"edits", "edits"},
                               PathList{"completed_changes", "completed_changes"}}) {
    auto list = run_files(**files, storage_id, relation);
    if (!list.ok()) return Err(list);
    insert_nonempty_array(observation, key, std::move(list).value());
  }
  auto blocks = cached(connection_, s.blocks, kBlocksQuery);
  if (!blocks.ok()) return Err(blocks);
  for (auto [key, relation] : {PathList{"blocks", "blocks"}, PathList{"contextBlocks", "context"}}) {
    auto list = run_blocks(**blocks, storage_id, relation);
    if (!list.ok()) return Err(list);
    insert_nonempty_array(observation, key, std::move(list).value());
  }
  auto sources = cached(connection_, s.sources, kSourcesQuery);
  if (!sources.ok()) return Err(sources);
  auto source_list = run_sources(**sources, storage_id);
  if (!source_list.ok()) return Err(source_list);
  insert_nonempty_array(observation, "sources", std::move(source_list).value());
  auto entries = cached(connection_, s.entries, kEntriesQuery);
  if (!entries.ok()) return Err(entries);
  auto entry_list = run_entries(**entries, storage_id);
  if (!entry_list.ok()) return Err(entry_list);
  insert_nonempty_array(observation, "expandedEntries", std::move(entry_list).value());
  auto failures = cached(connection_, s.failures, failures_query());
  if (!failures.ok()) return Err(failures);
  auto failure_list = read_json_value(**failures, storage_id);
  if (!failure_list.ok()) return Err(failure_list);
  if (*failure_list) insert_nonempty_array(observation, "apply_failures", std::move(**failure_list));
  auto flight = cached(connection_, s.flight, flight_query());
  if (!flight.ok()) return Err(flight);
  auto face = read_json_value(**flight, storage_id);
  if (!face.ok()) return Err(face);
  if (*face && (*face)->is_object()) observation["mutationFlight"] = std::move(**face);
  auto inspections = cached(connection_, s.inspections, inspections_query());
  if (!inspections.ok()) return Err(inspections);
  auto inspection_list = read_json_value(**inspections, storage_id);
  if (!inspection_list.ok()) return Err(inspection_list);
  if (*inspection_list) insert_nonempty_array(observation, "inspections", std::move(**inspection_list));
  auto read_outcome = cached(connection_, s.read_outcome, read_outcome_query());
  if (!read_outcome.ok()) return Err(read_outcome);
  auto outcome = read_json_value(**read_outcome, storage_id);
  if (!outcome.ok()) return Err(outcome);
  if (*outcome && (*outcome)->is_object()) {
    for (auto& [key, value] : (*outcome)->items()) observation[key] = value;
  }
  auto browser_step = cached(connection_, s.browser_step, browser_step_query());
  if (!browser_step.ok()) return Err(browser_step);
  auto step = read_json_value(**browser_step, storage_id);
  if (!step.ok()) return Err(step);
  if (*step && (*step)->is_object()) {
    for (auto& [key, value] : (*step)->items()) observation[key] = value;
  }

  if (observation.empty()) return std::optional<Json>();
  return std::optional<Json>(std::move(observation));
}

Result<std::optional<Json>> read_event_observation(sqlite::Connection& connection,
                                                   std::string_view storage_id) {
  ObservationReader reader(connection);
  return reader.read(storage_id);
}

}  // namespace quorvex::brain
