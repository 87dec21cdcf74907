#pragma once
// The peer server's controller: the stop signal of the running server and
// the token the server was started with.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::peer {

class PeerController {
 public:
  // `config_folder`: the command-line configuration folder, where the peer session file is.
  explicit PeerController(std::filesystem::path config_folder = {});

  // Keeps the running server's stop signal, replacing an earlier one.
  void set_stop_signal(runtime::CancellationToken stop);
  // The token of the running server's session file; set when it starts.
  void set_session_token(std::string token);
  std::string session_token() const;

  // At exit: tells the server to stop and removes the peer session file when
  // it still holds this instance's token. Failures are ignored.
  void cleanup();

 private:
  struct Slots {
    std::optional<runtime::CancellationToken> stop;
    std::string token;
  };
  mutable NamedMutex<Slots> slots_;
  const std::filesystem::path config_folder_;
};

std::shared_ptr<PeerController> new_peer_controller(const std::filesystem::path& config_folder);

}  // namespace quorvex::peer
