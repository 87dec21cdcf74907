#include "snippets/snippet_store.h"

#include <string>
#include <utility>

#include "support/text.h"
#include "support/time.h"
#include "support/uuid.h"

namespace quorvex::snippets {
namespace {

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS snippets ("
    " id TEXT PRIMARY KEY,"
    " content TEXT NOT NULL,"
    " note TEXT NOT NULL DEFAULT '',"
    " creator TEXT NOT NULL,"
    " conversation_id TEXT,"
    " message_id TEXT,"
    " source_role TEXT,"
    " archived INTEGER NOT NULL DEFAULT 0,"
    " created_at TEXT NOT NULL,"
    " updated_at TEXT NOT NULL"
    ");"
    " CREATE INDEX IF NOT EXISTS idx_snippets_created"
    " ON snippets(archived, created_at DESC);"
    " CREATE INDEX IF NOT EXISTS idx_snippets_conversation"
    " ON snippets(conversation_id, created_at DESC);";

constexpr std::string_view kAddAgentVisible =
    "ALTER TABLE snippets ADD COLUMN agent_visible INTEGER NOT NULL DEFAULT 1";

#define QUORVEX_SNIPPET_COLUMNS                                         \
  "SELECT id, content, note, creator, conversation_id, message_id,"    \
  " source_role, created_at, updated_at, agent_visible"                \
  " FROM snippets "

constexpr std::string_view kReadUser = QUORVEX_SNIPPET_COLUMNS "WHERE id = ?1 AND archived = 0";
constexpr std::string_view kReadAgent =
    QUORVEX_SNIPPET_COLUMNS "WHERE id = ?1 AND archived = 0 AND agent_visible = 1";
constexpr std::string_view kReadAny = QUORVEX_SNIPPET_COLUMNS "WHERE id = ?1";

#define QUORVEX_SNIPPET_MATCH                                            \
  " AND (?1 = '' OR content LIKE ?2 ESCAPE '\\' COLLATE NOCASE"          \
  " OR note LIKE ?2 ESCAPE '\\' COLLATE NOCASE)"                         \
  " ORDER BY created_at DESC"                                            \
  " LIMIT ?3"

constexpr std::string_view kSearchUser = QUORVEX_SNIPPET_COLUMNS "WHERE archived = 0" QUORVEX_SNIPPET_MATCH;
constexpr std::string_view kSearchAgent =
    QUORVEX_SNIPPET_COLUMNS "WHERE archived = 0 AND agent_visible = 1" QUORVEX_SNIPPET_MATCH;

#undef QUORVEX_SNIPPET_MATCH
#undef QUORVEX_SNIPPET_COLUMNS

constexpr std::string_view kInsert =
    "INSERT INTO snippets ("
    " id, content, note, creator, conversation_id, message_id,"
    " source_role, archived, created_at, updated_at, agent_visible"
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9, ?10)";
constexpr std::string_view kUpdateText =
    "UPDATE snippets SET content = ?2, note = ?3, updated_at = ?4 WHERE id = ?1 AND archived = 0";
constexpr std::string_view kArchive = "UPDATE snippets SET archived = ?2, updated_at = ?3 WHERE id = ?1";
constexpr std::string_view kAgentVisibility =
    "UPDATE snippets SET agent_visible = ?2, updated_at = ?3 WHERE id = ?1 AND archived = 0";

// A failed result's error passed on with `prefix` before its message; the kind (a damaged store
// file, say) stays.
template <class T>
Err prefixed(std::string_view prefix, const Result<T>& failed) {
  return Err(std::string(prefix) + failed.error(), failed.error_kind());
}

// Keeps the first failure of a run of calls.
struct FirstError {
  Status error;
  void take(const Status& status) {
    if (error.ok() && !status.ok()) error = status;
  }
  bool failed() const { return !error.ok(); }
};

// The content and note checks shared by stash and edit; on success the trimmed note.
Result<std::string> check_texts(std::string_view content, std::string_view note) {
  if (trim_white_space(content).empty()) return Err("snippet content is empty");
  if (count_chars(content) > kMaxSnippetContentChars) {
    return Err("snippet content exceeds " + std::to_string(kMaxSnippetContentChars) + " characters");
  }
  std::string trimmed_note = trimmed(note);
  if (count_chars(trimmed_note) > kMaxSnippetNoteChars) {
    return Err("snippet note exceeds " + std::to_string(kMaxSnippetNoteChars) + " characters");
  }
  return trimmed_note;
}

// Runs one UPDATE with the id as ?1 and then `bind_rest`; the number of rows it changed, or the
// store's error.
template <class BindRest>
Result<int> run_update(sqlite::Connection& db, std::string_view sql, std::string_view id, BindRest&& bind_rest) {
  auto statement = db.prepare(sql);
  if (!statement.ok()) return Err(statement);
  FirstError failure;
  failure.take(statement->bind(1, id));
  bind_rest(*statement, failure);
  if (!failure.failed()) failure.take(statement->run());
  if (failure.failed()) return Err(failure.error);
  return db.changes();
}

// Reads one snippet with `sql` (?1 = id); store failures carry `prefix`.
Result<std::optional<SnippetRecord>> read_one(sqlite::Connection& db, std::string_view sql, std::string_view id,
                                              const std::string& prefix) {
  auto statement = db.prepare(sql);
  if (!statement.ok()) return prefixed(prefix, statement);
  if (Status bound = statement->bind(1, id); !bound.ok()) return prefixed(prefix, bound);
  auto row = statement->step();
  if (!row.ok()) return prefixed(prefix, row);
  if (!*row) return std::optional<SnippetRecord>();
  return std::optional<SnippetRecord>(read_snippet_row(*statement));
}

// The snippet after a successful change, read with `sql`.
Result<SnippetRecord> read_back(sqlite::Connection& db, std::string_view sql, std::string_view id) {
  auto found = read_one(db, sql, id, "could not read snippet: ");
  if (!found.ok()) return Err(found);
  if (!found->has_value()) return Err("snippet not found after update: " + std::string(id));
  return std::move(**found);
}

}  // namespace

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;  // every byte but continuations
  }
  return count;
}

std::optional<std::string> clean_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view inner = trim_white_space(*text);
  if (inner.empty()) return std::nullopt;
  return std::string(inner);
}

std::string snippet_search_pattern(std::string_view trimmed_query) {
  std::string pattern = "%";
  for (const char c : trimmed_query) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

SnippetRecord read_snippet_row(const sqlite::Statement& row) {
  SnippetRecord record;
  record.id = row.column_text(0);
  record.content = row.column_text(1);
  record.note = row.column_text(2);
  record.creator = row.column_text(3);
  record.conversation_id = row.column_optional_text(4);
  record.message_id = row.column_optional_text(5);
  record.source_role = row.column_optional_text(6);
  record.created_at = row.column_text(7);
  record.updated_at = row.column_text(8);
  record.agent_visible = row.column_int64(9) != 0;
  return record;
}

Status migrate_snippets_schema(sqlite::Connection& db) {
  Status created = db.exec(kSchema);
  if (!created.ok()) return prefixed("snippet migration failed: ", created);
  // Fails with "duplicate column" on every open after the first, which is expected; older files get
  // the column with every existing snippet visible to the agent.
  (void)db.exec(kAddAgentVisible);
  return {};
}

Result<SnippetRecord> stash_snippet(sqlite::Connection& db, const records::StashSnippetInput& input,
                                    std::string_view creator) {
  auto note = check_texts(input.content, input.note);
  if (!note.ok()) return Err(note.error());
  if (creator != kCreatorUser && creator != kCreatorAgent) {
    return Err("invalid snippet creator: " + std::string(creator));
  }
  if (input.source_role && *input.source_role != "user" && *input.source_role != "assistant") {
    return Err("snippet sourceRole must be user or assistant");
  }

  SnippetRecord record;
  record.id = new_uuid_v4();
  record.content = input.content;
  record.note = std::move(note).value();
  record.creator = std::string(creator);
  record.conversation_id = clean_optional_text(input.conversation_id);
  record.message_id = clean_optional_text(input.message_id);
  record.source_role = clean_optional_text(input.source_role);
  record.created_at = now_rfc3339();
  record.updated_at = record.created_at;
  record.agent_visible = creator == kCreatorAgent ? true : input.agent_visible;

  const std::string prefix = "could not stash snippet: ";
  auto statement = db.prepare(kInsert);
  if (!statement.ok()) return prefixed(prefix, statement);
  FirstError failure;
  failure.take(statement->bind(1, record.id));
  failure.take(statement->bind(2, record.content));
  failure.take(statement->bind(3, record.note));
  failure.take(statement->bind(4, record.creator));
  failure.take(statement->bind(5, record.conversation_id));
  failure.take(statement->bind(6, record.message_id));
  failure.take(statement->bind(7, record.source_role));
  failure.take(statement->bind(8, record.created_at));
  failure.take(statement->bind(9, record.updated_at));
  failure.take(statement->bind(10, record.agent_visible ? 1 : 0));
  if (!failure.failed()) failure.take(statement->run());
  if (failure.failed()) return prefixed(prefix, failure.error);
  return record;
}

Result<std::vector<SnippetRecord>> search_snippets(sqlite::Connection& db, std::string_view query,
                                                   std::uint32_t limit, bool for_agent) {
  if (limit < 1) limit = 1;
  if (limit > kMaxSnippetSearchLimit) limit = kMaxSnippetSearchLimit;
  const std::string_view trimmed_query = trim_white_space(query);

  auto statement = db.prepare(for_agent ? kSearchAgent : kSearchUser);
  if (!statement.ok()) return prefixed("could not prepare snippet search: ", statement);
  const std::string pattern = snippet_search_pattern(trimmed_query);
  FirstError failure;
  failure.take(statement->bind(1, trimmed_query));
  failure.take(statement->bind(2, pattern));
  failure.take(statement->bind(3, static_cast<std::int64_t>(limit)));
  if (failure.failed()) return prefixed("could not search snippets: ", failure.error);

  std::vector<SnippetRecord> found;
  for (;;) {
    auto row = statement->step();
    if (!row.ok()) return prefixed("could not read snippets: ", row);
    if (!*row) break;
    found.push_back(read_snippet_row(*statement));
  }
  return found;
}

Result<std::optional<SnippetRecord>> read_snippet(sqlite::Connection& db, std::string_view id, bool for_agent) {
  return read_one(db, for_agent ? kReadAgent : kReadUser, id, "could not read snippet: ");
}

Result<SnippetRecord> update_snippet_text(sqlite::Connection& db, std::string_view id, std::string_view content,
                                          std::string_view note) {
  auto trimmed_note = check_texts(content, note);
  if (!trimmed_note.ok()) return Err(trimmed_note.error());
  const std::string now = now_rfc3339();
  auto changed = run_update(db, kUpdateText, id, [&](sqlite::Statement& statement, FirstError& failure) {
    failure.take(statement.bind(2, content));
    failure.take(statement.bind(3, *trimmed_note));
    failure.take(statement.bind(4, now));
  });
  if (!changed.ok()) return prefixed("could not update snippet text: ", changed);
  if (*changed == 0) return Err("active snippet not found: " + std::string(id));
  return read_back(db, kReadUser, id);
}

Result<SnippetRecord> set_snippet_archived(sqlite::Connection& db, std::string_view id, bool archived) {
  const std::string now = now_rfc3339();
  auto changed = run_update(db, kArchive, id, [&](sqlite::Statement& statement, FirstError& failure) {
    failure.take(statement.bind(2, archived ? 1 : 0));
    failure.take(statement.bind(3, now));
  });
  if (!changed.ok()) return prefixed("could not update snippet: ", changed);
  if (*changed == 0) return Err("snippet not found: " + std::string(id));
  return read_back(db, kReadAny, id);
}

Result<SnippetRecord> set_snippet_agent_visible(sqlite::Connection& db, std::string_view id, bool visible) {
  const std::string now = now_rfc3339();
  auto changed = run_update(db, kAgentVisibility, id, [&](sqlite::Statement& statement, FirstError& failure) {
    failure.take(statement.bind(2, visible ? 1 : 0));
    failure.take(statement.bind(3, now));
  });
  if (!changed.ok()) return prefixed("could not update snippet visibility: ", changed);
  if (*changed == 0) return Err("active snippet not found: " + std::string(id));
  return read_back(db, kReadUser, id);
}

}  // namespace quorvex::snippets
