#pragma once
// The peer server's controller: the event channel that feeds the peers'
// event streams, the stop signal of the running server and the token the
// server was started with.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runtime/broadcast.h"
#include "runtime/watch.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::peer {

inline constexpr std::size_t kPeerEventCapacity = 64;

class PeerController {
 public:
  // `config_folder`: the command-line configuration folder, where the peer session file is.
  explicit PeerController(std::filesystem::path config_folder = {});

  // Every peer connection reading the event stream subscribes here. Sending
  // never blocks; with no subscriber the value is dropped.
  runtime::BroadcastSender<Json>& events() { return events_; }

  // Keeps the sending end of the server's stop signal, dropping an earlier one.
  void set_stop_sender(runtime::WatchSender<bool> sender);
  // The token of the running server's session file; set when it starts.
  void set_session_token(std::string token);
  std::string session_token() const;

  // At exit: tells the server to stop and removes the peer session file when
  // it still holds this instance's token. Failures are ignored.
  void cleanup();

 private:
  struct Slots {
    std::optional<runtime::WatchSender<bool>> stop_sender;
    std::string token;
  };
  runtime::BroadcastSender<Json> events_;
  mutable NamedMutex<Slots> slots_;
  const std::filesystem::path config_folder_;
};

std::shared_ptr<PeerController> new_peer_controller(const std::filesystem::path& config_folder);

}  // namespace quorvex::peer
