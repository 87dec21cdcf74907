#pragma once
// The one DevTools connection to the agent browser: the protocol over the pipe the browser was
// started with (--remote-debugging-pipe: it reads commands on its descriptor 3 and writes on 4, each
// message a JSON text ended by a NUL byte), so that no port exists for another process to reach.
// Both of its descriptors are one end of a socket pair, whose other end is the connection's: a
// socket, unlike a pipe, cannot be opened again through /proc by another process. Requests go to the browser itself or, with a session
// id, to a target the connection is attached to (Target.attachToTarget with flatten); what the
// browser sends is read in the background and handed to the sessions that wait for it.
//
//   auto pipe = CdpPipe::open(executor, socket);
//   auto session = pipe->subscribe(session_id);         // "" for the browser's own
//   auto id = session->send("Runtime.evaluate", params);
//   CdpRead read = co_await session->read(40ms, cancel);  // an event, or the reply with `id`
//
// Every subscriber of a session reads all of its events and the replies to its own requests. The
// pipe keeps the table of attached targets (from Target.attachedToTarget and
// Target.detachedFromTarget, whichever session they arrive on); a detached session's subscribers
// read kClosed, as every subscriber does once the pipe ends (the browser closed its side, or a
// write failed). A watcher sees every message first, on the pipe's strand, and may send there at
// once (send_now), so what it sends goes out before anything a reader of that message sends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/cdp/cdp_message.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::browser {

struct CdpRead {
  enum class Kind {
    kMessage,    // `message` is an event of the session or a reply to one of the subscriber's requests
    kNothing,    // nothing arrived within the wait
    kClosed,     // the session was detached or the pipe ended, and nothing is left to read
    kCancelled,  // the caller's token was cancelled while waiting
  };
  Kind kind = Kind::kNothing;
  CdpMessage message;
};

// A target the pipe is attached to, as Target.attachedToTarget described it.
struct AttachedTarget {
  std::string target_id;
  std::string type;            // "page", "iframe", "worker", "service_worker", ...
  std::string parent_session;  // the session the attachment was reported on; empty: the browser's
  std::string opener_id;       // the target that opened it (a popup's opener); empty: none
  std::uint64_t order = 0;     // the attachment's place among all of the pipe's, from 1
};

class CdpPipe;

// One subscriber of one session. Dropping it stops the delivery to it; the session stays attached.
class CdpSession {
 public:
  struct State;
  CdpSession(std::shared_ptr<CdpPipe> pipe, std::shared_ptr<State> state);
  ~CdpSession();
  CdpSession(const CdpSession&) = delete;
  CdpSession& operator=(const CdpSession&) = delete;

  const std::string& session_id() const;
  // Sends {id, method, params, sessionId}; the id its reply will carry (read by this subscriber).
  std::int64_t send(std::string method, Json params);
  // The next message, waiting up to `wait` for one.
  runtime::Task<CdpRead> read(std::chrono::milliseconds wait, runtime::CancellationToken cancel);
  // Whether the session was detached or the pipe has ended.
  bool ended() const;

 private:
  std::shared_ptr<CdpPipe> pipe_;
  std::shared_ptr<State> state_;
};

class CdpPipe : public std::enable_shared_from_this<CdpPipe> {
 public:
  // Sees every message on the strand before the subscribers do.
  using Watcher = std::function<void(CdpPipe& pipe, const CdpMessage& message)>;

  // Starts reading and writing the socket (taken over) on a strand of `executor`.
  static std::shared_ptr<CdpPipe> open(const runtime::Executor& executor, int socket);
  ~CdpPipe();
  CdpPipe(const CdpPipe&) = delete;
  CdpPipe& operator=(const CdpPipe&) = delete;

  // Set before anything is sent; it runs on the strand.
  void set_watcher(Watcher watcher);

  // A subscriber of the session ("" the browser's own). A session that is not attached (any more)
  // reads kClosed at once.
  std::shared_ptr<CdpSession> subscribe(std::string session_id);

  // On the strand only (the watcher): sends a request whose reply nobody reads.
  void send_now(const std::string& session_id, std::string method, Json params);
  // From anywhere: the same, handed to the strand.
  void post_send(std::string session_id, std::string method, Json params);

  // The attached targets, readable from any thread.
  std::optional<std::string> session_of_target(const std::string& target_id) const;
  std::optional<AttachedTarget> attached_target(const std::string& session_id) const;
  // Whether the target's page crashed (Inspector.targetCrashed on its session, or Target.targetCrashed);
  // a crashed page answers no request again.
  bool target_crashed(const std::string& target_id) const;
  // How many attachments the pipe has seen so far.
  std::uint64_t attachments() const;
  // The page targets still attached that `opener_id` opened (popups), attached after the first
  // `since` attachments, in the order they came.
  std::vector<AttachedTarget> pages_opened_by(const std::string& opener_id, std::uint64_t since) const;
  // The frames in a process of their own (targets of type "iframe") still attached whose attachment
  // was reported on `parent_session`, in the order they came, each with its session id.
  std::vector<std::pair<std::string, AttachedTarget>> frames_attached_on(const std::string& parent_session) const;

  // Whether the browser's side has closed or a read or write failed.
  bool ended() const;
  // Closes our side: the browser sees the pipe end, the subscribers read kClosed.
  void close();

  struct State;

 private:
  friend class CdpSession;
  explicit CdpPipe(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quorvex::browser
