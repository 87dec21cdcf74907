#pragma once
// What a transfer loop did lately, kept in memory and written nowhere: the steps of each exchange
// (queued, taken by the loop's thread, handed to libcurl, the sockets and timers libcurl asked for,
// its head, its end and the return of its done callback) and of the loop itself (its thread's start
// and end, wake-ups written and read, each poll's wait and what it found), each with the time it
// came. A caller whose exchange never ended prints it (TransferLoop::journal()): the last steps name
// where the exchange stopped — before libcurl had it, waiting on a socket or a timer libcurl never
// fired, or ended with its done callback run, the wait then lying with whoever that callback woke.
//
// It keeps the last kKept steps; noting one takes a lock no other thread holds but for a reading.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace quorvex::http::detail {

class TransferJournal {
 public:
  enum class Step : std::uint8_t {
    queued,          // an exchange was queued by start() (value: its delay in ms)
    thread_started,  // a thread was made for the loop
    wake,            // a wake-up byte is written to the loop's pipe (noted just before)
    taken,           // the loop's thread took the exchange from the queue
    added,           // handed to libcurl (value: 0, or libcurl's refusal)
    socket,          // libcurl asked for a socket (value: socket * 8 + CURL_POLL_* kind)
    timer,           // libcurl set its timer (value: ms, -1 when it cleared it)
    poll_wait,       // the thread waits in poll (value: the wait in ms, -1 for none; id: descriptors)
    poll_woke,       // poll returned (value: how many were ready; id: 1 when the wake pipe was one)
    socket_action,   // libcurl was given a ready socket (value: socket * 8 + CURL_CSELECT_* bits)
    timer_fired,     // libcurl was given its timer's expiry
    head,            // the exchange's final head arrived (value: its status)
    done,            // libcurl ended the exchange (value: its CURLcode)
    done_returned,   // the exchange's done callback returned
    thread_ended,    // the loop's thread ended, idle
  };

  static constexpr std::size_t kKept = 256;

  void note(Step step, std::uint64_t id = 0, long long value = 0);

  // The kept steps, oldest first, one a line: the time since the first kept one, the step, its
  // exchange and value; and how long ago the last one came.
  std::string text() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Clock::time_point at;
    Step step = Step::queued;
    std::uint64_t id = 0;
    long long value = 0;
  };

  mutable std::mutex mutex_;
  std::array<Entry, kKept> entries_{};
  std::size_t noted_ = 0;  // steps noted so far; the last min(noted_, kKept) are kept
};

}  // namespace quorvex::http::detail
