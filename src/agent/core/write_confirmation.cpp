#include "agent/core/write_confirmation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "agent/core/taken_members.h"

namespace quorvex::tools {
namespace {

// One entry of "confirmationWriteFacts" when it is written back the same, member for member.
std::optional<WriteFact> read_written_fact(const Json& entry) {
  if (!entry.is_object() || entry.size() != 2) return std::nullopt;
  auto path = entry.find("path");
  auto lines = entry.find("totalLines");
  if (path == entry.end() || !path->is_string() || lines == entry.end() || !is_written_int64(*lines)) {
    return std::nullopt;
  }
  return WriteFact{path->get<std::string>(), lines->get<std::int64_t>()};
}

// One entry of another shape: what its readers read of it, and the entry as it came.
WriteFact read_fact_as_written(const Json& entry) {
  WriteFact fact;
  fact.as_written = entry;
  fact.names_path = false;
  if (!entry.is_object()) return fact;
  if (auto path = entry.find("path"); path != entry.end() && path->is_string()) {
    fact.path = path->get<std::string>();
    fact.names_path = true;
  }
  if (auto lines = entry.find("totalLines"); lines != entry.end()) fact.total_lines = truncated_line_count(*lines);
  return fact;
}

WriteFact read_fact(const Json& entry) {
  std::optional<WriteFact> written = read_written_fact(entry);
  return written ? std::move(*written) : read_fact_as_written(entry);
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
  confirmation.file_blocks = std::move(taken->blocks);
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
    object["resultFileBlocks"] = confirmation.file_blocks;
  }
}

}  // namespace quorvex::tools
