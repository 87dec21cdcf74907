#pragma once
// One item of a thread's feed as read from a row of the feed's query
// (feed_rows_sql.h): its texts read in place in the row, its nested values
// (arguments, observation, metadata) built, and the two ways it leaves: as a
// Json object, or written straight to a text in the byte order of its keys,
// which is the text the Json object writes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/json_writer.h"
#include "support/result.h"

namespace quorvex::brain {

// The columns of a feed row by position, found by name once per query.
struct FeedColumns {
  int kind = -1, role = -1, turn_id = -1, item_id = -1, thread_id = -1, turn_index = -1, event_index = -1;
  int content = -1, images = -1, name = -1, status = -1, args = -1, result = -1, error = -1, created_at = -1;
  int metadata = -1, turn_completed_at = -1, turn_model = -1, token_usage = -1, tool_count = -1;
  int completed_changes = -1, flight = -1, apply_failures = -1, inspections = -1, read_outcome = -1, browser_step = -1;
  std::vector<int> observation_texts, observation_integers, observation_flags;
  std::array<int, 4> observation_lists{};
};

// The positions of the feed's columns in the query's rows; an error names a missing column.
Result<FeedColumns> feed_columns(const sqlite::Statement& row);

// One feed item as read from its row: the texts in place in the row (valid
// until the statement steps), the nested values built. Members that are
// absent are left out of the item.
struct FeedItemParts {
  std::string_view id, thread_id, turn_id, role, type;
  std::int64_t turn_ordinal = 0;
  std::int64_t event_index = 0;
  std::optional<std::string_view> content, name, status, result, error, created_at;
  std::optional<Json> images, args;  // only when meaningful
  Json observation;                  // left out when empty
  Json metadata;                     // left out when empty
  std::optional<std::string> label, wire_kind;
};

// The parts of the row the statement stands on; the first bad column's error otherwise.
Result<FeedItemParts> read_feed_item(const sqlite::Statement& row, const FeedColumns& columns);

Json feed_item_json(FeedItemParts parts);

// The item's compact text, written to `writer`: the text feed_item_json's object writes.
void write_feed_item(JsonWriter& writer, const FeedItemParts& parts);

}  // namespace quorvex::brain
