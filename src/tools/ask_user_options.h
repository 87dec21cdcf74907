#pragma once
// The options of the ask-the-user tool, as the lines the model reads back.

#include <string>
#include <vector>

namespace quorvex::tools {

struct QuestionOption {
  std::string id;
  std::string label;
};

// "<id>: <label>" per option, in order.
std::vector<std::string> option_lines(const std::vector<QuestionOption>& options);

}  // namespace quorvex::tools
