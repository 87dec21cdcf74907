#include "tools/wire/architecture_check_text.h"

namespace quorvex::tools::wire {

std::string render_architecture_check_text(const std::vector<brain::FileCheckEntry>& checks) {
  if (checks.empty()) return {};
  std::string text = "\u2501\u2501\u2501 ARCHITECTURE CHECK \u2501\u2501\u2501";
  for (const brain::FileCheckEntry& check : checks) {
    text += "\n" + check.path + " \u2014 " + (check.label.empty() ? check.kind : check.label) + ": " +
            (check.passed ? "passed" : "failed");
    if (!check.passed && !check.detail.empty()) text += "\n" + check.detail;
  }
  return text;
}

}  // namespace quorvex::tools::wire
