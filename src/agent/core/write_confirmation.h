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

#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::tools {

// One changed file as its seated body counts it.
struct WriteFact {
  std::string path;  // normalised
  std::int64_t total_lines = 0;
  // A fact read in of another shape than {"path" (a text), "totalLines" (an integer in the signed 64-bit
  // range)} alone (a count written as a fraction or past that range, a member of its own, an entry that is
  // no object): the fields above are what its readers read of it (the path when a text, else empty; the
  // count truncated toward zero and held to the 64-bit range, 0 when no number), and this the entry as it
  // came, written back in its place. None for every fact a round gives.
  std::optional<Json> as_written;
  bool names_path = true;  // its "path" is a text (false only for a fact read in whose path is none)
  bool operator==(const WriteFact&) const = default;
};

// The facts of one result's changed files, in the order of its completed changes, and their blocks in
// the order the seats sealed them; or, for a result read in from JSON, its "confirmationWriteFacts" and
// "resultFileBlocks" lists as they came (each block read as read_deposit_block reads it), either of them alone
// and either empty.
struct WriteConfirmation {
  std::vector<WriteFact> facts;
  std::vector<records::DepositBlock> file_blocks;
  bool lists_facts = true;          // "confirmationWriteFacts" is written; false for blocks read in alone
  bool lists_empty_blocks = false;  // "resultFileBlocks" is written when empty, as it was read in
  bool operator==(const WriteConfirmation&) const = default;
};

// A JSON number read as a line count: fractions truncated toward zero, held to the signed 64-bit range; 0
// for anything else.
std::int64_t truncated_line_count(const Json& value);

// Writes the confirmation into a result's object: "confirmationWriteFacts" unless read in with blocks alone,
// "resultFileBlocks" when any (or when read in empty).
void write_write_confirmation(const WriteConfirmation& confirmation, Json& object);

// The confirmation a result read in from JSON holds, taken out of its members: "confirmationWriteFacts" and
// "resultFileBlocks", each when a list (empty or not), each entry of the first a fact (as it came when
// write_write_confirmation would not write it back the same); none when neither is a list. A member that is
// no list says nothing to any reader and stays among the members, as it came.
std::optional<WriteConfirmation> take_write_confirmation(Json& members);

}  // namespace quorvex::tools
