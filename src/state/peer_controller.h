#pragma once
// The peer server's controller: the event channel that feeds the peers'
// event streams, the stop signal of the running server and the token the
// server was started with.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::state {

// A latest-value flag that tells the peer server task to stop.
class PeerStopSignal {
 public:
  void stop() { stopped_->store(true); }
  bool stopped() const { return stopped_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
};

class PeerController {
 public:
  PeerController();

  // Keeps the sending end of the server's stop signal, dropping an earlier one.
  void set_stop_sender(PeerStopSignal sender);
  // The token of the running server's session file; set when it starts.
  void set_session_token(std::string token);
  std::string session_token() const;

  // At exit: tells the server to stop and removes the peer session file when
  // it still holds this instance's token. Failures are ignored.
  void cleanup();

 private:
  struct Slots {
    std::optional<PeerStopSignal> stop_sender;
    std::string token;
  };
  mutable NamedMutex<Slots> slots_;
};

std::shared_ptr<PeerController> new_peer_controller();

}  // namespace quorvex::state
