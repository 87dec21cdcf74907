#include "browser/live/browser_live_section.h"

#include "support/text.h"
#include "support/text_clip.h"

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

std::string render_console_messages(const std::deque<ConsoleEntry>& messages) {
  constexpr std::size_t kMaxMessageChars = 300;
  constexpr std::string_view kCallPrefix = "runtime.consoleAPICalled.";
  if (messages.empty()) return {};
  std::vector<std::string> lines;
  lines.push_back("Console (the page's last " + std::to_string(messages.size()) +
                  (messages.size() == 1 ? " message):" : " messages):"));
  for (const ConsoleEntry& entry : messages) {
    const std::string kind =
        entry.source.starts_with(kCallPrefix) ? entry.source.substr(kCallPrefix.size()) : std::string("uncaught");
    std::string line = "[" + kind + "] " + truncate_chars(entry.text, kMaxMessageChars);
    if (entry.url && !entry.url->empty()) {
      line += " (" + *entry.url;
      if (entry.line_number) line += ":" + std::to_string(*entry.line_number);
      line += ")";
    }
    lines.push_back(std::move(line));
  }
  return join_lines(lines);
}

}  // namespace quorvex::browser
