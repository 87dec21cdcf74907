#pragma once
// Lists picked out of one JSON array of the app's own records (thread records and their turns, tool
// results, model messages): each element is kept or skipped by a fixed rule, in order, duplicates kept.
// A value that is not an array has no elements. "Trimmed" removes Unicode white space; "blank" is empty
// once trimmed; a member counts only when it is a JSON string.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// Each string element, trimmed; blank ones skipped.
std::vector<std::string> collect_trimmed_json_strings(const Json& array);
// The same, each wrapped again as a JSON string.
std::vector<Json> collect_trimmed_string_values(const Json& array);
// Each element's `content` text as it is (not trimmed; an empty text kept).
std::vector<std::string> collect_message_contents(const Json& messages);
// Each turn's `id` text as it is (not trimmed; an empty text kept).
std::vector<std::string> collect_turn_ids(const Json& turns);
// Each thread's `id` text, trimmed; blank ones skipped.
std::vector<std::string> collect_thread_ids(const Json& threads);
// Each entry's `path` text, trimmed; blank ones skipped.
std::vector<std::string> collect_trimmed_paths(const Json& entries);
// Each result's `text` when it is a non-empty text, untrimmed.
std::vector<std::string> collect_result_texts(const Json& results);
// A copy of the `path` member (of any JSON type) of each result whose `status` is exactly "miss"; such a
// result without `path` is skipped.
std::vector<Json> collect_missing_result_paths(const Json& results);
// The turns of a thread, numbered from 0: a turn is kept when its `completedAt` is a text or its number
// is below `limit` (the callers pass the number of turns less one, so only an unfinished last turn goes).
std::vector<Json> keep_settled_turns(const Json& turns, std::size_t limit);
// The members of one object without those whose value is null; every kept value is cleaned the same way
// all the way down (nulls inside nested objects go too; array elements are never dropped).
std::vector<std::pair<std::string, Json>> strip_null_members(Json object);
// A value with strip_null_members applied to every object in it.
Json without_null_members(Json value);

}  // namespace quorvex::tools
