#pragma once
// Argument records of the Roduzazed job commands: starting and resuming a job, and the small
// requests that act on a running or paused job or serve its coding turns. All are open records;
// the readers take the texts as they come (trimming and blank checks are the commands').

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

// One further folder for a job's coding chats.
struct AttachedLaneFolder {
  std::string folder;
  bool is_writable = false;
};
const RecordDescription<AttachedLaneFolder>& describe(Tag<AttachedLaneFolder>);

// `vantor_roduzazed_start`, argument `request`. `endpoint` is also read under `baseUrl` and
// `base_url`. In the array form elements 2 to 5 stand in their places; the tail after `model`
// may be left off.
struct StartRoduzazedRequest {
  std::string project_folder;
  std::string outcome_intent;
  std::string notes_for_coding_agent_supervisor;
  std::vector<std::string> skills;
  std::string system;
  std::vector<std::string> files;
  std::string api_key;  // must be present, may be empty
  std::string model;
  std::optional<std::string> provider;
  std::optional<std::string> endpoint;
  std::optional<std::string> open_router_api_key;
  std::optional<std::string> byok_key;
  std::vector<AttachedLaneFolder> attached;
};
const RecordDescription<StartRoduzazedRequest>& describe(Tag<StartRoduzazedRequest>);

// `vantor_roduzazed_resume_job`, argument `request`: the LLM settings as in the start request.
struct ResumeRoduzazedJobRequest {
  std::string job_id;
  std::string project_folder;
  std::string api_key;
  std::string model;
  std::optional<std::string> provider;
  std::optional<std::string> endpoint;
  std::optional<std::string> byok_key;
  std::optional<std::string> thread_id;
};
const RecordDescription<ResumeRoduzazedJobRequest>& describe(Tag<ResumeRoduzazedJobRequest>);

// `vantor_roduzazed_pause_job`, `vantor_roduzazed_cancel_job`, `vantor_roduzazed_job_wakes`.
struct PauseRoduzazedJobRequest {
  std::string job_id;
};
struct CancelRoduzazedJobRequest {
  std::string job_id;
};
struct RoduzazedJobWakesRequest {
  std::string job_id;
};
const RecordDescription<PauseRoduzazedJobRequest>& describe(Tag<PauseRoduzazedJobRequest>);
const RecordDescription<CancelRoduzazedJobRequest>& describe(Tag<CancelRoduzazedJobRequest>);
const RecordDescription<RoduzazedJobWakesRequest>& describe(Tag<RoduzazedJobWakesRequest>);

// `vantor_roduzazed_seal_exists`.
struct RoduzazedSealExistsRequest {
  std::string job_id;
  std::string project_folder;
};
const RecordDescription<RoduzazedSealExistsRequest>& describe(Tag<RoduzazedSealExistsRequest>);

// `vantor_roduzazed_coding_ready`.
struct RoduzazedCodingReadyRequest {
  bool ready = false;
  std::string workspace_root;
};
const RecordDescription<RoduzazedCodingReadyRequest>& describe(Tag<RoduzazedCodingReadyRequest>);

// `vantor_roduzazed_coding_reply`: `payload` must be present; null is an answer too.
struct RoduzazedCodingReplyRequest {
  std::string request_id;
  Json payload;
};
const RecordDescription<RoduzazedCodingReplyRequest>& describe(Tag<RoduzazedCodingReplyRequest>);

Result<AttachedLaneFolder> read_attached_lane_folder(const Json& value);
Result<std::vector<AttachedLaneFolder>> read_attached_lane_folder_list(const Json& value);
Result<StartRoduzazedRequest> read_start_roduzazed_request(const Json& value);
Result<ResumeRoduzazedJobRequest> read_resume_roduzazed_job_request(const Json& value);
Result<PauseRoduzazedJobRequest> read_pause_roduzazed_job_request(const Json& value);
Result<CancelRoduzazedJobRequest> read_cancel_roduzazed_job_request(const Json& value);
Result<RoduzazedJobWakesRequest> read_roduzazed_job_wakes_request(const Json& value);
Result<RoduzazedSealExistsRequest> read_roduzazed_seal_exists_request(const Json& value);
Result<RoduzazedCodingReadyRequest> read_roduzazed_coding_ready_request(const Json& value);
Result<RoduzazedCodingReplyRequest> read_roduzazed_coding_reply_request(const Json& value);

}  // namespace quorvex::records::stored
