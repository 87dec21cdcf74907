#include "tools/wire/current_versions_entry.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "support/text.h"
#include "tools/tool_wire_text.h"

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

std::optional<std::int64_t> integer_member(const Json& block, std::string_view key) {
  const auto found = block.find(key);
  if (found == block.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

bool flag_member(const Json& block, std::string_view key) {
  const auto found = block.find(key);
  return found != block.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

std::optional<std::string> render_current_versions_entry(const Json& block) {
  if (!block.is_object()) return std::nullopt;
  const Json* path_value = nullptr;
  for (std::string_view key : {"path", "sourceFile", "sourceFilePath"}) {
    const auto found = block.find(key);
    if (found != block.end()) {
      path_value = &*found;
      break;
    }
  }
  if (path_value == nullptr || !path_value->is_string()) return std::nullopt;
  const std::string path = normalize_rel_path(path_value->get<std::string>());
  if (path.empty()) return std::nullopt;
  if (flag_member(block, "webResearch") || flag_member(block, "terminalOutput")) return std::nullopt;

  std::string body;
  for (std::string_view key : {"content", "text"}) {
    const auto found = block.find(key);
    if (found != block.end()) {
      if (found->is_string()) body = found->get<std::string>();
      break;
    }
  }
  std::string unix_body;
  unix_body.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    unix_body += body[i];
  }
  const bool complete = block.contains("completeFile") ? flag_member(block, "completeFile")
                                                       : flag_member(block, "complete_file");
  const auto start = integer_member(block, "start");
  const auto end = integer_member(block, "end");
  const auto total = block.contains("totalLines") ? integer_member(block, "totalLines")
                                                  : integer_member(block, "total_lines");

  std::string range;
  if (start) {
    range = std::to_string(*start);
    if (end) range += "-" + std::to_string(*end);
  }
  const bool blank_body = trim_white_space(unix_body).empty();
  std::string lines_line;
  if (complete) {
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

std::optional<std::string> render_current_versions_blocks(const std::vector<Json>& blocks) {
  std::string joined;
  bool any = false;
  for (const Json& block : blocks) {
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
