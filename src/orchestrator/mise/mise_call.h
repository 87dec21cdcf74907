#pragma once
// What every model call of a job's mise-en-place passes shares: the job's provider and how to reach
// it, the job and coding thread its wake records name, the job's stop signal and the wake sink that
// files each record on the job's wake list.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "http/transfer_loop.h"
#include "llm/structured_completion.h"
#include "orchestrator/table/wake_record.h"
#include "runtime/cancellation.h"

namespace quorvex::orchestrator::mise {

// Receives every wake record the passes make; called from the passes' task.
using WakeSink = std::function<void(orchestrator::table::WakeRecord)>;

inline constexpr std::string_view kMiseRequestTitle = "Quorvex";

struct MiseCallContext {
  std::string api_key;
  std::string model;                    // the requested model
  std::optional<std::string> endpoint;  // the job's base URL; none (or blank): the default provider
  std::string referer;                  // the application's site address
  std::optional<std::string> openrouter_url;  // none: the configured OpenRouter address
  http::LoopClient transfers;
  std::string job_id;
  std::optional<std::string> coding_thread_id;
  runtime::CancellationToken cancel;
  WakeSink wake_sink;
  std::chrono::milliseconds attempt_time_limit = llm::kStructuredAttemptTimeLimit;  // each attempt's bound
};

// Hands a copy of the record to the sink, when there is one.
void sink_wake(const MiseCallContext& context, const orchestrator::table::WakeRecord& record);

}  // namespace quorvex::orchestrator::mise
