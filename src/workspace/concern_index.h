#pragma once
// The concern index inside the workspace index store: for every indexed file its
// tokens with their term frequencies (the file name counts five times, folder
// names twice, the text once), a document frequency per token, the file's token
// and line counts, and the relative import specifiers written in it. Ranked
// lookups read these tables. The write operations run on the caller's connection
// inside the caller's transaction and open none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/result.h"
#include "workspace/concern_token_batch.h"

namespace quorvex::workspace {

// workspace_file_tokens, workspace_file_token_lists, workspace_file_concern,
// workspace_token_df and workspace_file_imports, when missing.
//
// The token rows are keyed by token and then the file's number, and hold the term
// frequency, so a ranked lookup reads one B-tree: a token's rows lie together in
// the order of the files' numbers. A file's tokens are listed once more beside its
// number (workspace_file_token_lists), for its removal to find its token rows.
//
// It also keeps the concern stamp: a random number in workspace_concern_stamp
// that triggers on workspace_file_concern draw anew with every change of its
// rows (and so of the token rows, which change only with them), for readers
// that keep what they decoded from those rows between lookups.
Status ensure_concern_tables(sqlite::Connection& db);

// Begins `reading`, a read transaction, on a store that has its concern tables and stamp: they are
// looked up inside that transaction, so a lookup that reads in it sees the tables in the one state of the
// store it then reads. A store that lacks them is given them first (ensure_concern_tables, a write
// outside any read) and the transaction begun again.
Status begin_concern_read(sqlite::Connection& db, std::optional<sqlite::Transaction>& reading);

// The concern stamp; none in a store that ensure_concern_tables has not seen.
Result<std::optional<std::int64_t>> read_concern_stamp(sqlite::Connection& db);

// Drops the stamp and its triggers, for a writer that adds many files' rows in one
// transaction and then makes them again with ensure_concern_tables: one new stamp
// instead of one for every file.
Status drop_bulk_write_upkeep(sqlite::Connection& db);

// Whether the token rows and the files' token lists have the current layout (a
// store made with an older layout is built anew).
Result<bool> has_current_token_layout(sqlite::Connection& db);

// The tokens of a text in order, repeats included: camel-case words separated
// first ("getUserName" -> get, user, name; "XMLParser" -> xml, parser), then cut
// as index_tokens (support/text_split.h) cuts.
std::vector<std::string> tokenize_concern_text(std::string_view text);

// The relative import specifiers of a file's text ("./utils", "../core/db"):
// quoted relative literals, "mod name;" lines of Rust files and relative
// from-imports of Python files, each kept once, 3 to 240 bytes long.
std::vector<std::string> extract_import_specifiers(std::string_view store_path, std::string_view text);

// Replaces what the concern index holds for the file with the entries of its
// current text. The prompt path feeds the path tokens (a blank one counts as the
// store path); a negative line count is stored as 0. With a batch the file's token
// rows and their document frequencies wait in it until it is written (its concern
// row, token list and imports are written now); without one they are written now.
Status index_file_concerns(sqlite::Connection& db, std::string_view store_path, std::int64_t line_count,
                           std::string_view text, std::string_view prompt_path,
                           ConcernTokenBatch* batch = nullptr);

// Removes the file's tokens (lowering their document frequencies, dropping those
// that reach 0), its concern row and its import specifiers. A file without
// entries is no error.
Status remove_file_concerns(sqlite::Connection& db, std::string_view store_path);

}  // namespace quorvex::workspace
