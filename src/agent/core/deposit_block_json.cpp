#include "agent/core/deposit_block_json.h"

#include <limits>

#include "paths/path_forms.h"
#include "records/record_json.h"
#include "support/json_members.h"
#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::tools {

using records::DepositBlock;
using records::SealedBlock;

namespace {

constexpr double kTwoToThe63 = 9223372036854775808.0;

// The largest magnitude a stored integer may have to read back exactly through the lenient integer reading.
constexpr std::int64_t kExactIntegers = std::int64_t{1} << 53;

bool is_text(const Json* value) { return value != nullptr && value->is_string(); }

// Absent, or an integer the lenient reading gives back exactly.
bool exact_integer_or_absent(const Json* value) {
  if (value == nullptr) return true;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>() <= static_cast<std::uint64_t>(kExactIntegers);
  if (!value->is_number_integer()) return false;
  const std::int64_t number = value->get<std::int64_t>();
  return number <= kExactIntegers && number >= -kExactIntegers;
}

bool exact_integer_or_absent(const std::optional<std::int64_t>& value) {
  return !value || (*value <= kExactIntegers && *value >= -kExactIntegers);
}

// A block's members as the sealed form writes them.
struct StoredBlockMembers {
  const Json* id = nullptr;
  const Json* path = nullptr;
  const Json* content = nullptr;
  const Json* complete_file = nullptr;
  const Json* start = nullptr;
  const Json* end = nullptr;
  const Json* total_lines = nullptr;
  const Json* content_fingerprint = nullptr;
  bool others = false;
};

constexpr JsonMemberName<StoredBlockMembers> kBlockMembers[] = {
    {"id", &StoredBlockMembers::id},
    {"path", &StoredBlockMembers::path},
    {"content", &StoredBlockMembers::content},
    {"completeFile", &StoredBlockMembers::complete_file},
    {"start", &StoredBlockMembers::start},
    {"end", &StoredBlockMembers::end},
    {"totalLines", &StoredBlockMembers::total_lines},
    {"contentFingerprint", &StoredBlockMembers::content_fingerprint},
};

// Whether writing the reading gives exactly the stored block.
bool in_sealed_form(const Json& block, const DepositBlock& read) {
  if (!block.is_object()) return false;
  const StoredBlockMembers stored = json_members(block, kBlockMembers);
  if (stored.others) return false;
  if (!is_text(stored.id) || !is_text(stored.path) || !is_text(stored.content) || stored.complete_file == nullptr ||
      !stored.complete_file->is_boolean()) {
    return false;
  }
  if (read.sealed.path.empty() || stored.path->get_ref<const std::string&>() != read.sealed.path) return false;
  if (stored.id->get_ref<const std::string&>() != read.key) return false;
  if (stored.content->get_ref<const std::string&>().find("\r\n") != std::string::npos) return false;
  if (!exact_integer_or_absent(stored.start) || !exact_integer_or_absent(stored.end) ||
      !exact_integer_or_absent(stored.total_lines)) {
    return false;
  }
  if (const Json* fingerprint = stored.content_fingerprint) {
    if (!is_text(fingerprint)) return false;
    const std::string& text = fingerprint->get_ref<const std::string&>();
    if (text.empty() || text != read.sealed.content_fingerprint) return false;
  }
  return true;
}

bool stored_flag(const Json& block, std::string_view key) {
  const Json* flag = first_present_member(block, {key});
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

// The identity current_versions_block_key gives the sealed form of a block whose path is in its normal form.
std::string sealed_block_key(const SealedBlock& sealed) {
  if (sealed.path.empty() || sealed.complete_file) return sealed.path;
  if (sealed.start && *sealed.start > 0) return sealed.path + "#" + std::to_string(*sealed.start);
  return sealed.path;
}

// Whether read_deposit_block reads the sealed form of the block back as it is, with nothing kept beside it.
bool reads_back_as_it_is(const SealedBlock& sealed) {
  return !sealed.path.empty() && paths::rooted_path_form_or_empty(sealed.path) == sealed.path &&
         sealed.content.find("\r\n") == std::string::npos && exact_integer_or_absent(sealed.start) &&
         exact_integer_or_absent(sealed.end) && exact_integer_or_absent(sealed.total_lines) &&
         sealed.content_fingerprint == trimmed(sealed.content_fingerprint) && sealed.id == sealed_block_key(sealed);
}

}  // namespace

const Json* first_present_member(const Json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) return nullptr;
  for (std::string_view key : keys) {
    const auto found = object.find(key);
    if (found != object.end()) return &*found;
  }
  return nullptr;
}

std::optional<std::int64_t> deposit_integer(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (number >= kTwoToThe63) return std::numeric_limits<std::int64_t>::max();
  if (number < -kTwoToThe63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

std::string deposit_block_path(const Json& block) {
  const Json* path = first_present_member(block, {"path", "sourceFile", "sourceFilePath"});
  if (path == nullptr || !path->is_string()) return {};
  return paths::rooted_path_form_or_empty(path->get_ref<const std::string&>());
}

bool deposit_block_complete(const Json& block) {
  const Json* flag = first_present_member(block, {"completeFile", "complete_file"});
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

std::optional<std::int64_t> deposit_block_start(const Json& block) {
  return deposit_integer(first_present_member(block, {"start"}));
}

std::optional<std::int64_t> deposit_block_end(const Json& block) {
  return deposit_integer(first_present_member(block, {"end"}));
}

const Json* deposit_block_total_lines_value(const Json& block) {
  return first_present_member(block, {"totalLines", "total_lines"});
}

std::optional<std::int64_t> deposit_block_total_lines(const Json& block) {
  return deposit_integer(deposit_block_total_lines_value(block));
}

std::string deposit_block_fingerprint(const Json& block) {
  const Json* fingerprint = first_present_member(block, {"contentFingerprint", "content_fingerprint"});
  if (fingerprint == nullptr || !fingerprint->is_string()) return {};
  return trimmed(fingerprint->get_ref<const std::string&>());
}

const std::string* deposit_block_content(const Json& block) {
  const Json* content = first_present_member(block, {"content"});
  return content != nullptr && content->is_string() ? &content->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> deposit_block_body(const Json& block) {
  const Json* body = first_present_member(block, {"content", "text"});
  if (body == nullptr || !body->is_string()) return std::nullopt;
  return normalize_crlf(body->get_ref<const std::string&>());
}

std::string current_versions_block_key(const Json& block) {
  std::string path = deposit_block_path(block);
  if (path.empty()) return {};
  if (deposit_block_complete(block)) return path;
  const auto start = deposit_integer(first_present_member(block, {"start", "start_line"}));
  if (start && *start > 0) return path + "#" + std::to_string(*start);
  return path;
}

DepositBlock read_deposit_block(const Json& block) {
  DepositBlock read;
  if (const Json* id = first_present_member(block, {"id"}); is_text(id)) read.sealed.id = id->get<std::string>();
  read.sealed.path = deposit_block_path(block);
  read.sealed.content = deposit_block_body(block).value_or("");
  read.sealed.complete_file = deposit_block_complete(block);
  read.sealed.start = deposit_block_start(block);
  read.sealed.end = deposit_block_end(block);
  read.sealed.total_lines = deposit_block_total_lines(block);
  read.sealed.content_fingerprint = deposit_block_fingerprint(block);
  read.key = current_versions_block_key(block);
  read.web_research = stored_flag(block, "webResearch");
  read.terminal_output = stored_flag(block, "terminalOutput");
  if (!in_sealed_form(block, read)) read.written = block.dump();
  return read;
}

std::vector<DepositBlock> read_deposit_blocks(const std::vector<Json>& blocks) {
  std::vector<DepositBlock> read;
  read.reserve(blocks.size());
  for (const Json& block : blocks) read.push_back(read_deposit_block(block));
  return read;
}

Json write_deposit_block(const DepositBlock& block) {
  if (!block.written.empty()) return Json::parse(block.written);
  return records::to_json_value(block.sealed);
}

std::vector<Json> write_deposit_blocks(const std::vector<DepositBlock>& blocks) {
  std::vector<Json> written;
  written.reserve(blocks.size());
  for (const DepositBlock& block : blocks) written.push_back(write_deposit_block(block));
  return written;
}

std::vector<Json> write_sealed_blocks(const std::vector<SealedBlock>& sealed) {
  std::vector<Json> written;
  written.reserve(sealed.size());
  for (const SealedBlock& block : sealed) written.push_back(records::to_json_value(block));
  return written;
}

DepositBlock deposit_block_of(const SealedBlock& sealed) {
  if (!reads_back_as_it_is(sealed)) return read_deposit_block(records::to_json_value(sealed));
  DepositBlock held;
  held.sealed = sealed;
  held.key = sealed_block_key(sealed);
  return held;
}

std::vector<DepositBlock> deposit_blocks_of(const std::vector<SealedBlock>& sealed) {
  std::vector<DepositBlock> held;
  held.reserve(sealed.size());
  for (const SealedBlock& block : sealed) held.push_back(deposit_block_of(block));
  return held;
}

}  // namespace quorvex::tools
