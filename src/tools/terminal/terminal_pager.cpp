#include "tools/terminal/terminal_pager.h"

#include <array>

#include "support/text.h"

namespace quorvex::tools {

std::string git_command_with_no_pager(std::string_view command) {
  constexpr std::array<std::string_view, 8> kPaging = {"log",   "tag",    "show",   "diff",
                                                       "blame", "branch", "reflog", "shortlog"};
  const std::string_view text = trim_white_space(command);
  if (text.substr(0, 4) != "git " || text.find("--no-pager") != std::string_view::npos ||
      text.find(" -P") != std::string_view::npos) {
    return std::string(command);
  }
  const std::string_view rest = text.substr(4);
  const std::string_view words = trim_white_space(rest);
  std::size_t end = 0;
  while (end < words.size() && words[end] != ' ' && words[end] != '\t' && words[end] != '\n') ++end;
  const std::string_view first = words.substr(0, end);
  for (std::string_view paging : kPaging) {
    if (first == paging) return "git --no-pager " + std::string(rest);
  }
  return std::string(command);
}

}  // namespace quorvex::tools
