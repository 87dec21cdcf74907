#include "records/stored/peer_release.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const EnumDescription<PeerCompletionStatus>& describe(Tag<PeerCompletionStatus>) {
  static const EnumDescription<PeerCompletionStatus> description("PeerCompletionStatus",
                                                                 {{PeerCompletionStatus::kDone, "done"},
                                                                  {PeerCompletionStatus::kBlocked, "blocked"},
                                                                  {PeerCompletionStatus::kFailed, "failed"},
                                                                  {PeerCompletionStatus::kCancelled, "cancelled"}});
  return description;
}

const RecordDescription<PeerJobCompletion>& describe(Tag<PeerJobCompletion>) {
  using R = PeerJobCompletion;
  static const auto description = RecordDescription<R>("PeerJobCompletion")
                                      .required("status", &R::status)
                                      .required("summary", &R::summary)
                                      .optional("blocker", &R::blocker)
                                      .optional("threadId", &R::thread_id)
                                      .required("rounds", &R::rounds);
  return description;
}

const RecordDescription<PeerReleaseRequest>& describe(Tag<PeerReleaseRequest>) {
  using R = PeerReleaseRequest;
  static const auto description = RecordDescription<R>("PeerReleaseRequest")
                                      .required("jobId", &R::job_id)
                                      .required("completion", &R::completion);
  return description;
}

Result<PeerCompletionStatus> read_peer_completion_status(const Json& value) {
  return read_from_value<PeerCompletionStatus>(value);
}
Result<PeerJobCompletion> read_peer_job_completion(const Json& value) {
  return read_from_value<PeerJobCompletion>(value);
}
Result<PeerReleaseRequest> read_peer_release_request(const Json& value) {
  return read_from_value<PeerReleaseRequest>(value);
}

Result<std::string> write_peer_job_completion(const PeerJobCompletion& completion) {
  return write_json_text(completion);
}

Json peer_job_completion_json(const PeerJobCompletion& completion) {
  Json value = to_json_value(completion);
  if (!completion.blocker) value.erase("blocker");
  if (!completion.thread_id) value.erase("threadId");
  return value;
}

}  // namespace quorvex::records::stored
