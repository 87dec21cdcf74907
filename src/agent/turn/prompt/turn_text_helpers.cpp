#include "agent/turn/prompt/turn_text_helpers.h"

#include "records/coding_slot.h"
#include "support/text.h"

namespace quorvex::turn {

std::vector<std::string> format_build_diagnostics(const std::vector<BuildDiagnostic>& diagnostics,
                                                  std::size_t max_count) {
  std::vector<std::string> lines;
  for (const BuildDiagnostic& diagnostic : diagnostics) {
    if (lines.size() >= max_count) break;
    std::string line = "[" + diagnostic.tag + "] " + diagnostic.message;
    if (diagnostic.file) {
      line += " (" + *diagnostic.file;
      if (diagnostic.line) line += ":" + std::to_string(*diagnostic.line);
      line += ")";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> render_slot_lines(const std::vector<SlotLine>& lines) {
  std::vector<std::string> rendered;
  for (const SlotLine& line : lines) {
    rendered.push_back(std::string(records::coding_agent_for_slot(line.slot)) + ": " + line.text);
  }
  return rendered;
}

std::vector<std::string_view> drop_overview_and_index_names(const std::vector<std::string>& names) {
  std::vector<std::string_view> kept;
  for (const std::string& name : names) {
    if (name != "INDEX.md" && name != "OVERVIEW.md") kept.emplace_back(name);
  }
  return kept;
}

bool is_discover_word(std::string_view text) { return text.size() == 8 && ascii_lower(text) == "discover"; }

}  // namespace quorvex::turn
