#pragma once
// Awaiting a task on a strand of its own (the strand of a connection whose state lives there) from a
// task on another executor, with the caller's Asio cancellation passed on (a race lost in
// until_cancelled, a task group's stop).
//
//   co_return co_await await_on_strand(state->strand, read_on_strand(state, wait));
//
// A plain co_spawn onto another executor passes cancellation on through a pointer into its
// completion handler, which a cancellation arriving as the spawned coroutine ends can reach after
// the handler is gone; here it goes through a signal that every pending hand-over keeps alive, and
// is raised on the strand.

#include <memory>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/runtime.h"

namespace quorvex::runtime {

template <class T>
Task<T> await_on_strand(Executor strand, Task<T> inner) {
  namespace asio = boost::asio;
  auto bridge = std::make_shared<asio::cancellation_signal>();
  asio::cancellation_state awaiting = co_await asio::this_coro::cancellation_state;
  asio::cancellation_slot caller = awaiting.slot();
  if (caller.is_connected()) {
    caller.assign([strand, bridge](asio::cancellation_type type) {
      asio::post(strand, [bridge, type] { bridge->emit(type); });
    });
  }
  struct Unhook {
    asio::cancellation_slot slot;
    ~Unhook() {
      if (slot.is_connected()) slot.clear();
    }
  } unhook{caller};
  co_return co_await asio::co_spawn(strand, std::move(inner),
                                    asio::bind_cancellation_slot(bridge->slot(), asio::use_awaitable));
}

}  // namespace quorvex::runtime
