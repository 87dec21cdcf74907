#pragma once
// The body of the peer server's "POST /v1/release": a job handed back with how the peer's work on
// it ended. Both records are open. The route checks the job id; the reader does not trim.

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

enum class PeerCompletionStatus { kDone, kBlocked, kFailed, kCancelled };
const EnumDescription<PeerCompletionStatus>& describe(Tag<PeerCompletionStatus>);

struct PeerJobCompletion {
  PeerCompletionStatus status = PeerCompletionStatus::kDone;
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::uint32_t rounds = 0;
};
const RecordDescription<PeerJobCompletion>& describe(Tag<PeerJobCompletion>);

struct PeerReleaseRequest {
  std::string job_id;
  PeerJobCompletion completion;
};
const RecordDescription<PeerReleaseRequest>& describe(Tag<PeerReleaseRequest>);

Result<PeerCompletionStatus> read_peer_completion_status(const Json& value);
Result<PeerJobCompletion> read_peer_job_completion(const Json& value);
Result<PeerReleaseRequest> read_peer_release_request(const Json& value);

// The completion as it is passed on to the owning window: compact text with the five keys in field
// order, the status as its word and a none as null.
Result<std::string> write_peer_job_completion(const PeerJobCompletion& completion);

// The completion as an in-memory value for the release notice: keys in byte order, and a blocker
// or thread id that is absent has no member at all.
Json peer_job_completion_json(const PeerJobCompletion& completion);

}  // namespace quorvex::records::stored
