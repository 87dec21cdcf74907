#include "agent/current_versions/current_versions_entry.h"

#include <array>
#include <string_view>

#include "support/text.h"

namespace quorvex::tools::wire {
namespace {

constexpr std::array<std::string_view, 12> kFenceLanguages = {"json", "html", "yaml", "jsx", "tsx", "css",
                                                              "yml",  "js",   "ts",   "py",  "md",  "sh"};

std::string fence_language(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string tail = ascii_lower(dot == std::string_view::npos ? path : path.substr(dot + 1));
  for (std::string_view language : kFenceLanguages) {
    if (tail == language) return tail;
  }
  return {};
}

}  // namespace

std::optional<std::string> render_current_versions_entry(const CurrentVersionsBlock& block) {
  const std::string& path = block.path;
  if (path.empty() || block.web_research || block.terminal_output) return std::nullopt;

  const std::string& unix_body = block.body;
  const bool complete = block.complete;
  const auto& start = block.start;
  const auto& end = block.end;
  const auto& total = block.total_lines;

  std::string range;
  if (start) {
    range = std::to_string(*start);
    if (end) range += "-" + std::to_string(*end);
  }
  const bool blank_body = trim_white_space(unix_body).empty();
  std::string lines_line;
  if (complete && start && end && total && *end < *total) {
    // A whole file whose body was cut at the seat limit: the lines shown, of how many.
    lines_line = "lines: " + range + " of " + std::to_string(*total);
  } else if (complete) {
    lines_line =
        range.empty() ? "lines: (FULL FILE REPRESENTED)" : "lines: " + range + " (FULL FILE REPRESENTED)";
    if (blank_body) lines_line += " \u2014 file is empty";
  } else if (!range.empty()) {
    lines_line = "lines: " + range;
    if (total && *total > 0) lines_line += " of " + std::to_string(*total);
    if (end && total && *end < *total) lines_line += " \u2014 PARTIAL FILE FOR BREVITY. CALL inspect_file.";
  }

  std::string section = "###### FILE\n";
  if (!lines_line.empty()) section += lines_line + "\n";
  section += "sourceFile: " + path + "\n```" + fence_language(path) + "\n";
  section += complete && blank_body ? std::string() : unix_body;
  section += "\n```\n###### END FILE";
  return section;
}

std::optional<std::string> render_current_versions_blocks(const std::vector<CurrentVersionsBlock>& blocks) {
  std::string joined;
  bool any = false;
  for (const CurrentVersionsBlock& block : blocks) {
    const auto section = render_current_versions_entry(block);
    if (!section) continue;
    if (any) joined += "\n\n";
    joined += *section;
    any = true;
  }
  if (!any) return std::nullopt;
  return joined;
}

}  // namespace quorvex::tools::wire
