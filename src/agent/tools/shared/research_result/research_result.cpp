#include "agent/tools/shared/research_result/research_result.h"

#include <utility>

namespace quorvex::tools {

ToolResult research_tool_result(const ToolCall& call, const ResearchResult& research) {
  ToolResult result = tool_result_head(call, research.wire_kind);
  result.body.emplace("queries", research.queries);
  if (!research.queries.empty()) result.body.emplace("query", research.queries.front());
  if (!research.content.empty()) result.body.emplace("content", research.content);
  if (research.error) result.body.emplace("error", *research.error);
  return result;
}

Json research_observation_json(ResearchObservation observation) {
  Json json{{"kind", std::move(observation.kind)},
            {"queries", std::move(observation.queries)},
            {"query", std::move(observation.query)},
            {"jobs", std::move(observation.jobs)},
            {"waitBudgetSeconds", 0},
            {"waitHint", ""}};
  if (observation.progress) json.emplace("progress", std::move(*observation.progress));
  return json;
}

}  // namespace quorvex::tools
