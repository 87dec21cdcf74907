#include "workspace/concern_index.h"

#include <map>
#include <optional>

#include "support/text.h"
#include "support/text_split.h"

namespace quorvex::workspace {
namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// A blank before each camel-case word: "getUserName" -> "get User Name",
// "XMLParser" -> "XML Parser". Only ASCII letters take part, so the bytes of
// other characters are copied unchanged.
std::string separate_camel_words(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t j = 0; j < text.size(); ++j) {
    if (j > 0) {
      const char prev = text[j - 1];
      const char here = text[j];
      const bool lower_to_upper = is_lower(prev) && is_upper(here);
      const bool acronym_end =
          is_upper(prev) && is_upper(here) && j + 1 < text.size() && is_lower(text[j + 1]);
      if (lower_to_upper || acronym_end) out += ' ';
    }
    out += text[j];
  }
  return out;
}

bool ends_with_lower(std::string_view text, std::string_view suffix) {
  const std::string lower = ascii_lower(text);
  return lower.size() >= suffix.size() &&
         lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void push_unique_specifier(std::vector<std::string>& list, std::string specifier) {
  if (specifier.size() < 3 || specifier.size() > 240) return;
  for (const std::string& known : list) {
    if (known == specifier) return;
  }
  list.push_back(std::move(specifier));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Quoted literals that start with "./" or "../".
void quoted_relative_literals(std::string_view text, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char quote = text[i];
    if (quote != '"' && quote != '\'' && quote != '`') {
      ++i;
      continue;
    }
    const std::size_t start = i + 1;
    std::size_t j = start;
    bool closed = false;
    while (j < text.size()) {
      const char c = text[j];
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (c == '\n') break;
      if (quote == '`' && c == '$' && j + 1 < text.size() && text[j + 1] == '{') break;
      if (c == quote) {
        closed = true;
        break;
      }
      ++j;
    }
    if (!closed) {
      if (j >= text.size()) return;  // still open at the end: dropped
      i = j + 1;                     // resumes after the line feed, or after the "$"
      continue;
    }
    const std::string_view content = text.substr(start, j - start);
    const std::string_view trimmed_content = trim_white_space(content);
    const bool sized = trimmed_content.size() >= 2 && trimmed_content.size() <= 240;
    const bool relative = (starts_with(trimmed_content, "./") && trimmed_content.size() > 2) ||
                          (starts_with(trimmed_content, "../") && trimmed_content.size() > 3);
    if (sized && relative) push_unique_specifier(out, std::string(content));
    i = j + 1;
  }
}

bool is_name_char(char c) { return is_lower(c) || is_upper(c) || (c >= '0' && c <= '9') || c == '_'; }

// "mod name;" and "pub mod name;" (also "pub (crate) mod name;") declarations.
void rust_modules(std::string_view text, std::vector<std::string>& out) {
  for_each_line(text, [&](std::string_view line) {
    const std::size_t comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = trim_white_space(line);
    if (line.size() < 4) return;
    if (starts_with(line, "pub ")) {
      line = trim_white_space(line.substr(4));
      if (starts_with(line, "(")) {
        const std::size_t close = line.find(')');
        if (close == std::string_view::npos) return;
        line = trim_white_space(line.substr(close + 1));
      }
    }
    if (!starts_with(line, "mod ")) return;
    std::string_view rest = trim_white_space(line.substr(4));
    if (rest.empty() || rest.back() != ';') return;
    while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
    rest = trim_white_space(rest);
    if (rest.empty()) return;
    for (char c : rest) {
      if (!is_name_char(c)) return;
    }
    push_unique_specifier(out, "./" + std::string(rest));
  });
}

// "from .models import x" -> "./models", "from ..core.db import x" -> "../core/db".
void python_from_imports(std::string_view text, std::vector<std::string>& out) {
  for_each_line(text, [&](std::string_view line) {
    const std::size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = trim_white_space(line);
    if (!starts_with(line, "from ")) return;
    line = trim_white_space(line.substr(5));
    if (!starts_with(line, ".")) return;
    const std::size_t import = line.find(" import");
    if (import == std::string_view::npos) return;
    const std::string_view module = trim_white_space(line.substr(0, import));
    std::size_t dots = 0;
    while (dots < module.size() && module[dots] == '.') ++dots;
    if (dots == module.size()) return;
    std::string specifier;
    if (dots == 1) {
      specifier = "./";
    } else {
      for (std::size_t k = 1; k < dots; ++k) specifier += "../";
    }
    for (char c : module.substr(dots)) specifier += c == '.' ? '/' : c;
    push_unique_specifier(out, std::move(specifier));
  });
}

// The stem of a path segment: up to its last ".", unless that is its first character or there is none.
std::string_view segment_stem(std::string_view segment) {
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return segment;
  return segment.substr(0, dot);
}

std::vector<std::string> weighted_tokens(std::string_view path, std::string_view text) {
  std::string converted(path);
  for (char& c : converted) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= converted.size()) {
    std::size_t end = converted.find('/', start);
    if (end == std::string::npos) end = converted.size();
    if (end > start) segments.push_back(std::string_view(converted).substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> stream;
  if (!segments.empty()) {
    const std::vector<std::string> name_tokens = tokenize_concern_text(segment_stem(segments.back()));
    for (int round = 0; round < 3; ++round)
      stream.insert(stream.end(), name_tokens.begin(), name_tokens.end());
  }
  for (std::string_view segment : segments) {
    for (const std::string& token : tokenize_concern_text(segment_stem(segment))) {
      stream.push_back(token);
      stream.push_back(token);
    }
  }
  for (std::string& token : tokenize_concern_text(text)) stream.push_back(std::move(token));
  return stream;
}

Status run_with_path(sqlite::Connection& db, std::string_view sql, std::string_view path) {
  auto statement = db.prepare_kept(sql);
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, path); !bound.ok()) return bound;
  return statement->run();
}

// A file's concern row gives it a number (its row id), and its token rows name it
// by that number. The token rows are the one table a lookup reads by token: keyed
// by (token, file number), without row ids, so a token's rows lie together in the
// order of the files' numbers and hold their term frequency. A file's tokens are
// listed once more beside its number, for its removal to find its rows.
Status ensure_concern_table_rows(sqlite::Connection& db) {
  return db.exec(
      "CREATE TABLE IF NOT EXISTS workspace_file_tokens ("
      " token TEXT NOT NULL, file_id INTEGER NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (token, file_id)) WITHOUT ROWID;"
      "CREATE TABLE IF NOT EXISTS workspace_file_token_lists ("
      " file_id INTEGER PRIMARY KEY, tokens TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS workspace_file_concern ("
      " file_id INTEGER PRIMARY KEY, file_path TEXT NOT NULL UNIQUE, token_count INTEGER NOT NULL,"
      " line_count INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS workspace_token_df (token TEXT PRIMARY KEY, df INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS workspace_file_imports ("
      " file_path TEXT NOT NULL, specifier TEXT NOT NULL, PRIMARY KEY (file_path, specifier));");
}

// The tokens of a file's list, written with a blank between two (tokens hold none).
std::string joined_tokens(const std::map<std::string_view, std::int64_t>& frequencies) {
  std::string joined;
  for (const auto& [token, tf] : frequencies) {
    if (!joined.empty()) joined += ' ';
    joined += token;
  }
  return joined;
}

std::vector<std::string> listed_tokens(std::string_view joined) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < joined.size()) {
    std::size_t end = joined.find(' ', start);
    if (end == std::string_view::npos) end = joined.size();
    if (end > start) tokens.emplace_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// The file's number, none when it has no concern row.
Result<std::optional<std::int64_t>> read_file_id(sqlite::Connection& db, std::string_view store_path) {
  auto statement = db.prepare_kept("SELECT file_id FROM workspace_file_concern WHERE file_path = ?1");
  if (!statement.ok()) return Err(statement.error());
  if (auto bound = statement->bind(1, store_path); !bound.ok()) return Err(bound.error());
  auto row = statement->step();
  if (!row.ok()) return Err(row.error());
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{statement->column_int64(0)};
}

// The five tables of the token rows and the concern stamp with its triggers, when missing.
Status make_concern_tables(sqlite::Connection& db) {
  if (auto tables = ensure_concern_table_rows(db); !tables.ok()) return tables;
  // The stamp and its triggers join older stores here too: nothing else of their layout changes.
  auto made = db.exec(
      "CREATE TABLE IF NOT EXISTS workspace_concern_stamp ("
      " id INTEGER PRIMARY KEY CHECK (id = 1), stamp INTEGER NOT NULL);"
      "CREATE TRIGGER IF NOT EXISTS workspace_file_concern_added AFTER INSERT ON workspace_file_concern BEGIN"
      " INSERT OR REPLACE INTO workspace_concern_stamp (id, stamp) VALUES (1, random()); END;"
      "CREATE TRIGGER IF NOT EXISTS workspace_file_concern_changed AFTER UPDATE ON workspace_file_concern BEGIN"
      " INSERT OR REPLACE INTO workspace_concern_stamp (id, stamp) VALUES (1, random()); END;"
      "CREATE TRIGGER IF NOT EXISTS workspace_file_concern_removed AFTER DELETE ON workspace_file_concern BEGIN"
      " INSERT OR REPLACE INTO workspace_concern_stamp (id, stamp) VALUES (1, random()); END;");
  return made;
}

// Whether every table and trigger ensure_concern_tables makes is in the store: one kept lookup, so
// the lookups that call it before each read parse no CREATE statement once the store has them all.
Result<bool> has_concern_layout(sqlite::Connection& db) {
  auto statement = db.prepare_kept(
      "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name IN ('workspace_file_tokens',"
      " 'workspace_file_token_lists', 'workspace_file_concern', 'workspace_token_df', 'workspace_file_imports',"
      " 'workspace_concern_stamp')) OR (type = 'trigger' AND name IN ('workspace_file_concern_added',"
      " 'workspace_file_concern_changed', 'workspace_file_concern_removed'))");
  if (!statement.ok()) return Err(statement.error());
  auto row = statement->step();
  if (!row.ok()) return Err(row.error());
  return *row && statement->column_int64(0) == 9;
}

}  // namespace

Status ensure_concern_tables(sqlite::Connection& db) {
  auto present = has_concern_layout(db);
  if (!present.ok()) return Err(present.error());
  if (!*present) {
    if (auto made = make_concern_tables(db); !made.ok()) return made;
  }
  auto stamp = read_concern_stamp(db);
  if (!stamp.ok()) return Err(stamp.error());
  if (*stamp) return {};  // no write, so that a lookup takes no write lock
  return db.exec("INSERT OR IGNORE INTO workspace_concern_stamp (id, stamp) VALUES (1, random())");
}

Status begin_concern_read(sqlite::Connection& db, std::optional<sqlite::Transaction>& reading) {
  for (int pass = 0;; ++pass) {
    reading.emplace(db, sqlite::TransactionMode::kDeferred);
    if (!reading->begun().ok()) return reading->begun();
    auto present = has_concern_layout(db);
    if (!present.ok()) return Err(present.error());
    if (*present) {
      auto stamp = read_concern_stamp(db);
      if (!stamp.ok()) return Err(stamp.error());
      // A store whose stamp a writer took away meanwhile is read as it is: its rows are not kept.
      if (*stamp || pass > 0) return {};
    } else if (pass > 0) {
      return Err("The workspace index has no concern tables.");
    }
    reading.reset();
    if (auto made = ensure_concern_tables(db); !made.ok()) return made;
  }
}

Result<std::optional<std::int64_t>> read_concern_stamp(sqlite::Connection& db) {
  auto statement = db.prepare_kept("SELECT stamp FROM workspace_concern_stamp WHERE id = 1");
  if (!statement.ok()) return Err(statement.error());
  auto row = statement->step();
  if (!row.ok()) return Err(row.error());
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{statement->column_int64(0)};
}

Status drop_bulk_write_upkeep(sqlite::Connection& db) {
  return db.exec(
      "DROP TRIGGER IF EXISTS workspace_file_concern_added;"
      "DROP TRIGGER IF EXISTS workspace_file_concern_changed;"
      "DROP TRIGGER IF EXISTS workspace_file_concern_removed;"
      "DELETE FROM workspace_concern_stamp;");
}

Result<bool> has_current_token_layout(sqlite::Connection& db) {
  auto statement = db.prepare_kept(
      "SELECT type, name, sql FROM sqlite_master WHERE tbl_name IN ('workspace_file_tokens',"
      " 'workspace_file_token_lists') AND type IN ('table', 'index')");
  if (!statement.ok()) return Err(statement.error());
  bool keyed_by_token = false;
  bool lists = false;
  bool other_index = false;
  while (true) {
    auto row = statement->step();
    if (!row.ok()) return Err(row.error());
    if (!*row) break;
    const std::string type = statement->column_text(0);
    const std::string name = statement->column_text(1);
    const std::string sql = statement->column_text(2);
    if (type == "index") {
      // The key's own index of a row-id table has no text; a created one is of an older layout.
      other_index = other_index || !sql.empty();
    } else if (name == "workspace_file_tokens") {
      keyed_by_token = sql.ends_with("PRIMARY KEY (token, file_id)) WITHOUT ROWID");
    } else {
      lists = true;
    }
  }
  return keyed_by_token && lists && !other_index;
}

std::vector<std::string> tokenize_concern_text(std::string_view text) {
  return index_tokens(separate_camel_words(text));
}

std::vector<std::string> extract_import_specifiers(std::string_view store_path, std::string_view text) {
  std::vector<std::string> specifiers;
  quoted_relative_literals(text, specifiers);
  if (ends_with_lower(store_path, ".rs")) rust_modules(text, specifiers);
  if (ends_with_lower(store_path, ".py")) python_from_imports(text, specifiers);
  return specifiers;
}

Status index_file_concerns(sqlite::Connection& db, std::string_view store_path, std::int64_t line_count,
                           std::string_view text, std::string_view prompt_path, ConcernTokenBatch* batch) {
  if (auto tables = ensure_concern_table_rows(db); !tables.ok()) return tables;
  if (auto removed = remove_file_concerns(db, store_path); !removed.ok()) return removed;

  auto imports =
      db.prepare_kept("INSERT OR IGNORE INTO workspace_file_imports (file_path, specifier) VALUES (?1, ?2)");
  if (!imports.ok()) return Err(imports.error());
  for (const std::string& specifier : extract_import_specifiers(store_path, text)) {
    imports->reset();
    if (auto bound = imports->bind(1, store_path); !bound.ok()) return bound;
    if (auto bound = imports->bind(2, specifier); !bound.ok()) return bound;
    if (auto ran = imports->run(); !ran.ok()) return ran;
  }

  const std::string_view path_for_tokens = trim_white_space(prompt_path).empty() ? store_path : prompt_path;
  const std::vector<std::string> stream = weighted_tokens(path_for_tokens, text);
  if (stream.empty()) return {};
  std::map<std::string_view, std::int64_t> frequencies;
  for (const std::string& token : stream) ++frequencies[token];

  auto concern = db.prepare_kept(
      "INSERT OR REPLACE INTO workspace_file_concern (file_path, token_count, line_count) VALUES (?1, ?2, "
      "?3)");
  if (!concern.ok()) return Err(concern.error());
  if (auto bound = concern->bind(1, store_path); !bound.ok()) return bound;
  if (auto bound = concern->bind(2, static_cast<std::int64_t>(stream.size())); !bound.ok()) return bound;
  if (auto bound = concern->bind(3, line_count < 0 ? std::int64_t{0} : line_count); !bound.ok()) return bound;
  if (auto ran = concern->run(); !ran.ok()) return ran;
  const std::int64_t file_id = db.last_insert_rowid();

  auto list = db.prepare_kept("INSERT OR REPLACE INTO workspace_file_token_lists (file_id, tokens) VALUES (?1, ?2)");
  if (!list.ok()) return Err(list.error());
  if (auto bound = list->bind(1, file_id); !bound.ok()) return bound;
  if (auto bound = list->bind(2, joined_tokens(frequencies)); !bound.ok()) return bound;
  if (auto ran = list->run(); !ran.ok()) return ran;

  if (batch) {
    batch->add_file(file_id, frequencies);
    return {};
  }
  ConcernTokenBatch own;
  own.add_file(file_id, frequencies);
  return own.write(db);
}

Status remove_file_concerns(sqlite::Connection& db, std::string_view store_path) {
  if (auto tables = ensure_concern_table_rows(db); !tables.ok()) return tables;
  if (auto ran = run_with_path(db, "DELETE FROM workspace_file_imports WHERE file_path = ?1", store_path); !ran.ok())
    return ran;
  auto file_id = read_file_id(db, store_path);
  if (!file_id.ok()) return Err(file_id.error());
  if (!*file_id) return {};
  std::vector<std::string> tokens;
  {
    auto select = db.prepare_kept("SELECT tokens FROM workspace_file_token_lists WHERE file_id = ?1");
    if (!select.ok()) return Err(select.error());
    if (auto bound = select->bind(1, **file_id); !bound.ok()) return bound;
    auto row = select->step();
    if (!row.ok()) return Err(row.error());
    if (*row) tokens = listed_tokens(select->column_text_view(0));
  }
  auto row = db.prepare_kept("DELETE FROM workspace_file_tokens WHERE token = ?1 AND file_id = ?2");
  if (!row.ok()) return Err(row.error());
  auto lower = db.prepare_kept("UPDATE workspace_token_df SET df = df - 1 WHERE token = ?1");
  if (!lower.ok()) return Err(lower.error());
  auto drop = db.prepare_kept("DELETE FROM workspace_token_df WHERE token = ?1 AND df <= 0");
  if (!drop.ok()) return Err(drop.error());
  for (const std::string& token : tokens) {
    row->reset();
    if (auto bound = row->bind(1, token); !bound.ok()) return bound;
    if (auto bound = row->bind(2, **file_id); !bound.ok()) return bound;
    if (auto ran = row->run(); !ran.ok()) return ran;
    lower->reset();
    if (auto bound = lower->bind(1, token); !bound.ok()) return bound;
    if (auto ran = lower->run(); !ran.ok()) return ran;
    drop->reset();
    if (auto bound = drop->bind(1, token); !bound.ok()) return bound;
    if (auto ran = drop->run(); !ran.ok()) return ran;
  }
  for (std::string_view sql : {"DELETE FROM workspace_file_token_lists WHERE file_id = ?1",
                               "DELETE FROM workspace_file_concern WHERE file_id = ?1"}) {
    auto statement = db.prepare_kept(sql);
    if (!statement.ok()) return Err(statement.error());
    if (auto bound = statement->bind(1, **file_id); !bound.ok()) return bound;
    if (auto ran = statement->run(); !ran.ok()) return ran;
  }
  return {};
}

}  // namespace quorvex::workspace
