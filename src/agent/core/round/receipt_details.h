#pragma once
// What the fire receipt of a tool round records for one result: the tool's name and its emitted arguments
// as wire text.

#include <string>
#include <string_view>

namespace quorvex::tools {

struct ToolReceiptDetails {
  std::string name;       // the canonical wire name when the registry knows the tool
  std::string arguments;  // minted wire arguments; empty when absent
  bool arguments_absent = false;
};

// The name a receipt records: the canonical wire name of the trimmed name, else the trimmed name itself;
// `fallback` when that leaves nothing (an empty or blank name).
std::string receipt_tool_name(std::string_view name, std::string_view fallback);

}  // namespace quorvex::tools
