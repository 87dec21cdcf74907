#include "cli/desktop_cli_main.h"

#include <chrono>
#include <optional>
#include <utility>

#include "cli/cli_replies.h"
#include "cli/peer_readiness.h"
#include "cli/peer_request.h"
#include "cli/peer_session.h"
#include "runtime/timer.h"

namespace quorvex::cli {
namespace {

using Clock = std::chrono::steady_clock;

// The session as the file holds it now.
runtime::Task<std::optional<PeerSession>> read_session(runtime::Runtime& runtime, const CliClientSetup& setup) {
  auto job = [file = setup.session_file] { return read_peer_session(file); };
  co_return co_await runtime.run_blocking(std::move(job));
}

runtime::Task<PeerReadiness> probe(runtime::Runtime& runtime, const PeerSession& session,
                                   const CliClientSetup& setup) {
  auto job = [session, timeout = setup.waits.probe_timeout] { return probe_peer_ready(session, timeout); };
  co_return co_await runtime.run_blocking(std::move(job));
}

// A session that answered, and whether its provider is ready too.
struct AnsweringSession {
  PeerSession session;
  PeerReadiness readiness = PeerReadiness::unreachable;
};

// Waits for a session that answers /v1/ready, starting the application once
// while there is none. Ends early with a ready session, or with a peer-only
// one; none when no answer came in time. The start error ends it too.
runtime::Task<Result<std::optional<AnsweringSession>>> wait_for_peer(runtime::Runtime& runtime,
                                                                     const CliClientSetup& setup) {
  const auto deadline = Clock::now() + setup.waits.peer_wait;
  bool launched = false;
  while (true) {
    auto session = co_await read_session(runtime, setup);
    if (session) {
      AnsweringSession answering;
      answering.readiness = co_await probe(runtime, *session, setup);
      if (answering.readiness != PeerReadiness::unreachable) {
        answering.session = std::move(*session);
        co_return std::optional<AnsweringSession>(std::move(answering));
      }
    }
    if (!launched) {
      launched = true;
      auto job = [launch = setup.launch_app] { return launch ? launch() : Status(); };
      Status started = co_await runtime.run_blocking(std::move(job));
      if (!started.ok()) co_return Err(started);
    }
    co_await runtime::sleep_for(setup.waits.poll_pause);
    if (Clock::now() >= deadline) break;
  }
  co_return std::optional<AnsweringSession>();
}

// Settles on the session to send to: the one the peer wait found or, after a
// wait without an answer, whatever the file holds now if it answers. Then
// gives the provider its time; a provider still not ready after it is the
// server's to answer for.
runtime::Task<Result<PeerSession>> settle_session(runtime::Runtime& runtime, const CliClientSetup& setup) {
  auto waited = co_await wait_for_peer(runtime, setup);
  if (!waited.ok()) co_return Err(waited);
  AnsweringSession current;
  if (waited->has_value()) {
    current = std::move(**waited);
  } else {
    auto session = co_await read_session(runtime, setup);
    if (!session) co_return Err(not_ready_error(setup));
    current.session = std::move(*session);
    current.readiness = co_await probe(runtime, current.session, setup);
    if (current.readiness == PeerReadiness::unreachable) co_return Err(not_ready_error(setup));
  }
  const auto deadline = Clock::now() + setup.waits.provider_wait;
  while (current.readiness != PeerReadiness::ready && Clock::now() < deadline) {
    auto session = co_await read_session(runtime, setup);
    if (session) current.session = std::move(*session);
    co_await runtime::sleep_for(setup.waits.poll_pause);
    current.readiness = co_await probe(runtime, current.session, setup);
  }
  co_return std::move(current.session);
}

void write(const std::function<void(std::string_view)>& sink, const std::string& text) {
  if (sink && !text.empty()) sink(text);
}

}  // namespace

std::string not_ready_error(const CliClientSetup& setup) {
  return "Quorvex desktop did not become ready. Open the app once, then retry. " + setup.download_page_url;
}

runtime::Task<Result<CliRunOutcome>> desktop_cli_main(runtime::Runtime& runtime, CliInvocation invocation,
                                                      CliClientSetup setup) {
  auto session = co_await settle_session(runtime, setup);
  if (!session.ok()) co_return Err(session);
  const auto timeout =
      invocation.mode == CliMode::Handle ? setup.waits.handle_timeout : setup.waits.oneshot_timeout;
  auto job = [session = std::move(*session), invocation, timeout] {
    return send_peer_request(session, invocation, timeout);
  };
  Result<Json> reply = co_await runtime.run_blocking(std::move(job));
  if (!reply.ok()) co_return Err(reply);
  PrintedReply printed;
  if (invocation.mode == CliMode::Handle) {
    printed.out = format_handle_receipt(*reply, invocation.folder.string());
  } else {
    printed = read_oneshot_reply(*reply);
  }
  // A terminal that reads slowly may hold up the write; it waits off the runtime's workers.
  auto print = [output = setup.output, printed] {
    write(output.out, printed.out);
    write(output.err, printed.err);
  };
  co_await runtime.run_blocking(std::move(print));
  CliRunOutcome outcome;
  outcome.failed = printed.failed;
  co_return outcome;
}

}  // namespace quorvex::cli
