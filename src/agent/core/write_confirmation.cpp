#include "agent/core/write_confirmation.h"

#include <limits>
#include <utility>

namespace quorvex::tools {
namespace {

// One entry of "confirmationWriteFacts" when it is written back the same, member for member.
std::optional<WriteFact> read_written_fact(const Json& entry) {
  if (!entry.is_object() || entry.size() != 2) return std::nullopt;
  auto path = entry.find("path");
  auto lines = entry.find("totalLines");
  if (path == entry.end() || !path->is_string() || lines == entry.end() || !lines->is_number_integer()) {
    return std::nullopt;
  }
  if (lines->is_number_unsigned() &&
      lines->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return WriteFact{path->get<std::string>(), lines->get<std::int64_t>()};
}

}  // namespace

std::optional<WriteConfirmation> take_write_confirmation(Json& members) {
  if (!members.is_object()) return std::nullopt;
  auto listed = members.find("confirmationWriteFacts");
  if (listed == members.end() || !listed->is_array()) return std::nullopt;
  auto blocks = members.find("resultFileBlocks");
  if (blocks != members.end() && (!blocks->is_array() || blocks->empty())) return std::nullopt;
  WriteConfirmation confirmation;
  confirmation.facts.reserve(listed->size());
  for (const Json& entry : *listed) {
    std::optional<WriteFact> fact = read_written_fact(entry);
    if (!fact) return std::nullopt;
    confirmation.facts.push_back(std::move(*fact));
  }
  if (blocks != members.end()) {
    confirmation.file_blocks = std::move(blocks->get_ref<Json::array_t&>());
    members.erase(blocks);
  }
  members.erase("confirmationWriteFacts");
  return confirmation;
}

void write_write_confirmation(const WriteConfirmation& confirmation, Json& object) {
  Json facts = Json::array();
  for (const WriteFact& fact : confirmation.facts) facts.push_back({{"path", fact.path}, {"totalLines", fact.total_lines}});
  object["confirmationWriteFacts"] = std::move(facts);
  if (!confirmation.file_blocks.empty()) object["resultFileBlocks"] = confirmation.file_blocks;
}

}  // namespace quorvex::tools
