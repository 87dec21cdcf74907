// The transfer loop: many exchanges on one thread, each with its own body in
// order; cancellation, early hang-ups, a receiver that holds its exchange
// back, the blocking client's limits and texts, exchanges sent after a wait,
// and stopping the loop.
#include "http/transfer_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cancellation.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"

namespace quorvex::http {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

// What one exchange on the loop gave: its body as delivered and its outcome.
struct Received {
  std::mutex mutex;
  std::condition_variable changed;
  std::string body;
  std::size_t pieces = 0;
  std::optional<HttpOutcome> outcome;

  StreamBodySink sink() {
    return [this](std::string_view chunk) {
      std::lock_guard<std::mutex> lock(mutex);
      body.append(chunk);
      ++pieces;
      changed.notify_all();
      return BodyTake::taken;
    };
  }
  TransferDone done() {
    return [this](HttpOutcome result) {
      std::lock_guard<std::mutex> lock(mutex);
      outcome = std::move(result);
      changed.notify_all();
    };
  }
  // Waits (bounded, against a hang) until `ready` holds.
  template <class Ready>
  bool wait(Ready ready) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return ready(*this); });
  }
  bool wait_done() {
    return wait([](const Received& r) { return r.outcome.has_value(); });
  }
};

// The body "/numbered?<n>" sends: 40 pieces naming the exchange and their place.
std::string numbered_piece(const std::string& n, int i) { return "<" + n + ":" + std::to_string(i) + ">"; }
std::string numbered_body(const std::string& n) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += numbered_piece(n, i);
  return body;
}

void route_numbered(LocalHttpServer& server) {
  server.route("GET", "/numbered", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/plain");
    for (int i = 0; i < 40; ++i) {
      out.write(numbered_piece(request.query, i));
      if (i % 8 == 0) out.pause(1ms);  // lets the exchanges interleave
    }
  });
}

// Sends pieces until the client goes away; `gone` turns true then.
void route_endless(LocalHttpServer& server, std::shared_ptr<std::atomic<bool>> gone) {
  server.route("GET", "/endless", [gone](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/plain");
    while (!out.client_gone()) {
      out.write("tick;");
      out.pause(2ms);
    }
    *gone = true;
  });
}

HttpRequest get(const LocalHttpServer& server, const std::string& target) {
  HttpRequest request;
  request.url = server.url(target);
  return request;
}

class TransferLoopTest : public ::testing::Test {
 protected:
  LocalHttpServer server;
  TransferLoop loop;
};

TEST_F(TransferLoopTest, ManyExchangesEachGetTheirOwnBodyInOrder) {
  route_numbered(server);
  constexpr int kStarters = 4;
  constexpr int kEach = 12;
  std::vector<std::unique_ptr<Received>> received;
  for (int i = 0; i < kStarters * kEach; ++i) received.push_back(std::make_unique<Received>());
  // Started from several threads at once.
  std::vector<std::thread> starters;
  for (int s = 0; s < kStarters; ++s) {
    starters.emplace_back([&, s] {
      LoopClient client = loop.client();
      for (int k = 0; k < kEach; ++k) {
        const int n = s * kEach + k;
        client.start(get(server, "/numbered?" + std::to_string(n)), received[n]->sink(), received[n]->done());
      }
    });
  }
  for (auto& starter : starters) starter.join();
  for (std::size_t n = 0; n < received.size(); ++n) {
    Received& r = *received[n];
    ASSERT_TRUE(r.wait_done()) << n;
    ASSERT_TRUE(r.outcome->ok()) << n << ": " << r.outcome->failure->text;
    EXPECT_EQ(r.outcome->response.status, 200) << n;
    EXPECT_EQ(r.body, numbered_body(std::to_string(n))) << n;
    EXPECT_TRUE(r.outcome->response.body.empty()) << n;  // the sink had it
  }
}

TEST_F(TransferLoopTest, CancellingOneExchangeLeavesTheOthersWhole) {
  route_numbered(server);
  auto gone = std::make_shared<std::atomic<bool>>(false);
  route_endless(server, gone);
  LoopClient client = loop.client();

  Received endless;
  runtime::CancellationToken cancel;
  HttpRequest endless_request = get(server, "/endless");
  endless_request.cancel = cancel;
  client.start(std::move(endless_request), endless.sink(), endless.done());
  std::vector<std::unique_ptr<Received>> others;
  for (int n = 0; n < 8; ++n) {
    others.push_back(std::make_unique<Received>());
    client.start(get(server, "/numbered?" + std::to_string(n)), others.back()->sink(), others.back()->done());
  }
  ASSERT_TRUE(endless.wait([](const Received& r) { return r.pieces > 0 || r.outcome; }));
  cancel.cancel();
  ASSERT_TRUE(endless.wait_done());
  ASSERT_FALSE(endless.outcome->ok());
  EXPECT_EQ(endless.outcome->failure->kind, HttpFailureKind::cancelled);
  EXPECT_EQ(endless.outcome->failure->text, "the request was cancelled");
  for (std::size_t n = 0; n < others.size(); ++n) {
    ASSERT_TRUE(others[n]->wait_done()) << n;
    ASSERT_TRUE(others[n]->outcome->ok()) << n << ": " << others[n]->outcome->failure->text;
    EXPECT_EQ(others[n]->body, numbered_body(std::to_string(n))) << n;
  }
  server.stop();  // returns once the endless handler saw the client go
  EXPECT_TRUE(gone->load());
}

TEST_F(TransferLoopTest, APeerThatHangsUpEarlyIsReported) {
  route_numbered(server);
  server.route("GET", "/cut", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Length", "100");
    out.write("only part");
    out.close_abruptly();
  });
  server.route("GET", "/cut-chunked", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/event-stream");
    out.write("data: one\n\n");
    out.close_abruptly();  // the last chunk never comes
  });
  server.route("GET", "/hang-up",
               [](const RecordedRequest&, HttpResponseWriter& out) { out.close_abruptly(); });
  const struct {
    const char* target;
    HttpFailureKind kind;
    const char* body;
  } cases[] = {
      {"/cut", HttpFailureKind::body, "only part"},
      {"/cut-chunked", HttpFailureKind::body, "data: one\n\n"},
      {"/hang-up", HttpFailureKind::other, ""},
  };
  LoopClient client = loop.client();
  std::vector<std::unique_ptr<Received>> broken;
  std::vector<std::unique_ptr<Received>> whole;
  for (const auto& c : cases) {
    broken.push_back(std::make_unique<Received>());
    client.start(get(server, c.target), broken.back()->sink(), broken.back()->done());
    whole.push_back(std::make_unique<Received>());
    client.start(get(server, "/numbered?w"), whole.back()->sink(), whole.back()->done());
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Received& r = *broken[i];
    ASSERT_TRUE(r.wait_done()) << cases[i].target;
    ASSERT_FALSE(r.outcome->ok()) << cases[i].target;
    EXPECT_EQ(r.outcome->failure->kind, cases[i].kind) << cases[i].target << ": " << r.outcome->failure->text;
    EXPECT_EQ(r.body, cases[i].body) << cases[i].target;
    ASSERT_TRUE(whole[i]->wait_done());
    EXPECT_TRUE(whole[i]->outcome->ok());
    EXPECT_EQ(whole[i]->body, numbered_body("w"));
  }
}

TEST_F(TransferLoopTest, AFullReceiverHoldsItsExchangeUntilResumed) {
  route_numbered(server);
  // The receiver answers "full" the first time each of these pieces comes.
  struct Holding {
    std::mutex mutex;
    std::condition_variable held;
    std::string body;
    int offered = 0;
    int holds = 0;
    bool waiting_for_resume = false;
    std::optional<HttpOutcome> outcome;
  };
  auto holding = std::make_shared<Holding>();
  StreamBodySink sink = [holding](std::string_view chunk) {
    std::lock_guard<std::mutex> lock(holding->mutex);
    const int offer = holding->offered++;
    if (offer == 0 || offer == 3 || offer == 6) {
      ++holding->holds;
      holding->waiting_for_resume = true;
      holding->held.notify_all();
      return BodyTake::full;
    }
    holding->body.append(chunk);
    return BodyTake::taken;
  };
  TransferDone done = [holding](HttpOutcome outcome) {
    std::lock_guard<std::mutex> lock(holding->mutex);
    holding->outcome = std::move(outcome);
    holding->held.notify_all();
  };
  LoopTransfer transfer = loop.client().start(get(server, "/numbered?h"), sink, done);
  for (;;) {
    std::unique_lock<std::mutex> lock(holding->mutex);
    ASSERT_TRUE(
        holding->held.wait_for(lock, 20s, [&] { return holding->waiting_for_resume || holding->outcome; }));
    if (holding->outcome) break;
    holding->waiting_for_resume = false;
    lock.unlock();
    transfer.resume();
  }
  ASSERT_TRUE(holding->outcome->ok()) << holding->outcome->failure->text;
  EXPECT_GE(holding->holds, 1);                  // libcurl may join the pieces into fewer than seven
  EXPECT_EQ(holding->body, numbered_body("h"));  // every held piece came again, in its place
}

// A body sent in bursts, each burst many HTTP chunks in one write: the sink hears the end of each
// of libcurl's hand-overs once, after every piece of it and never inside a burst, and the last
// before the exchange's end.
TEST_F(TransferLoopTest, ABatchedSinkHearsEachReadEndOnceAfterItsPieces) {
  constexpr int kBursts = 4;
  constexpr int kPieces = 25;
  // Every piece six bytes: "[b.ii]".
  const auto piece = [](int burst, int i) {
    return "[" + std::to_string(burst) + "." + (i < 10 ? "0" : "") + std::to_string(i) + "]";
  };
  constexpr std::size_t kBurstBytes = kPieces * 6;
  std::string expected;
  for (int b = 0; b < kBursts; ++b) {
    for (int i = 0; i < kPieces; ++i) expected += piece(b, i);
  }
  server.route("GET", "/bursts", [&](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/event-stream");
    out.send_head();
    for (int b = 0; b < kBursts; ++b) {
      std::vector<std::string> burst;
      for (int i = 0; i < kPieces; ++i) burst.push_back(piece(b, i));
      out.write_together(burst);
      out.pause(20ms);  // lets the client read each burst apart (it need not)
    }
  });
  struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::string body;
    int takes = 0;
    std::vector<std::size_t> bytes_at_ends;  // how much of the body had been taken at each read's end
    bool ended_after_done = false;
    std::optional<HttpOutcome> outcome;
  };
  auto log = std::make_shared<Log>();
  BatchedBodySink sink;
  sink.take = [log](std::string_view chunk) {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->body.append(chunk);
    ++log->takes;
    return BodyTake::taken;
  };
  sink.batch_end = [log] {
    std::lock_guard<std::mutex> lock(log->mutex);
    if (log->outcome) log->ended_after_done = true;
    log->bytes_at_ends.push_back(log->body.size());
  };
  TransferDone done = [log](HttpOutcome outcome) {
    std::lock_guard<std::mutex> lock(log->mutex);
    log->outcome = std::move(outcome);
    log->changed.notify_all();
  };
  loop.client().start_batched(get(server, "/bursts"), std::move(sink), std::move(done));
  std::unique_lock<std::mutex> lock(log->mutex);
  ASSERT_TRUE(log->changed.wait_for(lock, 20s, [&] { return log->outcome.has_value(); }));
  ASSERT_TRUE(log->outcome->ok()) << log->outcome->failure->text;
  EXPECT_EQ(log->body, expected);
  ASSERT_FALSE(log->bytes_at_ends.empty());
  EXPECT_LE(log->bytes_at_ends.size(), static_cast<std::size_t>(kBursts));  // one per read, not per piece
  EXPECT_GT(log->takes, static_cast<int>(log->bytes_at_ends.size()));
  std::size_t before = 0;
  for (std::size_t at : log->bytes_at_ends) {
    EXPECT_GT(at, before);                 // each read's end follows pieces of its own
    EXPECT_EQ(at % kBurstBytes, 0u) << at;  // and ends whole bursts only
    before = at;
  }
  EXPECT_EQ(log->bytes_at_ends.back(), expected.size());  // the last pieces were passed on before the end
  EXPECT_FALSE(log->ended_after_done);
}

TEST_F(TransferLoopTest, LimitsAndFailuresReadAsTheBlockingClientReadsThem) {
  server.route("GET", "/big", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, std::string(5000, 'x'));
  });
  server.route("GET", "/big-error", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(500, std::string(5000, 'e'));
  });
  server.route("GET", "/silent-head",
               [](const RecordedRequest&, HttpResponseWriter& out) { out.pause(10s); });
  server.route("GET", "/silent-body", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    out.write("first");
    out.pause(10s);
  });
  server.route("GET", "/ok",
               [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(201, "fine"); });

  HttpRequest big = get(server, "/big");
  big.max_body_bytes = 100;
  HttpRequest big_error = get(server, "/big-error");
  big_error.max_error_body_bytes = 64;
  HttpRequest no_head = get(server, "/silent-head");
  no_head.head_timeout = 200ms;
  HttpRequest stalled = get(server, "/silent-body");
  stalled.idle_timeout = 200ms;
  HttpRequest whole = get(server, "/silent-body");
  whole.timeout = 200ms;
  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/";
  HttpRequest bad_header = get(server, "/ok");
  bad_header.headers = {{"X-A", "1\nX-B: 2"}};
  HttpRequest cancelled = get(server, "/ok");
  cancelled.cancel = runtime::CancellationToken();
  cancelled.cancel->cancel();

  const struct {
    const char* name;
    HttpRequest request;
  } cases[] = {
      {"body limit", big},        {"error body limit", big_error}, {"head time-out", no_head},
      {"idle time-out", stalled}, {"whole time-out", whole},       {"refused", refused},
      {"bad header", bad_header}, {"cancelled first", cancelled},  {"plain", get(server, "/ok")},
  };
  std::vector<std::unique_ptr<Received>> received;
  for (const auto& c : cases) {
    received.push_back(std::make_unique<Received>());
    loop.client().start(c.request, {}, received.back()->done());
  }
  HttpClient client;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const HttpOutcome expected = client.perform(cases[i].request);
    Received& r = *received[i];
    ASSERT_TRUE(r.wait_done()) << cases[i].name;
    const HttpOutcome& got = *r.outcome;
    ASSERT_EQ(got.ok(), expected.ok()) << cases[i].name;
    if (!expected.ok()) {
      EXPECT_EQ(got.failure->kind, expected.failure->kind) << cases[i].name;
      // libcurl's detail after ": " names elapsed milliseconds, which differ from run to run.
      auto stable = [](const std::string& text) { return text.substr(0, text.find(": ")); };
      EXPECT_EQ(stable(got.failure->text), stable(expected.failure->text)) << cases[i].name;
    }
    EXPECT_EQ(got.response.status, expected.response.status) << cases[i].name;
    EXPECT_EQ(got.response.body, expected.response.body) << cases[i].name;
  }
}

TEST_F(TransferLoopTest, ADelayedExchangeIsSentOnceItsWaitIsOverAndCanBeCancelledMeanwhile) {
  route_numbered(server);
  LoopClient client = loop.client();
  // Its time-outs count from the send: a head time-out shorter than the wait does not fire.
  Received delayed;
  HttpRequest request = get(server, "/numbered?d");
  request.head_timeout = 800ms;
  const auto started = std::chrono::steady_clock::now();
  client.start_after(1000ms, std::move(request), delayed.sink(), delayed.done());
  Received at_once;
  client.start(get(server, "/numbered?now"), at_once.sink(), at_once.done());
  ASSERT_TRUE(delayed.wait_done());
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1000ms);
  ASSERT_TRUE(delayed.outcome->ok()) << delayed.outcome->failure->text;
  EXPECT_EQ(delayed.body, numbered_body("d"));
  ASSERT_TRUE(at_once.wait_done());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "now");  // the other exchange did not wait for it

  // Cancelled while it waits: it ends at once and is never sent.
  Received cancelled;
  runtime::CancellationToken cancel;
  HttpRequest waiting = get(server, "/numbered?never");
  waiting.cancel = cancel;
  client.start_after(std::chrono::hours(1), std::move(waiting), cancelled.sink(), cancelled.done());
  cancel.cancel();
  ASSERT_TRUE(cancelled.wait_done());
  EXPECT_EQ(cancelled.outcome->failure->kind, HttpFailureKind::cancelled);

  // Stopping the loop ends what waits.
  Received stopped;
  client.start_after(std::chrono::hours(1), get(server, "/numbered?never"), stopped.sink(), stopped.done());
  loop.stop();
  ASSERT_TRUE(stopped.outcome.has_value());
  EXPECT_EQ(stopped.outcome->failure->kind, HttpFailureKind::cancelled);
  EXPECT_EQ(server.request_count("/numbered"), 2u);
}

TEST_F(TransferLoopTest, StoppingEndsWhatRunsAndRefusesWhatComesLater) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  route_endless(server, gone);
  Received endless;
  loop.client().start(get(server, "/endless"), endless.sink(), endless.done());
  ASSERT_TRUE(endless.wait([](const Received& r) { return r.pieces > 0 || r.outcome; }));
  loop.stop();
  {
    std::lock_guard<std::mutex> lock(endless.mutex);
    ASSERT_TRUE(endless.outcome.has_value());  // before stop() returned
    EXPECT_EQ(endless.outcome->failure->kind, HttpFailureKind::cancelled);
  }

  Received late;
  loop.client().start(get(server, "/endless"), late.sink(), late.done());
  ASSERT_TRUE(late.outcome.has_value());  // within the call
  EXPECT_EQ(late.outcome->failure->kind, HttpFailureKind::cancelled);

  Received nowhere;
  LoopClient().start(get(server, "/endless"), nowhere.sink(), nowhere.done());
  ASSERT_TRUE(nowhere.outcome.has_value());
  EXPECT_EQ(nowhere.outcome->failure->kind, HttpFailureKind::other);
  EXPECT_EQ(nowhere.outcome->failure->text, "no HTTP transfer loop runs for this request");
}

// The steps of the journal's text (transfer_journal.h) as step name, exchange and value.
struct JournalStep {
  std::string step;
  std::uint64_t id = 0;
  long long value = 0;
  bool operator==(const JournalStep&) const = default;
};
void PrintTo(const JournalStep& step, std::ostream* out) { *out << step.step << " #" << step.id << " " << step.value; }
std::vector<JournalStep> journal_steps(const std::string& text) {
  std::vector<JournalStep> steps;
  static const std::regex line(R"(^  \+[0-9.]+ ms  ([a-z ]+)  #([0-9]+)  (-?[0-9]+)$)");
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);) {
    std::smatch match;
    if (std::regex_match(each, match, line))
      steps.push_back({match[1].str(), std::stoull(match[2].str()), std::stoll(match[3].str())});
  }
  return steps;
}
std::vector<JournalStep> steps_of(const std::vector<JournalStep>& steps, std::uint64_t id) {
  std::vector<JournalStep> own;
  for (const JournalStep& step : steps)
    if (step.id == id && step.step != "poll waits" && step.step != "poll woke") own.push_back(step);
  return own;
}

TEST_F(TransferLoopTest, TheJournalNamesTheLastStepOfAnExchangeThatNeverGetsItsHead) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.route("GET", "/held", [released](const RecordedRequest&, HttpResponseWriter& out) {
    released.wait_for(20s);
    out.respond(200, "late");
  });
  server.route("GET", "/quick", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, "quick"); });

  Received quick;
  loop.client().start(get(server, "/quick"), quick.sink(), quick.done());
  ASSERT_TRUE(quick.wait_done());
  Received held;
  loop.client().start(get(server, "/held"), held.sink(), held.done());
  ASSERT_TRUE(quorvex::testing::eventually([&] { return server.request_count("/held") == 1; }));

  // The answered exchange went through every step; the held one stops once libcurl has it, the
  // loop's thread waiting in poll on its socket.
  const std::vector<JournalStep> answered{{"queued", 1, 0}, {"taken", 1, 0},   {"added", 1, 0},
                                          {"head", 1, 200}, {"done", 1, 0},    {"done returned", 1, 0}};
  EXPECT_TRUE(quorvex::testing::eventually([&] { return steps_of(journal_steps(loop.journal()), 1) == answered; }))
      << loop.journal();
  const std::vector<JournalStep> steps = journal_steps(loop.journal());
  EXPECT_EQ(steps_of(steps, 2), (std::vector<JournalStep>{{"queued", 2, 0}, {"taken", 2, 0}, {"added", 2, 0}}))
      << loop.journal();
  EXPECT_TRUE(quorvex::testing::eventually([&] {
    const std::vector<JournalStep> now = journal_steps(loop.journal());
    return !now.empty() && now.back().step == "poll waits";
  })) << loop.journal();

  release.set_value();
  ASSERT_TRUE(held.wait_done());
  // The callback's return is noted once it has returned, after the outcome reached the test.
  const std::vector<JournalStep> ended{{"queued", 2, 0}, {"taken", 2, 0}, {"added", 2, 0},
                                       {"head", 2, 200}, {"done", 2, 0},  {"done returned", 2, 0}};
  EXPECT_TRUE(quorvex::testing::eventually([&] { return steps_of(journal_steps(loop.journal()), 2) == ended; }))
      << loop.journal();
}

}  // namespace
}  // namespace quorvex::http
