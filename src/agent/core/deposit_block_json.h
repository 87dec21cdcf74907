#pragma once
// A CURRENT VERSIONS block where it comes in or leaves as JSON: the workspace read's answer, a stored
// deposit, a tool result read in. Inside the turn a block is a record: records::SealedBlock as the seal
// makes it, records::DepositBlock once it is held (a seat's deferred blocks, a confirmation's file blocks,
// a deposit's entries).
//
// Blocks come from many producers, so members are read leniently and the same way everywhere: where a
// member has several keys the first key present is taken (a value of the wrong type then counts as missing;
// later keys are not consulted); paths are normalised with paths::rooted_path_form_or_empty ("/" then the
// path without leading slashes); integers are any JSON number truncated toward zero and saturated to 64 bits.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/current_versions_deposit.h"
#include "support/json.h"

namespace quorvex::tools {

// The value under the first of the keys the object holds; none for a non-object or when none is there.
const Json* first_present_member(const Json& object, std::initializer_list<std::string_view> keys);

// A JSON number truncated toward zero to a signed 64-bit integer (saturating); none for anything else.
std::optional<std::int64_t> deposit_integer(const Json* value);

// The normalised path of "path", else "sourceFile", else "sourceFilePath"; empty when that is no string.
std::string deposit_block_path(const Json& block);
// "completeFile", else "complete_file", when a boolean; false otherwise.
bool deposit_block_complete(const Json& block);
// "totalLines", else "total_lines", as it is (each reader of a line count takes the numbers it trusts).
const Json* deposit_block_total_lines_value(const Json& block);
// "start" (that key alone), "end", and "totalLines" else "total_lines", read as integers.
std::optional<std::int64_t> deposit_block_start(const Json& block);
std::optional<std::int64_t> deposit_block_end(const Json& block);
std::optional<std::int64_t> deposit_block_total_lines(const Json& block);
// "contentFingerprint", else "content_fingerprint", trimmed; empty when none or not a string.
std::string deposit_block_fingerprint(const Json& block);
// "content" (that key alone) as it is; none when it is no string.
const std::string* deposit_block_content(const Json& block);
// "content", else "text", with "\r\n" turned into "\n"; none when that member is no string.
std::optional<std::string> deposit_block_body(const Json& block);

// The block's identity: empty without a path; the path for a complete-file block; else the path and
// "#<start>" when "start" (else "start_line") is above 0; else the path.
std::string current_versions_block_key(const Json& block);

// The block read leniently (above); its JSON text is kept unless it is exactly in the sealed form.
records::DepositBlock read_deposit_block(const Json& block);
std::vector<records::DepositBlock> read_deposit_blocks(const std::vector<Json>& blocks);
// The sealed form, or the kept text.
Json write_deposit_block(const records::DepositBlock& block);
std::vector<Json> write_deposit_blocks(const std::vector<records::DepositBlock>& blocks);

// Blocks the seal made, in their sealed form, where they leave the turn as JSON.
std::vector<Json> write_sealed_blocks(const std::vector<records::SealedBlock>& sealed);

// A block the seal made, held: what read_deposit_block reads of its sealed form.
records::DepositBlock deposit_block_of(const records::SealedBlock& sealed);
std::vector<records::DepositBlock> deposit_blocks_of(const std::vector<records::SealedBlock>& sealed);

}  // namespace quorvex::tools
