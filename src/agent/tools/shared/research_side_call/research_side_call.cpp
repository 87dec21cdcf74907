#include "agent/tools/shared/research_side_call/research_side_call.h"

#include <iterator>

namespace quorvex::tools {

void merge_research_ledger(tools::SideCallLedger& ledger, tools::ToolRoundOutput& output) {
  std::vector<Json> traces = ledger.take_traces();
  output.side_traces.insert(output.side_traces.end(), std::make_move_iterator(traces.begin()),
                            std::make_move_iterator(traces.end()));
  llm::add_llm_usage(output.side_usage, ledger.usage());
}

}  // namespace quorvex::tools
