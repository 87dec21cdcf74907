#include "agent/tools/shared/change_summary/text_fragment_lists.h"

#include "agent/tools/shared/lists/turn_list_filters.h"
#include "agent/tools/shared/change_summary/change_summary.h"

namespace quorvex::tools {

std::vector<std::string> collect_trimmed_texts(std::initializer_list<std::string_view> fragments) {
  return trimmed_texts(std::vector<std::string>(fragments.begin(), fragments.end()));
}

std::vector<std::string> collect_present_texts(std::initializer_list<std::string_view> fragments) {
  std::vector<std::string> out;
  for (std::string_view fragment : fragments) {
    if (!fragment.empty()) out.emplace_back(fragment);
  }
  return out;
}

std::vector<std::string> collect_change_summaries(const std::vector<RoundSummaryItem>& items,
                                                  const std::vector<std::string>& current_versions) {
  std::vector<std::string> lines;
  for (const RoundSummaryItem& item : items) {
    std::string line = render_change_summary(item, current_versions);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace quorvex::tools
