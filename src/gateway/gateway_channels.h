#pragma once
// What joins the controller to its broker sessions: the stop signal, the presence and event queues
// (one inbox per enable, outliving each session, so items queued between sessions are sent by the
// next one) and the status channel the status watch reads.
//
// Waiting works through cancellation tokens: a waiter hands a fresh token to watch(), and the next
// change cancels it (at once when a change is already pending), so a session can wait for the
// inbox and its socket together (`socket.read_text(wait, token)`).

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gateway/gateway_status.h"
#include "runtime/cancellation.h"
#include "support/json.h"

namespace quorvex::gateway {

// One mirrored event for the remote device, sent as an "event" message named `name`.
struct GatewayEvent {
  std::string name;
  Json payload;
};

class SessionInbox {
 public:
  // The stop signal: a latest value that later readers still see.
  void request_stop();
  bool stop_requested() const;

  // Unbounded queues; false once closed (the value is dropped).
  bool push_presence(Json payload);
  bool push_event(GatewayEvent event);
  std::optional<Json> take_presence();
  std::optional<GatewayEvent> take_event();

  // The supervisor has ended: queues empty and refusing, no more waiting.
  void close();
  bool closed() const;

  // Cancels `token` on the next change of anything (or, with `stop_only`, of the stop signal);
  // at once when such a change came since the last take_changes(). A waiter cancels its token
  // itself once done with it, so the inbox can let go of it.
  void watch(const runtime::CancellationToken& token, bool stop_only = false);
  // Forgets pending changes; called right before the sources are looked at.
  void take_changes();

 private:
  void changed_locked(bool stop);

  struct Watcher {
    runtime::CancellationToken token;
    bool stop_only = false;
  };
  mutable std::mutex mutex_;
  bool stop_ = false;
  bool closed_ = false;
  bool change_pending_ = false;
  bool stop_change_pending_ = false;
  std::deque<Json> presence_;
  std::deque<GatewayEvent> events_;
  std::vector<Watcher> watchers_;
};

// The latest session status, numbered by change, with counted senders: the watch ends once every
// sender is gone.
class StatusChannel {
 public:
  struct Reading {
    GatewayStatus status = GatewayStatus::Connecting;
    std::uint64_t version = 0;
    bool senders_gone = false;
    std::optional<std::string> error;  // the failure the status follows from, if any
  };

  void send(GatewayStatus status, std::optional<std::string> error = std::nullopt);
  Reading read() const;
  void add_sender();
  void remove_sender();
  // Cancels `token` once the status is newer than `seen_version` or every sender is gone.
  void watch(const runtime::CancellationToken& token, std::uint64_t seen_version);

 private:
  void wake_locked();

  mutable std::mutex mutex_;
  GatewayStatus status_ = GatewayStatus::Connecting;
  std::optional<std::string> error_;
  std::uint64_t version_ = 0;
  int senders_ = 0;
  bool had_sender_ = false;
  std::vector<runtime::CancellationToken> watchers_;
};

// A counted sending end of a status channel; dropping it lets go of the count.
class StatusSender {
 public:
  StatusSender() = default;
  explicit StatusSender(std::shared_ptr<StatusChannel> channel);
  StatusSender(const StatusSender& other) : StatusSender(other.channel_) {}
  StatusSender& operator=(const StatusSender&) = delete;
  StatusSender(StatusSender&& other) noexcept : channel_(std::move(other.channel_)) {}
  StatusSender& operator=(StatusSender&& other) noexcept;
  ~StatusSender() { reset(); }

  void send(GatewayStatus status, std::optional<std::string> error = std::nullopt) const {
    if (channel_) channel_->send(status, std::move(error));
  }
  void reset();

 private:
  std::shared_ptr<StatusChannel> channel_;
};

}  // namespace quorvex::gateway
