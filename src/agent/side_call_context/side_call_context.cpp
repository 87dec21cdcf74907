#include "agent/side_call_context/side_call_context.h"

#include <utility>

#include "support/text.h"

namespace quorvex::tools {

void SideCallLedger::record(Json trace, const std::optional<llm::LlmUsage>& usage) {
  std::lock_guard<std::mutex> lock(mutex_);
  traces_.push_back(std::move(trace));
  if (usage) llm::add_llm_usage(usage_, *usage);
}

std::vector<Json> SideCallLedger::take_traces() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(traces_, {});
}

llm::LlmUsage SideCallLedger::usage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return usage_;
}

bool SideCallContext::live() const { return !trim_white_space(model).empty(); }

void SideCallContext::record(const Json& trace, const std::optional<llm::LlmUsage>& usage) const {
  if (ledger) ledger->record(trace, usage);
  if (trace_sink) trace_sink(trace);
}

Json side_call_feed_record(const std::string& thread_id, const std::string& turn_id, const Json& trace) {
  return Json{{"threadId", thread_id},
              {"chatId", thread_id},
              {"turnId", turn_id},
              {"modelCallTraces", Json::array({trace})},
              {"delta", {{"kind", "side_call"}}}};
}

}  // namespace quorvex::tools
