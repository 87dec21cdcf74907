#include "browser/live/browser_live_section.h"

#include "support/text.h"

namespace quorvex::browser {

std::string render_browser_live_section(const std::vector<std::string>& steps, std::string_view page_text) {
  constexpr std::string_view kCheck = "✓";
  std::vector<std::string> lines;
  lines.emplace_back("━━━ BROWSER TOOLS: LIVE VIA CDP ━━━");
  if (!steps.empty()) {
    lines.emplace_back("Last steps:");
    for (const std::string& each : steps) {
      std::string step = quorvex::trimmed(each);
      if (step.empty()) continue;
      lines.push_back(step.starts_with(kCheck) ? step : std::string(kCheck) + " " + step);
    }
    lines.emplace_back();
  }
  lines.emplace_back(trim_white_space(page_text));
  lines.emplace_back("━━━ END BROWSER TOOLS ━━━");
  return join_lines(lines);
}

}  // namespace quorvex::browser
