#pragma once
// The threads that run the runtime's context (its workers), and their renewal at a burst's end.
//
// glibc keeps up to seven freed blocks of each of 64 sizes (up to 1,032 bytes) in a cache of each
// thread's own. They count as in use, so malloc_trim cannot give back the pages they sit on, and they go
// back to the arenas only when the thread ends. A worker that ran for the whole of a long chat came to
// sit on more and more otherwise free pages that way. A renewal replaces each worker that has been
// running by a fresh thread on the same context: a handler posted for it starts the replacement first
// (so the context never has fewer runners) and then makes the old thread leave its run loop and end,
// its cache going back as it ends; once the old threads are joined the free heap can be given back.
//
// Asio gives a handler to whichever thread asks next, so a round posts one renewal handler per worker
// and a handler that reaches a thread already renewed for the round passes it on, in turn as a handler
// (to a thread waiting for work) and as an expired timer's wait (which the thread waiting in the
// reactor completes), for a bounded while; a worker missed by a round is renewed by the next one.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

namespace quorvex::runtime::detail {

// One renewal of the workers: its number, and its handlers still under way.
struct WorkerRenewal;

class WorkerThreads {
 public:
  // Starts `count` threads running `io` (run_worker).
  WorkerThreads(boost::asio::io_context& io, std::size_t count);
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads();  // join()

  // Posts one renewal handler per worker to the context; nullptr once stopped (nothing is renewed).
  std::shared_ptr<WorkerRenewal> start_renewal();

  // Waits until every handler of the round has renewed a worker or given up (or the workers are
  // stopped), then joins every thread that has left the context for a renewal so far. Returns how many
  // workers the round renewed. Blocks: never on a worker.
  std::size_t finish_renewal(WorkerRenewal& round);

  // No renewal starts a thread any more, and a waiting finish_renewal returns. Idempotent.
  void stop();

  // Joins every thread that ever ran the context: the workers (once the context is stopped) and the
  // ones that left it for a renewal. After stop(); never from a worker.
  void join();

 private:
  struct Worker;
  class Ticket;
  struct Handler;
  void run_worker();
  void take_renewal(Ticket ticket);
  void pass_on(Ticket ticket);
  // Under mutex_: a handler of `round` is done.
  void settle(WorkerRenewal& round);

  boost::asio::io_context& io_;
  std::mutex mutex_;
  std::condition_variable settled_;                  // a round's last handler settled, or stop()
  std::vector<std::unique_ptr<Worker>> running_;     // under mutex_: the threads that run the context
  std::vector<std::unique_ptr<Worker>> left_;        // under mutex_: left it for a renewal, not yet joined
  std::uint64_t rounds_ = 0;                         // under mutex_: renewals started so far
  bool stopped_ = false;                             // under mutex_
};

}  // namespace quorvex::runtime::detail
