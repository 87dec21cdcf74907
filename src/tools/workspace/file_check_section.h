#pragma once
// The file checks a mutation result carries ("architectureFileChecks") read
// back from its JSON, and the section of them the model reads.

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// One check of one changed file.
struct FileCheckEntry {
  std::string path;
  std::string kind;    // "node_check", "python_compile", "json_parse", ...
  std::string label;   // shown name of the check; the kind stands in when empty
  std::string detail;  // what the checker said when it failed
  bool passed = false;
};

// The entry of a stored check: texts trimmed (empty when missing or not texts), passed only for a
// trimmed "status" of exactly "passed"; none when the trimmed "path" is empty.
std::optional<FileCheckEntry> parse_file_check_entry(const Json& value);

// "━━━ ARCHITECTURE CHECK ━━━", then "<path> — <label or kind>: passed|failed" per entry, each
// failed entry followed by its detail when it has one; the empty text for no entries.
std::string render_file_check_section(const std::vector<FileCheckEntry>& entries);

}  // namespace quorvex::tools
