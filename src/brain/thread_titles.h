#pragma once
// Thread titles: a new thread starts with a placeholder title ("New Chat",
// "New Thread", "Side chat" or none) that the automatic paths fill in from the
// first user message or a generated topic title. A title the user has set is
// never overwritten: every store update here is guarded by the placeholder test.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "brain/history_store.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// The words of the text joined by single spaces; more than 44 characters
// (Unicode scalar values) become the first 41 followed by "...".
std::string collapse_whitespace(std::string_view text);

// The plain text of a stored user message: a string as is; an object's string
// `content`, or the texts of its content parts (strings, objects' `text`
// strings) joined by single spaces; "" for anything else.
std::string message_text(const Json& message);
std::string message_text(const std::optional<Json>& message);

// Sets the title only while the stored one is NULL, blank, exactly "New Chat",
// "New Thread" or "Side chat", or exactly the trimmed default when that is not
// empty. False without touching the store for an empty title or a blank id.
Result<bool> retitle_thread_if_placeholder(sqlite::Connection& connection, std::string_view thread_id,
                                           std::string_view title,
                                           std::optional<std::string_view> default_title);

// Stores the whitespace-collapsed raw title while the thread's title is a
// placeholder; the updated thread row object when it changed, nothing when not
// (or when the trimmed id or the title is empty, without opening the store).
Result<std::optional<Json>> save_generated_thread_title(HistoryStore& store,
                                                        std::string_view thread_id,
                                                        std::string_view raw_title);

// As save_generated_thread_title, but the title is only trimmed and the
// caller's default title counts as a placeholder too.
Result<std::optional<Json>> set_thread_title_if_placeholder(HistoryStore& store,
                                                            std::string_view thread_id,
                                                            std::string_view title,
                                                            std::optional<std::string_view> default_title);

// True when the stored title, trimmed, is "", "New Chat", "New Thread",
// "Side chat" or the trimmed non-empty default; false for a blank id or a
// thread that is not stored.
Result<bool> thread_title_is_placeholder(HistoryStore& store, std::string_view thread_id,
                                         std::optional<std::string_view> default_title);

}  // namespace quorvex::brain
