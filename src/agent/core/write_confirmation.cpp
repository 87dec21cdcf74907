#include "agent/core/write_confirmation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/core/taken_members.h"

namespace quorvex::tools {
namespace {

// One entry of "confirmationWriteFacts": as written when it is {"path" (a text), "totalLines" (an integer in
// the signed 64-bit range)} alone, else what its readers read of it beside the entry as it came.
WriteFact read_fact(const Json& entry) {
  if (!entry.is_object()) return WriteFact{.as_written = entry, .names_path = false};
  auto path = entry.find("path");
  auto lines = entry.find("totalLines");
  const bool names_path = path != entry.end() && path->is_string();
  WriteFact fact{.path = names_path ? path->get<std::string>() : std::string(), .names_path = names_path};
  if (names_path && lines != entry.end() && is_written_int64(*lines) && entry.size() == 2) {
    fact.total_lines = lines->get<std::int64_t>();
    return fact;
  }
  if (lines != entry.end()) fact.total_lines = truncated_line_count(*lines);
  fact.as_written = entry;
  return fact;
}

}  // namespace

std::int64_t truncated_line_count(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  return 0;
}

std::optional<WriteConfirmation> take_write_confirmation(Json& members) {
  auto taken = take_listed_members<WriteFact>(members, "confirmationWriteFacts", "resultFileBlocks", read_fact);
  if (!taken) return std::nullopt;
  WriteConfirmation confirmation;
  confirmation.facts = std::move(taken->entries);
  confirmation.file_blocks = read_deposit_blocks(taken->blocks);
  confirmation.lists_facts = taken->listed;
  confirmation.lists_empty_blocks = taken->blocks_listed && confirmation.file_blocks.empty();
  return confirmation;
}

void write_write_confirmation(const WriteConfirmation& confirmation, Json& object) {
  if (confirmation.lists_facts) {
    Json facts = Json::array();
    for (const WriteFact& fact : confirmation.facts) {
      facts.push_back(fact.as_written ? *fact.as_written : Json{{"path", fact.path}, {"totalLines", fact.total_lines}});
    }
    object["confirmationWriteFacts"] = std::move(facts);
  }
  if (!confirmation.file_blocks.empty() || confirmation.lists_empty_blocks) {
    object["resultFileBlocks"] = write_deposit_blocks(confirmation.file_blocks);
  }
}

}  // namespace quorvex::tools
