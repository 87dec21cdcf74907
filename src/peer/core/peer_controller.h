#pragma once
// The peer server's controller: its event channel (what the event stream of every connected peer
// forwards), the set of peer-owned jobs the user stopped in the app, the stop signal of the
// running server and the token it was started with.
//
//   auto events = controller.subscribe();
//   controller.publish({{"type", "turn_started"}});        // never blocks
//   auto read = co_await events->next(cancel);              // kEvent, kLagged or kCancelled
//
// The channel keeps the last kPeerEventCapacity events for each subscriber: a subscriber that
// falls further behind loses the oldest ones and is told how many on its next read (kLagged), so a
// slow peer never slows the app or the other peers. With no subscriber an event is dropped, and
// nothing is kept for later subscribers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::peer {

inline constexpr std::size_t kPeerEventCapacity = 64;
inline constexpr const char* kPeerStoppedByYou = "Stopped by you.";

struct PeerEventRead {
  enum class Kind {
    kEvent,      // `event` is the next event
    kLagged,     // `missed` events were dropped before the next one; read again for it
    kCancelled,  // the caller's token was cancelled
  };
  Kind kind = Kind::kEvent;
  Json event;
  std::uint64_t missed = 0;
};

// One subscriber's view of the channel, from the moment it subscribed. Read by one task at a time.
class PeerEventSubscription {
 public:
  virtual ~PeerEventSubscription() = default;
  virtual runtime::Task<PeerEventRead> next(runtime::CancellationToken cancel) = 0;
  // The next read when one is there now (kEvent or kLagged), without waiting; none when caught up.
  virtual std::optional<PeerEventRead> try_next() = 0;
};

class PeerController {
 public:
  // `config_folder`: the command-line configuration folder, where the peer session file is.
  explicit PeerController(std::filesystem::path config_folder = {});
  ~PeerController();

  // Sends the event to every current subscriber; never blocks, never fails.
  void publish(Json event);
  std::shared_ptr<PeerEventSubscription> subscribe();
  std::size_t subscriber_count() const;

  // The user stopped a peer-owned job: the trimmed id joins the cancelled set (nothing for a blank
  // id) and {"type":"session_cancelled","jobId","threadId" (the thread or null),"reason":"Stopped
  // by you."} is published.
  void mark_job_cancelled(std::string_view job_id, const std::optional<std::string>& thread_id);
  // {"type":"session_cancelled","jobId","reason"} for each id of the set, in the set's order.
  std::vector<Json> cancelled_job_events() const;
  // Forgets the trimmed id (a peer attached the job anew or released it).
  void clear_cancelled_job(std::string_view job_id);

  // Keeps the running server's stop signal, replacing an earlier one.
  void set_stop_signal(runtime::CancellationToken stop);
  // The token of the running server's session file; set when it starts.
  void set_session_token(std::string token);
  std::string session_token() const;
  // Where the peer session file is.
  const std::filesystem::path& config_folder() const { return config_folder_; }

  // At exit: tells the server to stop and removes the peer session file when
  // it still holds this instance's token. Failures are ignored.
  void cleanup();

  struct Channel;

 private:
  struct Slots {
    std::optional<runtime::CancellationToken> stop;
    std::string token;
  };
  mutable NamedMutex<Slots> slots_;
  mutable NamedMutex<std::set<std::string>> cancelled_jobs_;
  std::shared_ptr<Channel> channel_;
  const std::filesystem::path config_folder_;
};

std::shared_ptr<PeerController> new_peer_controller(const std::filesystem::path& config_folder);

}  // namespace quorvex::peer
