#include "agent/side_call_context/side_call_context.h"

#include <utility>

#include "support/text.h"

namespace quorvex::tools {

void SideCallLedger::record(llm::SideCallTrace trace, const std::optional<llm::LlmUsage>& usage) {
  std::lock_guard<std::mutex> lock(mutex_);
  traces_.push_back(std::move(trace));
  if (usage) llm::add_llm_usage(usage_, *usage);
}

std::vector<llm::SideCallTrace> SideCallLedger::take_traces() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(traces_, {});
}

llm::LlmUsage SideCallLedger::usage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return usage_;
}

bool SideCallContext::live() const { return !trim_white_space(model).empty(); }

void SideCallContext::record(const llm::SideCallTrace& trace, const std::optional<llm::LlmUsage>& usage) const {
  if (ledger) ledger->record(trace, usage);
  if (trace_sink) trace_sink(trace);
}

const records::RecordDescription<SideCallFeedDelta>& describe(records::Tag<SideCallFeedDelta>) {
  static const auto description =
      records::RecordDescription<SideCallFeedDelta>("SideCallFeedDelta").required("kind", &SideCallFeedDelta::kind);
  return description;
}

const records::RecordDescription<SideCallFeedRecord>& describe(records::Tag<SideCallFeedRecord>) {
  using R = SideCallFeedRecord;
  static const auto description = records::RecordDescription<R>("SideCallFeedRecord")
                                      .required("threadId", &R::thread_id)
                                      .required("chatId", &R::chat_id)
                                      .required("turnId", &R::turn_id)
                                      .required("modelCallTraces", &R::model_call_traces)
                                      .required("delta", &R::delta);
  return description;
}

SideCallFeedRecord side_call_feed_record(const std::string& thread_id, const std::string& turn_id,
                                         const llm::SideCallTrace& trace) {
  return SideCallFeedRecord{thread_id, thread_id, turn_id, {trace}, {}};
}

}  // namespace quorvex::tools
