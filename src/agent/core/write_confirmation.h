#pragma once
// The proof a round gives a mutation result that its writes landed: for each changed file whose body was
// seated right after the round, its path and line count, and copies of those files' CURRENT VERSIONS
// blocks. The round keeps it on the result (ToolResult::confirmation); where the result leaves the turn
// it is two of its members:
//
//   "confirmationWriteFacts": [{"path", "totalLines"}, ...]
//   "resultFileBlocks": [block, ...]   (only when there is one)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// One changed file as its seated body counts it.
struct WriteFact {
  std::string path;  // normalised
  std::int64_t total_lines = 0;
  bool operator==(const WriteFact&) const = default;
};

// The facts of one result's changed files, in the order of its completed changes, and their blocks in
// the order the seats sealed them.
struct WriteConfirmation {
  std::vector<WriteFact> facts;
  std::vector<Json> file_blocks;
  bool operator==(const WriteConfirmation&) const = default;
};

// Writes the confirmation into a result's object: "confirmationWriteFacts" always, "resultFileBlocks"
// when any.
void write_write_confirmation(const WriteConfirmation& confirmation, Json& object);

// The confirmation a result read in from JSON holds, taken out of its members, when they are what
// write_write_confirmation writes of it: "confirmationWriteFacts" a list of {"path" (a text), "totalLines"
// (an integer in the signed 64-bit range)} and nothing else each, with "resultFileBlocks" absent or a list
// of one or more. Anything else stays among the members and gives none.
std::optional<WriteConfirmation> take_write_confirmation(Json& members);

}  // namespace quorvex::tools
