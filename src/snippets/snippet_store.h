#pragma once
// The snippet library in `snippets.sqlite`: its schema and the operations on it.
//
// Every operation takes a connection the caller opened for this one call (see snippets_db.h) and
// answers a value or the error text the window shows. Outside values (ids, search text, snippet
// texts) only ever reach SQLite as bound parameters; a search text is escaped for LIKE, so its
// % and _ match themselves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/stash_snippet_input.h"
#include "snippets/snippet_record.h"
#include "sqlite/sqlite.h"
#include "support/result.h"

namespace quorvex::snippets {

inline constexpr std::size_t kMaxSnippetContentChars = 100000;
inline constexpr std::size_t kMaxSnippetNoteChars = 2000;
inline constexpr std::uint32_t kMaxSnippetSearchLimit = 50;

// Creates the table and its indexes when missing and adds the agent-visibility column to files
// made before it existed.
Status migrate_snippets_schema(sqlite::Connection& db);

// Checks the input and stores a new active snippet made by `creator` ("user" or "agent"). A
// snippet of the agent is always visible to the agent.
Result<SnippetRecord> stash_snippet(sqlite::Connection& db, const records::StashSnippetInput& input,
                                    std::string_view creator);

// Active snippets whose content or note holds the trimmed query (ASCII letter case ignored; an
// empty query matches all), newest first, at most `limit` clamped to 1..50. With `for_agent` only
// the snippets the agent may see.
Result<std::vector<SnippetRecord>> search_snippets(sqlite::Connection& db, std::string_view query,
                                                   std::uint32_t limit, bool for_agent);

// The active snippet with this id (with `for_agent`, only when the agent may see it), or none.
Result<std::optional<SnippetRecord>> read_snippet(sqlite::Connection& db, std::string_view id, bool for_agent);

// Replaces the content and note of an active snippet.
Result<SnippetRecord> update_snippet_text(sqlite::Connection& db, std::string_view id, std::string_view content,
                                          std::string_view note);

// Archives or restores a snippet, active or not.
Result<SnippetRecord> set_snippet_archived(sqlite::Connection& db, std::string_view id, bool archived);

// Shows an active snippet to the agent or hides it.
Result<SnippetRecord> set_snippet_agent_visible(sqlite::Connection& db, std::string_view id, bool visible);

// One row of a read statement (columns id, content, note, creator, conversation_id, message_id,
// source_role, created_at, updated_at, agent_visible).
SnippetRecord read_snippet_row(const sqlite::Statement& row);

// The trimmed text, or none when it is absent or blank.
std::optional<std::string> clean_optional_text(const std::optional<std::string>& text);

// The query as a LIKE pattern with backslash as escape: backslash, % and _ match themselves.
std::string snippet_search_pattern(std::string_view trimmed_query);

// The number of Unicode scalar values of a UTF-8 text.
std::size_t count_chars(std::string_view text);

}  // namespace quorvex::snippets
