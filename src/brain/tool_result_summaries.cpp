#include "brain/tool_result_summaries.h"

namespace quorvex::brain {

std::optional<Json> summarize_whiteboard_scene(std::size_t, const Json&) { return std::nullopt; }
std::vector<ResearchSource> unlisted_research_sources(const std::vector<ResearchSource>&, std::string_view) {
  return {};
}

}  // namespace quorvex::brain
