#pragma once
// One event loop that drives every long HTTP exchange (model streams, above
// all) on a single thread, however many run at once.
//
//   http::TransferLoop loop;                      // owned by the app, started here
//   http::LoopClient client = loop.client();      // cheap to copy into requests
//   auto transfer = client.start(std::move(request), body_sink, [](http::HttpOutcome outcome) { ... });
//   ...
//   transfer.resume();                            // after the body sink answered BodyTake::full
//   loop.stop();                                  // ends what runs (cancelled) and joins the thread
//
// Each exchange behaves as with HttpClient::perform: the same options, limits,
// time-outs, failure classes and texts; its head sink, body sink and done
// callback run on the loop's thread, in the order the bytes arrived. A body
// sink must not block: a receiver that has no room answers BodyTake::full and
// the exchange waits (its connection's flow control then holds the peer back)
// until resume(). The request's cancellation token ends the exchange promptly,
// even while its connection is silent. Transfers may be started from any
// thread; after stop() a start fails at once (HttpFailureKind::cancelled).
//
// The loop is a thread of its own rather than handlers on the runtime's
// workers: libcurl's multi handle must stay on one thread (on the workers it
// would need a strand and hand-offs around every call), and what libcurl does
// inside its callbacks (TLS, decompression, the stream's sinks) then never
// holds up a runtime worker. The thread sleeps in poll() on exactly the
// sockets libcurl asks for (CURLMOPT_SOCKETFUNCTION, CURLMOPT_TIMERFUNCTION)
// plus a wake-up pipe, and hands libcurl only the sockets that are ready, so
// the work per wake-up does not grow with the number of idle exchanges.
//
// The thread runs only while there is something to drive: once no exchange
// runs, waits for its start or is queued, and the loop has stayed so for its
// idle while, the thread ends, and the next start starts one again. The multi
// handle (and with it libcurl's connection cache and OpenSSL's start) stays,
// so an exchange after a pause reuses the connection the one before it left.
// A thread that ends hands back what the C library keeps for it: glibc keeps
// up to seven freed blocks of each size up to 1 KiB in a cache of each
// thread's own, which pin the pages they sit on until the thread ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_client.h"
#include "http/stream_body.h"
#include "runtime/runtime.h"

namespace quorvex::http {

using TransferDone = std::function<void(HttpOutcome outcome)>;

namespace detail {
class TransferLoopCore;
}

// One exchange started on a loop. Dropping it does not end the exchange:
// its request's cancellation token does.
class LoopTransfer {
 public:
  LoopTransfer() = default;

  // Lets the exchange go on after its body sink answered BodyTake::full.
  // Safe from any thread, and after the exchange ended.
  void resume() const;

 private:
  friend class LoopClient;
  LoopTransfer(std::weak_ptr<detail::TransferLoopCore> core, std::uint64_t id)
      : core_(std::move(core)), id_(id) {}
  std::weak_ptr<detail::TransferLoopCore> core_;
  std::uint64_t id_ = 0;
};

// Starts exchanges on a loop. A default-made client has no loop: every start
// fails at once (HttpFailureKind::other).
class LoopClient {
 public:
  LoopClient() = default;

  bool has_loop() const { return !core_.expired(); }

  // Starts `request`. Its body goes to request.on_body when set, else to
  // `body` (else it is kept in the outcome's response). `done` runs exactly
  // once with the outcome: on the loop's thread, or within this call when the
  // exchange cannot start (no loop, a stopped loop, a bad request).
  LoopTransfer start(HttpRequest request, StreamBodySink body, TransferDone done) const;
  // The same with a body sink that hears the end of each of libcurl's hand-overs (stream_body.h).
  LoopTransfer start_batched(HttpRequest request, BatchedBodySink body, TransferDone done) const;
  // The same, sent only once `delay` has passed (a reconnection that waits as its server asked);
  // the request's time-outs count from then, its cancellation token ends the wait as well.
  LoopTransfer start_after(std::chrono::milliseconds delay, HttpRequest request, StreamBodySink body,
                           TransferDone done) const;

 private:
  friend class TransferLoop;
  explicit LoopClient(std::weak_ptr<detail::TransferLoopCore> core) : core_(std::move(core)) {}
  std::weak_ptr<detail::TransferLoopCore> core_;
};

struct TransferLoopOptions {
  // Where an ended thread of the loop is joined, after which the free heap goes back to the system
  // (release_free_heap): a serial executor on the runtime's blocking pool. Without one the loop's
  // next thread to end, or stop(), joins it, and nothing more is given back.
  std::optional<runtime::SerialExecutor> joiner;
  // How long the loop stays with nothing to drive before its thread ends.
  std::chrono::milliseconds idle_end = kDefaultIdleEnd;

  // A turn's model exchanges follow one another with the host's own work between them (the
  // answer's tool calls, the next request's body): a few milliseconds each in a long turn. A thread
  // that lasts that long over them starts once for the turn's burst, not once a round.
  static constexpr std::chrono::milliseconds kDefaultIdleEnd{50};
};

class TransferLoop {
 public:
  TransferLoop();  // no thread until the first exchange
  explicit TransferLoop(TransferLoopOptions options);
  ~TransferLoop();  // stop()
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  LoopClient client() const;

  // Ends every exchange (each done callback gets HttpFailureKind::cancelled)
  // and joins the thread. Idempotent; not from the loop's own callbacks.
  void stop();

  // How many threads the loop has started so far (one for each burst of exchanges).
  std::uint64_t threads_started() const;

  // The loop's latest steps as text (transfer_journal.h), for a caller whose exchange never ended.
  std::string journal() const;

 private:
  std::shared_ptr<detail::TransferLoopCore> core_;
};

}  // namespace quorvex::http
