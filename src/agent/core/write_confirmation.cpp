#include "agent/core/write_confirmation.h"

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

}  // namespace

std::optional<WriteConfirmation> take_write_confirmation(Json& members) {
  auto taken = take_listed_members<WriteFact>(members, "confirmationWriteFacts", "resultFileBlocks",
                                              /*empty_list_taken=*/true, read_written_fact);
  if (!taken) return std::nullopt;
  WriteConfirmation confirmation;
  confirmation.facts = std::move(taken->entries);
  confirmation.file_blocks = std::move(taken->blocks);
  return confirmation;
}

void write_write_confirmation(const WriteConfirmation& confirmation, Json& object) {
  Json facts = Json::array();
  for (const WriteFact& fact : confirmation.facts) facts.push_back({{"path", fact.path}, {"totalLines", fact.total_lines}});
  object["confirmationWriteFacts"] = std::move(facts);
  if (!confirmation.file_blocks.empty()) object["resultFileBlocks"] = confirmation.file_blocks;
}

}  // namespace quorvex::tools
