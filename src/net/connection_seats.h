#pragma once
// The places of a server's open connections. A connection that waits for its next request (or is
// still sending its head) holds its place only as long as nobody needs it: when every place is
// taken, a newcomer gets the place of the connection that has waited longest, which is closed.
// So idle connections, however many a client opens, never keep another client from an answer;
// only connections whose requests are being answered can fill the server.
//
// Safe from any thread; a seat's set_waiting is called by its connection's task alone.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvex::net {

class ConnectionSeats;

// One connection's place, held while its task runs.
class ConnectionSeat {
 public:
  ~ConnectionSeat();
  ConnectionSeat(const ConnectionSeat&) = delete;
  ConnectionSeat& operator=(const ConnectionSeat&) = delete;

  // Whether the connection waits for a request (true) or is answering one (false). Called by the
  // connection's own task only; it takes no lock.
  void set_waiting(bool waiting);
  // The same with the steady clock's time read by the caller (for a wait that begins now).
  void set_waiting(bool waiting, std::chrono::steady_clock::time_point now);
  // How the connection is closed when its place is given to another; called at once when that
  // happened already.
  void on_given_up(std::function<void()> close);

 private:
  friend class ConnectionSeats;
  struct Book;
  struct Mark;
  ConnectionSeat(std::shared_ptr<Book> book, std::shared_ptr<Mark> mark, std::size_t id)
      : book_(std::move(book)), mark_(std::move(mark)), id_(id) {}
  std::shared_ptr<Book> book_;
  std::shared_ptr<Mark> mark_;  // written by the connection's task alone
  std::size_t id_;
};

class ConnectionSeats {
 public:
  explicit ConnectionSeats(std::size_t places);

  // A place for a new connection (it starts waiting for its first request); the waiting
  // connection that has waited longest gives up its place when none is free; none when every
  // connection is answering a request.
  std::unique_ptr<ConnectionSeat> take();

  // The places held by connections not given up.
  std::size_t taken() const;

 private:
  std::shared_ptr<ConnectionSeat::Book> book_;
};

}  // namespace quorvex::net
