#include "agent/research/side_call/research_side_call.h"

#include <utility>

namespace quorvex::tools {

void merge_research_ledger(tools::SideCallLedger& ledger, tools::ToolRoundOutput& output) {
  for (llm::SideCallTrace& trace : ledger.take_traces()) output.side_traces.push_back(std::move(trace));
  llm::add_llm_usage(output.side_usage, ledger.usage());
}

}  // namespace quorvex::tools
