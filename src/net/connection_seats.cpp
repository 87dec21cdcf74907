#include "net/connection_seats.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace quorvex::net {

using Clock = std::chrono::steady_clock;

// What the connection itself writes at every request, on a cache line of its own: its threads
// never wait on the book's lock, nor on a line another connection writes.
struct alignas(64) ConnectionSeat::Mark {
  std::atomic<bool> waiting{true};
  // When the present wait began, as the steady clock's ticks: from the accept, or from the end of
  // the last answer.
  std::atomic<Clock::rep> waiting_since{0};
};

struct ConnectionSeat::Book {
  struct Entry {
    std::size_t id = 0;
    std::shared_ptr<Mark> mark;
    bool given_up = false;
    std::function<void()> close;
  };

  explicit Book(std::size_t count) : places(count) {}

  // Entries are kept in the order they came, so by id: a connection finds its own by halving.
  Entry* find(std::size_t id) {
    auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                  [](const Entry& entry, std::size_t wanted) { return entry.id < wanted; });
    return found == entries.end() || found->id != id ? nullptr : &*found;
  }

  const std::size_t places;
  mutable std::mutex lock;
  std::vector<Entry> entries;
  std::size_t next_id = 0;
};

ConnectionSeat::~ConnectionSeat() {
  std::lock_guard guard(book_->lock);
  if (Book::Entry* entry = book_->find(id_)) book_->entries.erase(book_->entries.begin() + (entry - book_->entries.data()));
}

void ConnectionSeat::set_waiting(bool waiting) {
  if (waiting == mark_->waiting.load(std::memory_order_relaxed)) return;
  set_waiting(waiting, waiting ? Clock::now() : Clock::time_point{});
}

void ConnectionSeat::set_waiting(bool waiting, Clock::time_point now) {
  // Only the connection's own task writes its mark; take() reads it under the book's lock.
  if (waiting == mark_->waiting.load(std::memory_order_relaxed)) return;
  if (waiting) mark_->waiting_since.store(now.time_since_epoch().count(), std::memory_order_relaxed);
  mark_->waiting.store(waiting, std::memory_order_release);
}

void ConnectionSeat::on_given_up(std::function<void()> close) {
  std::function<void()> now;
  {
    std::lock_guard guard(book_->lock);
    Book::Entry* entry = book_->find(id_);
    if (!entry) return;
    if (entry->given_up) {
      now = std::move(close);
    } else {
      entry->close = std::move(close);
    }
  }
  if (now) now();
}

ConnectionSeats::ConnectionSeats(std::size_t places) : book_(std::make_shared<ConnectionSeat::Book>(places)) {}

std::unique_ptr<ConnectionSeat> ConnectionSeats::take() {
  std::function<void()> close;
  std::unique_ptr<ConnectionSeat> seat;
  {
    std::lock_guard guard(book_->lock);
    std::size_t held = 0;
    ConnectionSeat::Book::Entry* longest = nullptr;
    Clock::rep longest_since = 0;
    for (ConnectionSeat::Book::Entry& entry : book_->entries) {
      if (entry.given_up) continue;
      ++held;
      if (!entry.mark->waiting.load(std::memory_order_acquire)) continue;
      const Clock::rep since = entry.mark->waiting_since.load(std::memory_order_relaxed);
      if (!longest || since < longest_since) {
        longest = &entry;
        longest_since = since;
      }
    }
    if (held >= book_->places) {
      if (!longest) return nullptr;
      longest->given_up = true;
      close = std::move(longest->close);
    }
    const std::size_t id = book_->next_id++;
    auto mark = std::make_shared<ConnectionSeat::Mark>();
    mark->waiting_since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    book_->entries.push_back({id, mark, false, {}});
    seat.reset(new ConnectionSeat(book_, std::move(mark), id));
  }
  if (close) close();
  return seat;
}

std::size_t ConnectionSeats::taken() const {
  std::lock_guard guard(book_->lock);
  const auto held = [](const ConnectionSeat::Book::Entry& entry) { return !entry.given_up; };
  return static_cast<std::size_t>(std::count_if(book_->entries.begin(), book_->entries.end(), held));
}

}  // namespace quorvex::net
