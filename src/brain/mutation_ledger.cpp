#include "brain/mutation_ledger.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/store_helpers.h"
#include "paths/path_forms.h"
#include "paths/rooted_path.h"
#include "records/codec.h"
#include "support/sha256.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

constexpr std::string_view kMutationInsert =
    "INSERT OR REPLACE INTO workspace_mutations "
    "(id, thread_id, turn_id, raw_event_storage_id, tool_call_id, tool_name, status, created_at, "
    "rolled_back_at, rollback_mutation_id, summary_json) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr std::string_view kSnapshotInsert =
    "INSERT OR IGNORE INTO file_snapshots (id, sha256, content, byte_length, line_count, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr std::string_view kFileInsert =
    "INSERT OR REPLACE INTO workspace_mutation_files "
    "(mutation_id, path, operation, mode, block_id, range_json, before_snapshot_id, after_snapshot_id, "
    "before_sha256, after_sha256, args_json, created_folders_json) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr std::string_view kLatestForPath =
    "SELECT id, thread_id, turn_id, raw_event_storage_id, tool_call_id, tool_name, status, created_at, "
    "summary_json "
    "FROM workspace_mutations wm "
    "JOIN workspace_mutation_files wmf ON wmf.mutation_id = wm.id "
    "WHERE wm.status = 'applied' AND wm.tool_name IS NOT 'workspace_undo' AND wmf.path = ?1 "
    "ORDER BY datetime(wm.created_at) DESC, wm.id DESC "
    "LIMIT 1";
constexpr std::string_view kLatestOverall =
    "SELECT id, thread_id, turn_id, raw_event_storage_id, tool_call_id, tool_name, status, created_at, "
    "summary_json "
    "FROM workspace_mutations "
    "WHERE status = 'applied' AND tool_name IS NOT 'workspace_undo' "
    "ORDER BY datetime(created_at) DESC, id DESC "
    "LIMIT 1";
constexpr std::string_view kAppliedSince =
    "SELECT id, thread_id, turn_id, raw_event_storage_id, tool_call_id, tool_name, status, created_at, "
    "summary_json "
    "FROM workspace_mutations "
    "WHERE status = 'applied' AND (?1 IS NULL OR datetime(created_at) >= datetime(?1)) "
    "ORDER BY datetime(created_at) DESC, id DESC "
    "LIMIT ?2";
constexpr std::string_view kDetailFiles =
    "SELECT wmf.mutation_id, wmf.path, wmf.operation, wmf.mode, wmf.block_id, wmf.before_sha256, "
    "wmf.after_sha256, before_snap.content AS before_content, after_snap.content AS after_content, "
    "wmf.created_folders_json "
    "FROM workspace_mutation_files wmf "
    "LEFT JOIN file_snapshots before_snap ON before_snap.id = wmf.before_snapshot_id "
    "LEFT JOIN file_snapshots after_snap ON after_snap.id = wmf.after_snapshot_id "
    "WHERE wmf.mutation_id = ?1 "
    "ORDER BY wmf.path ASC";
constexpr std::string_view kRollBack =
    "UPDATE workspace_mutations SET status = 'rolled_back', rolled_back_at = ?1, rollback_mutation_id = ?2 "
    "WHERE id = ?3";
constexpr std::string_view kPrune =
    "DELETE FROM file_snapshots "
    "WHERE id NOT IN ( "
    "SELECT before_snapshot_id FROM workspace_mutation_files WHERE before_snapshot_id IS NOT NULL "
    "UNION "
    "SELECT after_snapshot_id FROM workspace_mutation_files WHERE after_snapshot_id IS NOT NULL "
    ")";
// The texts the rows of one mutation point to, read before the mutation is recorded again.
constexpr std::string_view kSnapshotsOfMutation =
    "SELECT before_snapshot_id, after_snapshot_id FROM workspace_mutation_files WHERE mutation_id = ?1";
// One text removed when no file row points to it any more.
constexpr std::string_view kPruneOne =
    "DELETE FROM file_snapshots WHERE id = ?1 AND NOT EXISTS ( "
    "SELECT 1 FROM workspace_mutation_files WHERE before_snapshot_id = ?1 OR after_snapshot_id = ?1)";

// Columns of the detail read, by position.
constexpr int kFilePath = 1;
constexpr int kFileOperation = 2;
constexpr int kFileMode = 3;
constexpr int kFileBlockId = 4;
constexpr int kFileBeforeSha256 = 5;
constexpr int kFileAfterSha256 = 6;
constexpr int kFileBeforeContent = 7;
constexpr int kFileAfterContent = 8;
constexpr int kFileCreatedFolders = 9;

const std::string kMutationFilePathError = "mutation file path is required";
const std::string kDefaultOperation = "modify";

// A trimmed string member, nullopt when absent, not a string or blank.
std::optional<std::string> optional_text(const Json& object, std::string_view key) {
  std::string text = string_member(object, key);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string text_or(const Json& object, std::string_view key, const std::string& fallback) {
  std::string text = string_member(object, key);
  return text.empty() ? fallback : text;
}

// Compact JSON text of a member that is present (JSON null gives "null"); nullopt when absent.
Result<std::optional<std::string>> member_json_text(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return std::optional<std::string>();
  auto text = to_json_text(*it);
  if (!text) return Err(text);
  return std::optional<std::string>(std::move(text.value()));
}

std::string json_text_or_empty_object(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return "{}";
  auto text = to_json_text(*it);
  return text ? std::move(text.value()) : std::string("{}");
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The folders of an entry's "createdFolders" list, rooted, blanks and other values left out.
std::vector<std::string> created_folders_in(const Json& entry) {
  std::vector<std::string> folders;
  auto it = entry.find("createdFolders");
  if (it == entry.end() || !it->is_array()) return folders;
  for (const Json& folder : *it) {
    if (!folder.is_string() || trimmed(folder.get<std::string>()).empty()) continue;
    folders.push_back(paths::rooted_path_form_merging_slash_pairs(trimmed(folder.get<std::string>())));
  }
  return folders;
}

// The folders a file's write made as stored: nullopt when there are none.
Result<std::optional<std::string>> created_folders_text(const std::vector<std::string>& folders) {
  if (folders.empty()) return std::optional<std::string>();
  auto text = to_json_text(Json(folders));
  if (!text) return Err(text);
  return std::optional<std::string>(std::move(text.value()));
}

// Back from the stored text: an empty list for a row kept before folders were recorded, or one
// that cannot be read.
Json created_folders_of(const std::optional<std::string>& stored) {
  Json folders = Json::array();
  if (!stored) return folders;
  auto parsed = parse_json(*stored);
  if (!parsed || !parsed->is_array()) return folders;
  for (const Json& folder : *parsed) {
    if (folder.is_string()) folders.push_back(folder);
  }
  return folders;
}

Status bind_all(sqlite::Statement& statement, std::initializer_list<std::optional<std::string>> values) {
  int index = 1;
  for (const auto& value : values) {
    if (auto bound = statement.bind(index++, value); !bound) return bound;
  }
  return {};
}

Status insert_snapshot(sqlite::Statement& insert, const FileSnapshot& snapshot, const std::string& created_at) {
  insert.reset();
  if (auto s = insert.bind(1, snapshot.id); !s) return s;
  if (auto s = insert.bind(2, snapshot.sha256); !s) return s;
  if (auto s = insert.bind(3, snapshot.content); !s) return s;
  if (auto s = insert.bind(4, static_cast<std::int64_t>(snapshot.byte_length)); !s) return s;
  if (auto s = insert.bind(5, static_cast<std::int64_t>(snapshot.line_count)); !s) return s;
  if (auto s = insert.bind(6, created_at); !s) return s;
  return insert.run();
}

Result<WorkspaceMutationFile> read_mutation_file(const Json& entry) {
  static const Json kEmptyObject = Json::object();
  const Json& fields = entry.is_object() ? entry : kEmptyObject;
  std::string path = string_member(fields, "path");
  if (path.empty()) return Err(kMutationFilePathError);
  auto content_of = [&](std::string_view key) -> std::string {
    auto it = fields.find(key);
    return (it != fields.end() && it->is_string()) ? it->get<std::string>() : std::string();
  };
  auto range_json = member_json_text(fields, "range");
  if (!range_json) return Err(range_json);
  auto args_json = member_json_text(fields, "args");
  if (!args_json) return Err(args_json);
  return WorkspaceMutationFile{paths::RootedPath::from_text(path),
                               text_or(fields, "operation", kDefaultOperation),
                               content_of("beforeContent"),
                               content_of("afterContent"),
                               created_folders_in(fields),
                               optional_text(fields, "mode"),
                               optional_text(fields, "blockId"),
                               std::move(*range_json),
                               std::move(*args_json)};
}

Status insert_file_entry(sqlite::Statement& snapshot_insert, sqlite::Statement& file_insert,
                         const std::string& mutation_id, const std::string& created_at,
                         const WorkspaceMutationFile& file, std::vector<std::string>& written_snapshot_ids) {
  FileSnapshot before = snapshot_file_content(file.before_content);
  FileSnapshot after = snapshot_file_content(file.after_content);
  written_snapshot_ids.push_back(before.id);
  written_snapshot_ids.push_back(after.id);
  if (auto s = insert_snapshot(snapshot_insert, before, created_at); !s) return s;
  if (auto s = insert_snapshot(snapshot_insert, after, created_at); !s) return s;
  auto created_folders = created_folders_text(file.created_folders);
  if (!created_folders) return Err(created_folders);

  file_insert.reset();
  Status bound = bind_all(file_insert, {mutation_id, file.path.text(), file.operation.empty() ? kDefaultOperation : file.operation,
                                        file.mode, file.block_id, file.range_json, before.id, after.id,
                                        before.sha256, after.sha256, file.args_json, *created_folders});
  if (!bound) return bound;
  return file_insert.run();
}

// The texts the mutation's earlier rows point to: recording an id again replaces its rows, and
// only these can lose their last reference by it.
Status collect_snapshots_of_mutation(sqlite::Connection& connection, const std::string& mutation_id,
                                     std::vector<std::string>& out) {
  auto statement = connection.prepare(kSnapshotsOfMutation);
  if (!statement) return Err(statement);
  if (auto s = statement->bind(1, mutation_id); !s) return s;
  while (true) {
    auto has_row = statement->step();
    if (!has_row) return Err(has_row);
    if (!*has_row) return {};
    for (int column : {0, 1}) {
      if (auto id = statement->column_optional_text(column)) out.push_back(std::move(*id));
    }
  }
}

Status prune_snapshots_among(sqlite::Connection& connection, std::vector<std::string> candidates) {
  if (candidates.empty()) return {};
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  auto statement = connection.prepare(kPruneOne);
  if (!statement) return Err(statement);
  for (const std::string& id : candidates) {
    statement->reset();
    if (auto s = statement->bind(1, id); !s) return s;
    if (auto ran = statement->run(); !ran) return ran;
  }
  return {};
}

bool names_a_path_twice(const std::vector<WorkspaceMutationFile>& files) {
  std::vector<std::string_view> seen;
  seen.reserve(files.size());
  for (const WorkspaceMutationFile& file : files) seen.push_back(file.path.text());
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) != seen.end();
}

}  // namespace

FileSnapshot snapshot_file_content(std::string_view text) {
  // The text is kept exactly as given and the address is the hash of exactly those
  // bytes: two texts differing only in line endings are two snapshots, and an undo
  // writes back the file as it was.
  FileSnapshot snapshot;
  snapshot.content = std::string(text);
  snapshot.sha256 = sha256_hex(text);
  snapshot.id = "sha256:" + snapshot.sha256;
  snapshot.byte_length = text.size();
  if (!text.empty()) {
    std::uint64_t line_feeds = 0;
    for (char c : text) line_feeds += (c == '\n') ? 1 : 0;
    snapshot.line_count = line_feeds + 1;
  }
  return snapshot;
}

Result<WorkspaceMutation> read_workspace_mutation(const Json& mutation) {
  static const Json kEmptyObject = Json::object();
  const Json& fields = mutation.is_object() ? mutation : kEmptyObject;
  WorkspaceMutation out;
  out.id = string_member(fields, "id");
  if (out.id.empty()) return Err("mutation.id is required");
  auto files = fields.find("files");
  if (files == fields.end() || !files->is_array() || files->empty()) return Err("mutation.files is required");
  out.thread_id = optional_text(fields, "threadId");
  out.turn_id = optional_text(fields, "turnId");
  out.raw_event_storage_id = optional_text(fields, "rawEventStorageId");
  out.tool_call_id = optional_text(fields, "toolCallId");
  out.tool_name = text_or(fields, "toolName", out.tool_name);
  out.status = text_or(fields, "status", out.status);
  out.created_at = string_member(fields, "createdAt");
  out.rolled_back_at = optional_text(fields, "rolledBackAt");
  out.rollback_mutation_id = optional_text(fields, "rollbackMutationId");
  out.summary_json = json_text_or_empty_object(fields, "summary");
  for (const Json& entry : *files) {
    auto file = read_mutation_file(entry);
    if (!file.ok()) return Err(file.error());
    out.files.push_back(std::move(file).value());
  }
  return out;
}

Status record_workspace_mutation(HistoryStore& store, const Json& mutation) {
  auto read = read_workspace_mutation(mutation);
  if (!read.ok()) return Err(read.error());
  return record_workspace_mutation(store, *read);
}

Status record_workspace_mutation(HistoryStore& store, const WorkspaceMutation& mutation) {
  if (mutation.id.empty()) return Err("mutation.id is required");
  if (mutation.files.empty()) return Err("mutation.files is required");
  const std::string created_at = mutation.created_at.empty() ? brain_time_now() : mutation.created_at;

  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());

  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return transaction.begun();
  Status written = [&]() -> Status {
    // Only a mutation recorded again, or one naming a path twice (the later entry replaces the
    // earlier), can leave a text no row points to; a new mutation only adds references.
    std::vector<std::string> candidates;
    if (auto s = collect_snapshots_of_mutation(*connection, mutation.id, candidates); !s) return s;
    auto mutation_insert = connection->prepare(kMutationInsert);
    if (!mutation_insert) return Err(mutation_insert);
    Status bound = bind_all(*mutation_insert,
                            {mutation.id, mutation.thread_id, mutation.turn_id, mutation.raw_event_storage_id,
                             mutation.tool_call_id, mutation.tool_name, mutation.status, created_at,
                             mutation.rolled_back_at, mutation.rollback_mutation_id, mutation.summary_json});
    if (!bound) return bound;
    if (auto ran = mutation_insert->run(); !ran) return ran;

    auto snapshot_insert = connection->prepare(kSnapshotInsert);
    if (!snapshot_insert) return Err(snapshot_insert);
    auto file_insert = connection->prepare(kFileInsert);
    if (!file_insert) return Err(file_insert);
    std::vector<std::string> written_snapshot_ids;
    for (const WorkspaceMutationFile& file : mutation.files) {
      if (auto s = insert_file_entry(*snapshot_insert, *file_insert, mutation.id, created_at, file,
                                     written_snapshot_ids);
          !s) {
        return s;
      }
    }
    if (names_a_path_twice(mutation.files)) {
      candidates.insert(candidates.end(), written_snapshot_ids.begin(), written_snapshot_ids.end());
    }
    return prune_snapshots_among(*connection, std::move(candidates));
  }();
  return transaction.commit_or_rollback(std::move(written));
}

Result<std::optional<Json>> latest_applied_mutation(HistoryStore& store,
                                                    std::optional<std::string_view> path) {
  auto connection = store.reader();
  if (!connection) return Err(connection.error(), connection.error_kind());

  std::string wanted_path = path ? trimmed(*path) : std::string();
  auto statement = connection->prepare(wanted_path.empty() ? kLatestOverall : kLatestForPath);
  if (!statement) return Err(statement);
  if (!wanted_path.empty()) {
    if (auto s = statement->bind(1, paths::rooted_path_form_merging_slash_pairs(wanted_path)); !s) return Err(s);
  }
  auto has_row = statement->step();
  if (!has_row) return Err(has_row);
  if (!*has_row) return std::optional<Json>();
  Json row = read_workspace_mutation_row(*statement);
  statement = sqlite::Statement();  // done with it before the next read

  auto detail = load_mutation_detail(*connection, row);
  if (!detail) return Err(detail);
  return std::optional<Json>(std::move(detail.value()));
}

Result<Json> applied_mutations_since(HistoryStore& store, std::optional<std::string_view> since,
                                     std::int64_t limit) {
  auto connection = store.reader();
  if (!connection) return Err(connection.error(), connection.error_kind());
  auto statement = connection->prepare(kAppliedSince);
  if (!statement) return Err(statement);
  const std::string from = since ? trimmed(*since) : std::string();
  if (auto s = from.empty() ? statement->bind(1, nullptr) : statement->bind(1, from); !s) return Err(s);
  if (auto s = statement->bind(2, std::max<std::int64_t>(limit, 0)); !s) return Err(s);
  std::vector<Json> rows;
  while (true) {
    auto has_row = statement->step();
    if (!has_row) return Err(has_row);
    if (!*has_row) break;
    rows.push_back(read_workspace_mutation_row(*statement));
  }
  statement = sqlite::Statement();  // done with it before the detail reads
  Json out = Json::array();
  for (const Json& row : rows) {
    auto detail = load_mutation_detail(*connection, row);
    if (!detail) return Err(detail);
    out.push_back(std::move(detail.value()));
  }
  return out;
}

Status mark_mutation_rolled_back(HistoryStore& store, std::string_view mutation_id,
                                 std::optional<std::string> rollback_mutation_id,
                                 std::optional<std::string> rolled_back_at) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  auto statement = connection->prepare(kRollBack);
  if (!statement) return Err(statement);
  Status bound = bind_all(*statement, {rolled_back_at ? *rolled_back_at : brain_time_now(),
                                       std::move(rollback_mutation_id), std::string(mutation_id)});
  if (!bound) return bound;
  if (auto ran = statement->run(); !ran) return ran;
  statement = sqlite::Statement();

  auto pruned = prune_file_snapshots(*connection);
  if (!pruned) return Err(pruned);
  return {};
}

Result<std::int64_t> delete_thread_mutations(sqlite::Connection& connection,
                                             const std::vector<std::string>& thread_ids) {
  if (thread_ids.empty()) return std::int64_t{0};
  std::string sql = "DELETE FROM workspace_mutations WHERE thread_id IN (";
  for (std::size_t i = 0; i < thread_ids.size(); ++i) sql += (i == 0) ? "?" : ", ?";
  sql += ")";
  std::int64_t deleted = 0;
  {
    auto statement = connection.prepare(sql);
    if (!statement) return Err(statement);
    for (std::size_t i = 0; i < thread_ids.size(); ++i) {
      if (auto s = statement->bind(static_cast<int>(i + 1), thread_ids[i]); !s) return Err(s);
    }
    if (auto ran = statement->run(); !ran) return Err(ran);
    deleted = connection.changes();
  }
  auto pruned = prune_file_snapshots(connection);
  if (!pruned) return Err(pruned);
  return deleted;
}

Result<std::int64_t> prune_file_snapshots(sqlite::Connection& connection) {
  auto statement = connection.prepare(kPrune);
  if (!statement) return Err(statement);
  if (auto ran = statement->run(); !ran) return Err(ran);
  return static_cast<std::int64_t>(connection.changes());
}

Json read_workspace_mutation_row(const sqlite::Statement& row) {
  Json object = Json::object();
  object["id"] = row.column_text(0);
  object["threadId"] = text_or_null(row.column_optional_text(1));
  object["turnId"] = text_or_null(row.column_optional_text(2));
  object["rawEventStorageId"] = text_or_null(row.column_optional_text(3));
  object["toolCallId"] = text_or_null(row.column_optional_text(4));
  object["toolName"] = row.column_text(5);
  object["status"] = row.column_text(6);
  object["createdAt"] = row.column_text(7);
  auto summary = parse_json(row.column_text(8));
  object["summary"] = summary ? std::move(summary.value()) : Json(nullptr);
  return object;
}

const records::RecordDescription<MutationFileDetail>& describe(records::Tag<MutationFileDetail>) {
  using R = MutationFileDetail;
  static const auto description = records::RecordDescription<R>("MutationFileDetail")
                                      .required("path", &R::path)
                                      .required("operation", &R::operation)
                                      .optional("mode", &R::mode)
                                      .optional("blockId", &R::block_id)
                                      .optional("beforeSha256", &R::before_sha256)
                                      .optional("afterSha256", &R::after_sha256)
                                      .required("beforeContent", &R::before_content)
                                      .required("afterContent", &R::after_content)
                                      .required("createdFolders", &R::created_folders);
  return description;
}

const records::RecordDescription<MutationDetail>& describe(records::Tag<MutationDetail>) {
  using R = MutationDetail;
  static const auto description = records::RecordDescription<R>("MutationDetail")
                                      .required("id", &R::id)
                                      .optional("threadId", &R::thread_id)
                                      .optional("turnId", &R::turn_id)
                                      .required("toolName", &R::tool_name)
                                      .required("status", &R::status)
                                      .required("createdAt", &R::created_at)
                                      .optional("summary", &R::summary)
                                      .required("files", &R::files);
  return description;
}

Result<Json> load_mutation_detail(sqlite::Connection& connection, const Json& row) {
  auto id = row.is_object() ? row.find("id") : row.end();
  if (!row.is_object() || id == row.end() || !id->is_string()) return Err("mutation id missing");

  auto statement = connection.prepare(kDetailFiles);
  if (!statement) return Err(statement);
  if (auto s = statement->bind(1, id->get<std::string>()); !s) return Err(s);
  Json files = Json::array();
  while (true) {
    auto has_row = statement->step();
    if (!has_row) return Err(has_row);
    if (!*has_row) break;
    Json file = Json::object();
    file["path"] = statement->column_text(kFilePath);
    file["operation"] = statement->column_text(kFileOperation);
    file["mode"] = text_or_null(statement->column_optional_text(kFileMode));
    file["blockId"] = text_or_null(statement->column_optional_text(kFileBlockId));
    file["beforeSha256"] = text_or_null(statement->column_optional_text(kFileBeforeSha256));
    file["afterSha256"] = text_or_null(statement->column_optional_text(kFileAfterSha256));
    file["beforeContent"] = statement->column_text(kFileBeforeContent);
    file["afterContent"] = statement->column_text(kFileAfterContent);
    file["createdFolders"] = created_folders_of(statement->column_optional_text(kFileCreatedFolders));
    files.push_back(std::move(file));
  }

  Json detail = Json::object();
  for (const char* key : {"id", "threadId", "turnId", "toolName", "status", "createdAt", "summary"}) {
    auto it = row.find(key);
    detail[key] = (it == row.end()) ? Json(nullptr) : *it;
  }
  detail["files"] = std::move(files);
  return detail;
}

}  // namespace quorvex::brain
