#pragma once
// One CURRENT VERSIONS block as the model is shown it: the members of a deposited block that its seated
// FILE section (current_versions_entry.h) is made of, read once from the block (read_current_versions_block,
// deposit_block.h).

#include <cstdint>
#include <optional>
#include <string>

namespace quorvex::tools {

struct CurrentVersionsBlock {
  std::string path;  // in its normal form; empty when the block names no usable path
  bool complete = false;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::optional<std::int64_t> total_lines;
  std::string body;  // "\r\n" as "\n"; empty when the block holds none (or names no usable path)
  bool web_research = false;
  bool terminal_output = false;
  bool operator==(const CurrentVersionsBlock&) const = default;
};

}  // namespace quorvex::tools
