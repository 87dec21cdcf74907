#include "terminal/host_toolchain_report.h"

#include "support/text.h"

namespace quorvex::terminal {

std::optional<std::string> toolchain_language_for_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || !is_valid_utf8(extension)) return std::nullopt;
  const std::string lower = ascii_lower(extension);
  if (lower == "py") return "python";
  if (lower == "js" || lower == "ts" || lower == "mjs" || lower == "cjs" || lower == "tsx") return "node";
  if (lower == "rs") return "rust";
  return std::nullopt;
}

std::vector<ToolchainRecord> read_architecture_toolchains(const Json& result) {
  std::vector<ToolchainRecord> records;
  if (!result.is_object()) return records;
  auto found = result.find("architectureToolchains");
  if (found == result.end() || !found->is_array()) return records;
  for (const Json& item : *found) {
    if (std::optional<ToolchainRecord> record = toolchain_record_from_json(item)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

std::string render_host_toolchain_block(const std::vector<ToolchainRecord>& records) {
  if (records.empty()) return {};
  std::vector<std::string> lines;
  lines.emplace_back("\u2501\u2501\u2501 HOST TOOLCHAIN \u2501\u2501\u2501");
  for (const ToolchainRecord& record : records) {
    std::string heading = record.language;
    if (!record.declared.empty()) {
      heading += ": declared " + record.declared;
      if (!record.declared_source.empty()) heading += " (" + record.declared_source + ")";
    }
    lines.push_back(std::move(heading));
    for (const ToolchainBinary& binary : record.binaries) {
      std::string line = binary.name + " \u2192 " + binary.version;
      if (!binary.path.empty()) line += "  " + binary.path;
      std::vector<std::string> tags;
      if (binary.is_default) tags.emplace_back("default");
      if (binary.nearest) tags.emplace_back("nearest");
      if (!record.declared.empty() && !binary.in_declared_range) tags.emplace_back("outside declared");
      if (!tags.empty()) {
        line += "  ";
        for (std::size_t i = 0; i < tags.size(); ++i) line += (i ? ", " : "") + tags[i];
      }
      lines.push_back(std::move(line));
    }
    if (!record.verify.empty()) lines.push_back("verify: " + record.verify);
  }
  return join_lines(lines);
}

}  // namespace quorvex::terminal
