#include "runtime/worker_threads.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "support/diag.h"

namespace quorvex::runtime::detail {
namespace {

// How long a round's handlers look for the workers they are meant for (a worker busy for longer is
// renewed by the next round), and how many times one is passed on at once before it waits a little
// between passes (so that a handler waiting for a busy worker does not keep a thread spinning).
constexpr std::chrono::seconds kRenewalWhile{2};
constexpr unsigned kQuickPasses = 8;
constexpr std::chrono::milliseconds kPassPause{1};

// Thrown by the renewal handler on the worker it renews, once the replacement runs: the worker leaves
// its run loop and ends. Not a std::exception, so nothing on the way takes it for a failure.
struct WorkerRenewed {};

}  // namespace

struct WorkerRenewal {
  std::uint64_t number = 0;  // the workers started before it (by an earlier number) are renewed
  std::chrono::steady_clock::time_point give_up;
  std::size_t unsettled = 0;  // under WorkerThreads::mutex_: handlers still under way
  std::size_t renewed = 0;    // under WorkerThreads::mutex_
};

struct WorkerThreads::Worker {
  std::uint64_t round = 0;  // the renewal that started it; 0 for the first workers
  std::thread thread;
};

// A round's handler's claim: settled once when the handler renews a worker or gives up, or when it is
// destroyed unrun (the context's shutdown destroys queued handlers).
class WorkerThreads::Ticket {
 public:
  Ticket(WorkerThreads* owner, std::shared_ptr<WorkerRenewal> round) : owner_(owner), round_(std::move(round)) {}
  Ticket(Ticket&& other) noexcept
      : owner_(other.owner_), round_(std::exchange(other.round_, nullptr)), passes_(other.passes_) {}
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket() {
    if (!round_) return;
    std::lock_guard<std::mutex> lock(owner_->mutex_);
    owner_->settle(*round_);
  }

  WorkerRenewal& round() const { return *round_; }
  unsigned passes() const { return passes_; }
  void count_pass() { ++passes_; }
  // Under the owner's mutex.
  void settle() { owner_->settle(*std::exchange(round_, nullptr)); }

 private:
  WorkerThreads* owner_;
  std::shared_ptr<WorkerRenewal> round_;  // empty once settled or moved from
  unsigned passes_ = 0;
};

struct WorkerThreads::Handler {
  WorkerThreads* owner;
  Ticket ticket;
  void operator()() { owner->take_renewal(std::move(ticket)); }
  void operator()(const boost::system::error_code&) { owner->take_renewal(std::move(ticket)); }
};

WorkerThreads::WorkerThreads(boost::asio::io_context& io, std::size_t count) : io_(io) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    running_.push_back(std::make_unique<Worker>());
    running_.back()->thread = std::thread([this] { run_worker(); });
  }
}

WorkerThreads::~WorkerThreads() {
  stop();
  join();
}

// Runs the context's handlers until it stops or a renewal ends this thread; a handler outside any task
// that throws is written as a diagnostic and the thread goes on.
void WorkerThreads::run_worker() {
  for (;;) {
    try {
      io_.run();
      return;
    } catch (const WorkerRenewed&) {
      return;  // the replacement runs the context on
    } catch (const std::exception& e) {
      diag::line(diag::kDesktop, std::string("task failed: ") + e.what());
    } catch (...) {
      diag::line(diag::kDesktop, "task failed: unknown error");
    }
  }
}

std::shared_ptr<WorkerRenewal> WorkerThreads::start_renewal() {
  auto round = std::make_shared<WorkerRenewal>();
  std::size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return nullptr;
    round->number = ++rounds_;
    round->give_up = std::chrono::steady_clock::now() + kRenewalWhile;
    count = running_.size();
    round->unsettled = count;
  }
  // Posted without the lock: a handler that cannot be posted settles as its ticket is destroyed.
  for (std::size_t i = 0; i < count; ++i) boost::asio::post(io_, Handler{this, Ticket(this, round)});
  return round;
}

void WorkerThreads::take_renewal(Ticket ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  WorkerRenewal& round = ticket.round();
  if (stopped_) return ticket.settle();
  const auto here = std::this_thread::get_id();
  const auto mine =
      std::find_if(running_.begin(), running_.end(), [here](const auto& worker) { return worker->thread.get_id() == here; });
  if (mine != running_.end() && (*mine)->round < round.number) {
    auto fresh = std::make_unique<Worker>();
    fresh->round = round.number;
    try {
      // Started under the lock, so its handle is set before a handler on it looks for it.
      fresh->thread = std::thread([this] { run_worker(); });
    } catch (const std::exception& e) {
      diag::line(diag::kDesktop, std::string("a worker was not renewed: ") + e.what());
      return ticket.settle();
    }
    left_.push_back(std::move(*mine));
    *mine = std::move(fresh);
    ++round.renewed;
    ticket.settle();
    lock.unlock();
    throw WorkerRenewed{};
  }
  const bool left_to_renew = std::any_of(running_.begin(), running_.end(),
                                         [&round](const auto& worker) { return worker->round < round.number; });
  if (!left_to_renew || std::chrono::steady_clock::now() >= round.give_up) return ticket.settle();
  lock.unlock();
  pass_on(std::move(ticket));
}

void WorkerThreads::pass_on(Ticket ticket) {
  const unsigned passes = ticket.passes();
  ticket.count_pass();
  if (passes % 2 == 0) {
    boost::asio::post(io_, Handler{this, std::move(ticket)});
    return;
  }
  // The timer's wait completes on the thread that waits in the reactor, which no post reaches while
  // other threads wait for work. The handler owns the timer; the context's shutdown may destroy both.
  auto timer = std::make_shared<boost::asio::steady_timer>(io_);
  timer->expires_after(passes < kQuickPasses ? std::chrono::milliseconds(0) : kPassPause);
  timer->async_wait([timer, handler = Handler{this, std::move(ticket)}](const boost::system::error_code& ec) mutable {
    handler(ec);
  });
}

void WorkerThreads::settle(WorkerRenewal& round) {
  if (--round.unsettled == 0) settled_.notify_all();
}

std::size_t WorkerThreads::finish_renewal(WorkerRenewal& round) {
  std::vector<std::unique_ptr<Worker>> ended;
  std::size_t renewed = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every handler settles by the round's give-up time, unless no worker runs it meanwhile.
    settled_.wait_until(lock, round.give_up + std::chrono::seconds(1),
                        [&] { return round.unsettled == 0 || stopped_; });
    ended = std::exchange(left_, {});
    renewed = round.renewed;
  }
  for (auto& worker : ended) worker->thread.join();
  return renewed;
}

void WorkerThreads::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  settled_.notify_all();
}

void WorkerThreads::join() {
  for (;;) {
    std::vector<std::unique_ptr<Worker>> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads = std::exchange(running_, {});
      for (auto& worker : left_) threads.push_back(std::move(worker));
      left_.clear();
    }
    if (threads.empty()) return;
    for (auto& worker : threads) {
      if (worker->thread.joinable()) worker->thread.join();
    }
  }
}

}  // namespace quorvex::runtime::detail
