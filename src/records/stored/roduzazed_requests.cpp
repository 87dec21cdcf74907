#include "records/stored/roduzazed_requests.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

namespace {
const Key kEndpoint{"endpoint", {"baseUrl", "base_url"}};
}  // namespace

const RecordDescription<AttachedLaneFolder>& describe(Tag<AttachedLaneFolder>) {
  using R = AttachedLaneFolder;
  static const auto description = RecordDescription<R>("AttachedLaneFolder")
                                      .required("folder", &R::folder)
                                      .defaulted("isWritable", &R::is_writable, false);
  return description;
}

const RecordDescription<StartRoduzazedRequest>& describe(Tag<StartRoduzazedRequest>) {
  using R = StartRoduzazedRequest;
  static const auto description = RecordDescription<R>("StartRoduzazedRequest")
                                      .required("projectFolder", &R::project_folder)
                                      .required("outcomeIntent", &R::outcome_intent)
                                      .defaulted("notesForCodingAgentSupervisor", &R::notes_for_coding_agent_supervisor)
                                      .defaulted("skills", &R::skills)
                                      .defaulted("system", &R::system)
                                      .defaulted("files", &R::files)
                                      .required("apiKey", &R::api_key)
                                      .required("model", &R::model)
                                      .defaulted("provider", &R::provider)
                                      .defaulted(kEndpoint, &R::endpoint)
                                      .defaulted("openRouterApiKey", &R::open_router_api_key)
                                      .defaulted("byokKey", &R::byok_key)
                                      .defaulted("attached", &R::attached);
  return description;
}

const RecordDescription<ResumeRoduzazedJobRequest>& describe(Tag<ResumeRoduzazedJobRequest>) {
  using R = ResumeRoduzazedJobRequest;
  static const auto description = RecordDescription<R>("ResumeRoduzazedJobRequest")
                                      .required("jobId", &R::job_id)
                                      .required("projectFolder", &R::project_folder)
                                      .required("apiKey", &R::api_key)
                                      .required("model", &R::model)
                                      .defaulted("provider", &R::provider)
                                      .defaulted(kEndpoint, &R::endpoint)
                                      .defaulted("byokKey", &R::byok_key)
                                      .defaulted("threadId", &R::thread_id);
  return description;
}

const RecordDescription<PauseRoduzazedJobRequest>& describe(Tag<PauseRoduzazedJobRequest>) {
  static const auto description = RecordDescription<PauseRoduzazedJobRequest>("PauseRoduzazedJobRequest")
                                      .required("jobId", &PauseRoduzazedJobRequest::job_id);
  return description;
}

const RecordDescription<CancelRoduzazedJobRequest>& describe(Tag<CancelRoduzazedJobRequest>) {
  static const auto description = RecordDescription<CancelRoduzazedJobRequest>("CancelRoduzazedJobRequest")
                                      .required("jobId", &CancelRoduzazedJobRequest::job_id);
  return description;
}

const RecordDescription<RoduzazedJobWakesRequest>& describe(Tag<RoduzazedJobWakesRequest>) {
  static const auto description = RecordDescription<RoduzazedJobWakesRequest>("RoduzazedJobWakesRequest")
                                      .required("jobId", &RoduzazedJobWakesRequest::job_id);
  return description;
}

const RecordDescription<RoduzazedSealExistsRequest>& describe(Tag<RoduzazedSealExistsRequest>) {
  using R = RoduzazedSealExistsRequest;
  static const auto description = RecordDescription<R>("RoduzazedSealExistsRequest")
                                      .required("jobId", &R::job_id)
                                      .required("projectFolder", &R::project_folder);
  return description;
}

const RecordDescription<RoduzazedCodingReadyRequest>& describe(Tag<RoduzazedCodingReadyRequest>) {
  using R = RoduzazedCodingReadyRequest;
  static const auto description = RecordDescription<R>("RoduzazedCodingReadyRequest")
                                      .required("ready", &R::ready)
                                      .required("workspaceRoot", &R::workspace_root);
  return description;
}

const RecordDescription<RoduzazedCodingReplyRequest>& describe(Tag<RoduzazedCodingReplyRequest>) {
  using R = RoduzazedCodingReplyRequest;
  static const auto description = RecordDescription<R>("RoduzazedCodingReplyRequest")
                                      .required("requestId", &R::request_id)
                                      .required("payload", &R::payload);
  return description;
}

Result<AttachedLaneFolder> read_attached_lane_folder(const Json& value) {
  return read_from_value<AttachedLaneFolder>(value);
}
Result<std::vector<AttachedLaneFolder>> read_attached_lane_folder_list(const Json& value) {
  return read_from_value<std::vector<AttachedLaneFolder>>(value);
}
Result<StartRoduzazedRequest> read_start_roduzazed_request(const Json& value) {
  return read_from_value<StartRoduzazedRequest>(value);
}
Result<ResumeRoduzazedJobRequest> read_resume_roduzazed_job_request(const Json& value) {
  return read_from_value<ResumeRoduzazedJobRequest>(value);
}
Result<PauseRoduzazedJobRequest> read_pause_roduzazed_job_request(const Json& value) {
  return read_from_value<PauseRoduzazedJobRequest>(value);
}
Result<CancelRoduzazedJobRequest> read_cancel_roduzazed_job_request(const Json& value) {
  return read_from_value<CancelRoduzazedJobRequest>(value);
}
Result<RoduzazedJobWakesRequest> read_roduzazed_job_wakes_request(const Json& value) {
  return read_from_value<RoduzazedJobWakesRequest>(value);
}
Result<RoduzazedSealExistsRequest> read_roduzazed_seal_exists_request(const Json& value) {
  return read_from_value<RoduzazedSealExistsRequest>(value);
}
Result<RoduzazedCodingReadyRequest> read_roduzazed_coding_ready_request(const Json& value) {
  return read_from_value<RoduzazedCodingReadyRequest>(value);
}
Result<RoduzazedCodingReplyRequest> read_roduzazed_coding_reply_request(const Json& value) {
  return read_from_value<RoduzazedCodingReplyRequest>(value);
}

}  // namespace quorvex::records::stored
