#include "gateway/gateway_channels.h"

#include <utility>

namespace quorvex::gateway {

const char* gateway_status_text(GatewayStatus status) {
  switch (status) {
    case GatewayStatus::Disabled: return "disabled";
    case GatewayStatus::Connecting: return "connecting";
    case GatewayStatus::Online: return "online";
    case GatewayStatus::Waiting: return "waiting";
    case GatewayStatus::Error: return "error";
  }
  return "disabled";
}

void SessionInbox::request_stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  changed_locked(true);
}

bool SessionInbox::stop_requested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_;
}

bool SessionInbox::push_presence(Json payload) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  presence_.push_back(std::move(payload));
  changed_locked(false);
  return true;
}

bool SessionInbox::push_event(GatewayEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  events_.push_back(std::move(event));
  changed_locked(false);
  return true;
}

std::optional<Json> SessionInbox::take_presence() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (presence_.empty()) return std::nullopt;
  std::optional<Json> value(std::move(presence_.front()));
  presence_.pop_front();
  return value;
}

std::optional<GatewayEvent> SessionInbox::take_event() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events_.empty()) return std::nullopt;
  std::optional<GatewayEvent> value(std::move(events_.front()));
  events_.pop_front();
  return value;
}

void SessionInbox::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  presence_.clear();
  events_.clear();
  changed_locked(true);
}

bool SessionInbox::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void SessionInbox::watch(const runtime::CancellationToken& token, bool stop_only) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stop_change_pending_ || (!stop_only && change_pending_)) {
    token.cancel();
    return;
  }
  std::erase_if(watchers_, [](const Watcher& watcher) { return watcher.token.is_cancelled(); });
  watchers_.push_back(Watcher{token, stop_only});
}

void SessionInbox::take_changes() {
  std::lock_guard<std::mutex> lock(mutex_);
  change_pending_ = false;
  stop_change_pending_ = false;
}

void SessionInbox::changed_locked(bool stop) {
  change_pending_ = true;
  if (stop) stop_change_pending_ = true;
  std::vector<Watcher> kept;
  for (auto& watcher : watchers_) {
    if (stop || !watcher.stop_only) {
      watcher.token.cancel();
    } else {
      kept.push_back(std::move(watcher));
    }
  }
  watchers_ = std::move(kept);
}

void StatusChannel::send(GatewayStatus status, std::optional<std::string> error) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
  error_ = std::move(error);
  ++version_;
  wake_locked();
}

StatusChannel::Reading StatusChannel::read() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Reading{status_, version_, had_sender_ && senders_ == 0, error_};
}

void StatusChannel::add_sender() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++senders_;
  had_sender_ = true;
}

void StatusChannel::remove_sender() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (senders_ > 0) --senders_;
  if (senders_ == 0) wake_locked();
}

void StatusChannel::watch(const runtime::CancellationToken& token, std::uint64_t seen_version) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (version_ != seen_version || (had_sender_ && senders_ == 0)) {
    token.cancel();
    return;
  }
  std::erase_if(watchers_, [](const runtime::CancellationToken& watcher) { return watcher.is_cancelled(); });
  watchers_.push_back(token);
}

void StatusChannel::wake_locked() {
  for (const auto& token : watchers_) token.cancel();
  watchers_.clear();
}

StatusSender::StatusSender(std::shared_ptr<StatusChannel> channel) : channel_(std::move(channel)) {
  if (channel_) channel_->add_sender();
}

StatusSender& StatusSender::operator=(StatusSender&& other) noexcept {
  if (this != &other) {
    reset();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

void StatusSender::reset() {
  if (auto channel = std::exchange(channel_, nullptr)) channel->remove_sender();
}

}  // namespace quorvex::gateway
