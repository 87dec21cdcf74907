#pragma once
// What the window's commands tell the peer server, without knowing it: an event for every peer
// that reads the event stream, and the user's stop of a job a peer runs. The application
// registers one publisher as managed state (over the peer server's controller).

#include <optional>
#include <string>

#include "support/json.h"

namespace quorvex::ports {

class PeerEventPublisher {
 public:
  virtual ~PeerEventPublisher() = default;

  // Sends the event, unchanged, to every peer subscribed at that moment; never blocks. With no
  // peer subscribed it is dropped.
  virtual void publish(Json event) = 0;
  // The user stopped the peer-run job `job_id` (of the chat `thread_id`, when known): peers
  // learn it now and every event stream opened later replays it.
  virtual void job_cancelled(const std::string& job_id, const std::optional<std::string>& thread_id) = 0;
};

}  // namespace quorvex::ports
