#pragma once
// The long-running remote commands that can be cancelled, by their broker message id. Filing a
// second command under an id replaces the first entry without cancelling it.

#include <functional>
#include <map>
#include <string>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/named_mutex.h"

namespace quorvex::gateway::remote {

class InflightRegistry {
 public:
  // Stops the terminal session a cancelled command runs in or waits on; run off the caller's
  // thread (it may block).
  using SessionStop = std::function<void()>;

  // A cancelled command's session is stopped on the runtime's blocking pool; without a runtime,
  // on the thread that cancels.
  InflightRegistry() = default;
  explicit InflightRegistry(runtime::Runtime& runtime) : runtime_(&runtime) {}

  // Files the command; its token (returned anyway when the lock is poisoned).
  runtime::CancellationToken file(const std::string& message_id, SessionStop stop_session);
  // Removes the entry without cancelling it.
  void finish(const std::string& message_id);
  // Removes the entry, cancels its token and starts the stop of its session; true when one was found.
  bool cancel(const std::string& message_id);

 private:
  struct Entry {
    runtime::CancellationToken token;
    SessionStop stop_session;
  };
  runtime::Runtime* runtime_ = nullptr;
  NamedMutex<std::map<std::string, Entry>> entries_{"gateway inflight lock"};
};

}  // namespace quorvex::gateway::remote
