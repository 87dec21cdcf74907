#include "agent/core/write_confirmation.h"

namespace quorvex::tools {

void write_write_confirmation(const WriteConfirmation& confirmation, Json& object) {
  Json facts = Json::array();
  for (const WriteFact& fact : confirmation.facts) facts.push_back({{"path", fact.path}, {"totalLines", fact.total_lines}});
  object["confirmationWriteFacts"] = std::move(facts);
  if (!confirmation.file_blocks.empty()) object["resultFileBlocks"] = confirmation.file_blocks;
}

}  // namespace quorvex::tools
