#include "orchestrator/host/host_backend.h"

#include <utility>

#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/job_feed_address.h"
#include "orchestrator/host/job_notices.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

using Services = std::shared_ptr<const OrchestratorHostServices>;

inline constexpr const char* kFeedEvent = "vantor://roduzazed-feed";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kBeginPrepThreadRequired = "begin_prep requires thread_id (lane bind).";

// Each body owns its copy of the services and its arguments, so the pending operation borrows
// nothing from the backend or the caller.
runtime::Task<Result<std::string>> begin_prep_body(Services services, std::string job_id, std::string thread_id,
                                                   std::optional<std::string> salience_query,
                                                   runtime::CancellationToken token, std::shared_ptr<WakeMapKeep> keep) {
  if (token.is_cancelled()) co_return Result<std::string>(Err(kCancelled));
  const std::string thread = trimmed(thread_id);
  if (thread.empty()) co_return Result<std::string>(Err(kBeginPrepThreadRequired));
  const std::string query = salience_query.value_or("");
  Result<std::string> tree = co_await host::await_nonblank_chat_map_text(*services, thread, query, std::move(keep));
  if (!tree.ok()) co_return Result<std::string>(Err(tree.error()));
  tools::emit_host_turn_notify(services->windows, "begin_prep",
                               records::to_json_value(BeginPrepNotice{std::move(job_id), thread, query}));
  co_return std::move(tree);
}

runtime::Task<Status> release_body(Services services, std::string job_id, JobCompletion completion) {
  tools::emit_host_turn_notify(services->windows, "release",
                               records::to_json_value(ReleaseNotice{std::move(job_id), std::move(completion)}));
  co_return Status();
}

}  // namespace

const records::RecordDescription<JobCompletion>& describe(records::Tag<JobCompletion>) {
  using R = JobCompletion;
  static const auto description = records::RecordDescription<R>("JobCompletion")
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .optional("blocker", &R::blocker)
                                      .omit_when_absent()
                                      .optional("threadId", &R::thread_id)
                                      .omit_when_absent()
                                      .required("rounds", &R::rounds);
  return description;
}

runtime::Task<Result<std::string>> HostBackend::begin_prep(std::string job_id, std::string thread_id,
                                                           std::optional<std::string> salience_query,
                                                           runtime::CancellationToken token,
                                                           std::shared_ptr<WakeMapKeep> keep) const {
  return begin_prep_body(services_, std::move(job_id), std::move(thread_id), std::move(salience_query),
                         std::move(token), std::move(keep));
}

runtime::Task<Status> HostBackend::release(std::string job_id, JobCompletion completion) const {
  return release_body(services_, std::move(job_id), std::move(completion));
}

void HostBackend::emit_feed_item(const std::string& job_id, const std::string& thread_id, const Json& item) const {
  Json payload = item;
  if (payload.is_object()) {
    // The label is the window's the routing sends it to.
    payload.update(records::to_json_value(JobFeedAddress{job_id, thread_id, {}}));
  }
  tools::emit_job_window_event(services_->windows, job_id, kFeedEvent, std::move(payload));
}

}  // namespace quorvex::orchestrator::host
