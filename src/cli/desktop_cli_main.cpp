#include "cli/desktop_cli_main.h"

#include <string.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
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

// On the blocking pool: a step for the setup's trace (copied into each job, which may outlive a
// cancelled task).
using Trace = std::function<void(std::string_view)>;
void note(const Trace& trace, const std::string& step) {
  if (trace) trace(step);
}

long long millis_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string_view readiness_word(PeerReadiness readiness) {
  switch (readiness) {
    case PeerReadiness::ready: return "ready";
    case PeerReadiness::peer_only: return "peer only";
    case PeerReadiness::unreachable: return "unreachable";
  }
  return "?";
}

// The session as the file holds it now.
runtime::Task<std::optional<PeerSession>> read_session(runtime::Runtime& runtime, const CliClientSetup& setup) {
  auto job = [file = setup.session_file, trace = setup.trace] {
    std::optional<PeerSession> session = read_peer_session(file);
    note(trace, session ? "session " + session->base_url : std::string("no session"));
    return session;
  };
  co_return co_await runtime.run_blocking(std::move(job));
}

runtime::Task<PeerReadiness> probe(runtime::Runtime& runtime, const PeerSession& session,
                                   const CliClientSetup& setup) {
  auto job = [session, timeout = setup.waits.probe_timeout, trace = setup.trace] {
    const auto start = Clock::now();
    const PeerReadiness readiness = probe_peer_ready(session, timeout);
    note(trace, "probe " + session.base_url + ": " + std::string(readiness_word(readiness)) + ", " +
                    std::to_string(millis_since(start)) + " ms");
    return readiness;
  };
  co_return co_await runtime.run_blocking(std::move(job));
}

// The application it started ended because another instance may hold the data folder.
bool another_instance(const CliClientSetup& setup, const AppEnding& ending) {
  return ending.exit_code && setup.read_exit_code && setup.read_exit_code(*ending.exit_code).another_instance;
}

// A session that answered, and whether its provider is ready too.
struct AnsweringSession {
  PeerSession session;
  PeerReadiness readiness = PeerReadiness::unreachable;
};

// What the wait for a session found: one that answered, else how the application it started
// ended, when it did.
struct PeerWait {
  std::optional<AnsweringSession> answering;
  std::optional<AppEnding> ending;
};

// Waits for a session that answers /v1/ready, starting the application once
// while there is none. Ends early with a ready session, or with a peer-only
// one; without one when no answer came in time, or at once when the
// application it started ended (after one more look at the session), unless
// it ended because another instance holds the data folder, which may still
// answer. The start error ends it too.
runtime::Task<Result<PeerWait>> wait_for_peer(runtime::Runtime& runtime, const CliClientSetup& setup) {
  const auto deadline = Clock::now() + setup.waits.peer_wait;
  bool launched = false;
  bool last_look = false;
  AppEndingWatch watch;
  PeerWait waited;
  while (true) {
    auto session = co_await read_session(runtime, setup);
    if (session) {
      AnsweringSession answering;
      answering.readiness = co_await probe(runtime, *session, setup);
      if (answering.readiness != PeerReadiness::unreachable) {
        answering.session = std::move(*session);
        waited.answering = std::move(answering);
        co_return waited;
      }
    }
    if (last_look) break;
    if (!launched) {
      launched = true;
      auto job = [launch = setup.launch_app, trace = setup.trace]() -> Result<AppEndingWatch> {
        Result<AppEndingWatch> started = launch ? launch() : Result<AppEndingWatch>(AppEndingWatch());
        note(trace, started.ok() ? std::string("app started") : "app not started: " + started.error());
        return started;
      };
      Result<AppEndingWatch> started = co_await runtime.run_blocking(std::move(job));
      if (!started.ok()) co_return Err(started);
      watch = std::move(*started);
    } else if (watch && !waited.ending) {
      waited.ending = watch();
      if (waited.ending) {
        auto told = [trace = setup.trace, text = app_ending_text(setup, *waited.ending)] { note(trace, text); };
        co_await runtime.run_blocking(std::move(told));
      }
      if (waited.ending && !another_instance(setup, *waited.ending)) {
        last_look = true;
        continue;
      }
    }
    co_await runtime::sleep_for(setup.waits.poll_pause);
    if (Clock::now() >= deadline) break;
  }
  if (watch && !waited.ending) waited.ending = watch();
  co_return waited;
}

// Settles on the session to send to: the one the peer wait found or, after a
// wait without an answer, whatever the file holds now if it answers. Then
// gives the provider its time; a provider still not ready after it is the
// server's to answer for.
runtime::Task<Result<PeerSession>> settle_session(runtime::Runtime& runtime, const CliClientSetup& setup) {
  auto waited = co_await wait_for_peer(runtime, setup);
  if (!waited.ok()) co_return Err(waited);
  AnsweringSession current;
  if (waited->answering) {
    current = std::move(*waited->answering);
  } else {
    auto session = co_await read_session(runtime, setup);
    if (!session) co_return Err(not_ready_error(setup, waited->ending));
    current.session = std::move(*session);
    current.readiness = co_await probe(runtime, current.session, setup);
    if (current.readiness == PeerReadiness::unreachable) co_return Err(not_ready_error(setup, waited->ending));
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

std::string not_ready_error(const CliClientSetup& setup, const std::optional<AppEnding>& ending) {
  const std::string advice = "Open the app once, then retry. " + setup.download_page_url;
  // The end of the app it started is the cause, and comes first; a cause with a remedy of its own
  // (no display to open the window on) names that remedy instead.
  if (ending) {
    std::string remedy = advice;
    if (ending->exit_code && setup.read_exit_code) {
      std::string own = setup.read_exit_code(*ending->exit_code).advice;
      if (!own.empty()) remedy = std::move(own);
    }
    return "Quorvex desktop could not start. " + app_ending_text(setup, *ending) + "\n    " + remedy;
  }
  return "Quorvex desktop did not become ready. " + advice;
}

std::string app_ending_text(const CliClientSetup& setup, const AppEnding& ending) {
  if (!ending.exit_code) {
    const char* name = ending.signal_number > 0 ? sigabbrev_np(ending.signal_number) : nullptr;
    return "The app it started was ended by " +
           (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(ending.signal_number)) + ".";
  }
  std::string text = "The app it started ended with exit code " + std::to_string(*ending.exit_code);
  const std::string meaning = setup.read_exit_code ? setup.read_exit_code(*ending.exit_code).meaning : "";
  if (!meaning.empty()) text += ": " + meaning;
  return text + ".";
}

runtime::Task<Result<CliRunOutcome>> desktop_cli_main(runtime::Runtime& runtime, CliInvocation invocation,
                                                      CliClientSetup setup) {
  auto session = co_await settle_session(runtime, setup);
  if (!session.ok()) co_return Err(session);
  const auto timeout =
      invocation.mode == CliMode::Handle ? setup.waits.handle_timeout : setup.waits.oneshot_timeout;
  auto job = [trace = setup.trace, session = std::move(*session), invocation, timeout] {
    const auto start = Clock::now();
    note(trace, "request " + std::string(cli_mode_word(invocation.mode)) + " to " + session.base_url);
    Result<Json> reply = send_peer_request(session, invocation, timeout);
    note(trace, (reply.ok() ? std::string("reply, ") : "no reply (" + reply.error() + "), ") +
                    std::to_string(millis_since(start)) + " ms");
    return reply;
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
