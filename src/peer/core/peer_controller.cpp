#include "peer/core/peer_controller.h"

#include <array>
#include <mutex>
#include <utility>

#include <boost/system/system_error.hpp>

#include "peer/core/peer_session_file.h"
#include "runtime/detail/waiter.h"
#include "support/text.h"

namespace quorvex::peer {

// The events of the channel in one ring shared by every subscriber: event number n sits in slot
// n % kPeerEventCapacity until event n + kPeerEventCapacity replaces it. A subscriber keeps the
// number of the next event it reads; one that the ring has passed by has lagged.
struct PeerController::Channel {
  std::mutex mutex;
  std::array<std::shared_ptr<const Json>, kPeerEventCapacity> ring;
  std::uint64_t published = 0;  // the number the next event gets
  std::size_t subscribers = 0;
  runtime::detail::WaitList readers;

  // The number of the oldest event still held.
  std::uint64_t oldest_held() const { return published > kPeerEventCapacity ? published - kPeerEventCapacity : 0; }
};

namespace {

class PeerChannelSubscription final : public PeerEventSubscription {
 public:
  PeerChannelSubscription(std::shared_ptr<PeerController::Channel> channel, std::uint64_t first)
      : channel_(std::move(channel)), cursor_(first) {}

  ~PeerChannelSubscription() override {
    std::array<std::shared_ptr<const Json>, kPeerEventCapacity> released;
    std::lock_guard<std::mutex> lock(channel_->mutex);
    if (--channel_->subscribers == 0) released.swap(channel_->ring);  // nobody reads them any more
  }

  runtime::Task<PeerEventRead> next(runtime::CancellationToken cancel) override {
    while (true) {
      if (cancel.is_cancelled()) co_return PeerEventRead{PeerEventRead::Kind::kCancelled, {}, 0};
      if (auto read = try_next()) co_return std::move(*read);
      co_await wait_for_event(cancel);
    }
  }

  // The next read, when one is there: the count of lost events, or the next event.
  std::optional<PeerEventRead> try_next() override {
    std::shared_ptr<const Json> event;
    {
      std::lock_guard<std::mutex> lock(channel_->mutex);
      const std::uint64_t oldest = channel_->oldest_held();
      if (cursor_ < oldest) {
        const std::uint64_t missed = oldest - cursor_;
        cursor_ = oldest;
        return PeerEventRead{PeerEventRead::Kind::kLagged, {}, missed};
      }
      if (cursor_ == channel_->published) return std::nullopt;
      event = channel_->ring[cursor_ % kPeerEventCapacity];
      ++cursor_;
    }
    return PeerEventRead{PeerEventRead::Kind::kEvent, *event, 0};  // copied outside the lock
  }

 private:

  // Until an event past the cursor is published or `cancel` is cancelled; the caller looks again.
  runtime::Task<void> wait_for_event(const runtime::CancellationToken& cancel) {
    runtime::CancelRegistration on_cancel;
    auto arm = [this, &cancel, &on_cancel](runtime::detail::WaiterPtr waiter) {
      {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        if (channel_->published > cursor_) {
          waiter->wake();
          return;
        }
        channel_->readers.add(waiter);
      }
      on_cancel = cancel.on_cancel([waiter] { waiter->wake(); });
    };
    // A named local: GCC 12 destroys closure temporaries inside a co_await expression twice.
    auto ec = co_await runtime::detail::wait_for_wake(std::move(arm));
    if (ec) throw boost::system::system_error(ec);  // the task itself was cancelled
  }

  std::shared_ptr<PeerController::Channel> channel_;
  std::uint64_t cursor_;
};

}  // namespace

PeerController::PeerController(std::filesystem::path config_folder)
    : slots_("peer controller lock"),
      cancelled_jobs_("peer cancelled jobs lock"),
      channel_(std::make_shared<Channel>()),
      config_folder_(std::move(config_folder)) {}

PeerController::~PeerController() = default;

void PeerController::publish(Json event) {
  auto shared = std::make_shared<const Json>(std::move(event));
  std::lock_guard<std::mutex> lock(channel_->mutex);
  if (channel_->subscribers == 0) return;  // dropped; nothing is kept for later subscribers
  // The replaced event leaves the ring; `shared` (now the old one) is released after the lock.
  channel_->ring[channel_->published % kPeerEventCapacity].swap(shared);
  ++channel_->published;
  channel_->readers.wake_all();
}

std::shared_ptr<PeerEventSubscription> PeerController::subscribe() {
  std::uint64_t first = 0;
  {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    ++channel_->subscribers;
    first = channel_->published;
  }
  return std::make_shared<PeerChannelSubscription>(channel_, first);
}

std::size_t PeerController::subscriber_count() const {
  std::lock_guard<std::mutex> lock(channel_->mutex);
  return channel_->subscribers;
}

void PeerController::mark_job_cancelled(std::string_view job_id, const std::optional<std::string>& thread_id) {
  const std::string id = trimmed(job_id);
  if (id.empty()) return;
  {
    // A poisoned set records nothing; the live event still goes out.
    auto jobs = cancelled_jobs_.lock();
    if (jobs.ok()) (*jobs)->insert(id);
  }
  Json event = Json::object();
  event["type"] = "session_cancelled";
  event["jobId"] = id;
  event["threadId"] = thread_id ? Json(*thread_id) : Json(nullptr);
  event["reason"] = kPeerStoppedByYou;
  publish(std::move(event));
}

std::vector<Json> PeerController::cancelled_job_events() const {
  std::vector<Json> events;
  auto jobs = cancelled_jobs_.lock();
  if (!jobs.ok()) return events;
  for (const std::string& id : **jobs) {
    events.push_back(Json{{"type", "session_cancelled"}, {"jobId", id}, {"reason", kPeerStoppedByYou}});
  }
  return events;
}

void PeerController::clear_cancelled_job(std::string_view job_id) {
  auto jobs = cancelled_jobs_.lock();
  if (!jobs.ok()) return;
  (*jobs)->erase(trimmed(job_id));
}

void PeerController::set_stop_signal(runtime::CancellationToken stop) {
  auto slots = slots_.lock();
  if (!slots.ok()) return;
  (*slots)->stop = std::move(stop);
}

void PeerController::set_session_token(std::string token) {
  auto slots = slots_.lock();
  if (!slots.ok()) return;
  (*slots)->token = std::move(token);
}

std::string PeerController::session_token() const {
  auto slots = slots_.lock();
  if (!slots.ok()) return {};
  return (*slots)->token;
}

void PeerController::cleanup() {
  std::string token;
  {
    auto slots = slots_.lock();
    if (!slots.ok()) return;
    if ((*slots)->stop) (*slots)->stop->cancel();
    token = (*slots)->token;
  }
  peer::remove_peer_session_file_if_owned(config_folder_, token);
}

std::shared_ptr<PeerController> new_peer_controller(const std::filesystem::path& config_folder) {
  return std::make_shared<PeerController>(config_folder);
}

}  // namespace quorvex::peer
