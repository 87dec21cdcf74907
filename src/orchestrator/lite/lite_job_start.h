#pragma once
// Starting a Lite job ("Takeover") on a chat: the chat must be idle and free of live jobs and have a
// folder (the request's workspace root binds an unbound chat); the job gets its id, its receipt path
// and the LLM settings of the request, is filed in the table as a running "lite" job bound to the
// chat and the calling window, registered live, and its task is spawned. A start that fails after
// the job was filed takes everything it filed back: only a job whose task runs stays registered.
//
// Answer: {kind "codingRoduzazedLiteStarted", jobId, status "running", source "vantor_roduzazed",
// threadId, jobKind "lite"}.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orchestrator/host/orchestrator_host_services.h"
#include "records/command_request_records.h"
#include "records/description.h"
#include "records/word.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::lite {

inline constexpr const char* kLiteThreadRequired = "threadId is required.";
inline constexpr const char* kLiteChatGenerating = "This chat is still generating. Wait or stop it before Takeover.";
inline constexpr const char* kLiteNeedsFolder = "Takeover requires a folder bound to this chat.";

// "_RoduzazedHandback/<UTC %Y%m%dT%H%M%SZ>_<first eight characters of the job id without its
// hyphens>.md".
std::string lite_receipt_path(std::chrono::system_clock::time_point now, std::string_view job_id);

// The answer of a Lite job's start: {kind "codingRoduzazedLiteStarted", jobId, status "running", source
// "vantor_roduzazed", threadId, jobKind "lite"}, written in that order.
struct LiteStartedAnswer {
  records::Word<"codingRoduzazedLiteStarted"> kind;
  std::string job_id;
  records::Word<"running"> status;
  records::Word<"vantor_roduzazed"> source;
  std::string thread_id;
  records::Word<"lite"> job_kind;
};
const records::RecordDescription<LiteStartedAnswer>& describe(records::Tag<LiteStartedAnswer>);

struct LiteStartCall {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::optional<std::string> window_label;  // the calling window; none for a peer without one
  records::StartRoduzazedLiteRequest request;
  // Answer once the job is under way (its intent call minted the job's stop), or fail with the
  // reason it ended or paused before then; else answer as soon as its task runs.
  bool answer_when_under_way = false;
};

runtime::Task<Result<LiteStartedAnswer>> start_orchestrator_lite(LiteStartCall call);

}  // namespace quorvex::orchestrator::lite
