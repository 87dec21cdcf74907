#include "tools/ask_user_options.h"

namespace quorvex::tools {

std::vector<std::string> option_lines(const std::vector<QuestionOption>& options) {
  std::vector<std::string> lines;
  lines.reserve(options.size());
  for (const QuestionOption& option : options) lines.push_back(option.id + ": " + option.label);
  return lines;
}

}  // namespace quorvex::tools
