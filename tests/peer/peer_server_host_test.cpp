// The peer server of a running application (the test host), driven with curl over 127.0.0.1: its
// session file, its token, its routes' refusals, its event stream and its port range.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/single_instance.h"
#include "peer/peer_server.h"
#include "ports/data_dirs.h"
#include "support/json.h"
#include "support/text.h"
#include "support/uuid.h"
#include "testing/file_text.h"
#include "testing/host_test.h"
#include "testing/peer_client.h"
#include "testing/streaming_child.h"

namespace quorvex::peer {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::mode_of;
using testing::peer_request;
using testing::PeerSessionSeen;
using testing::StreamingChild;
using testing::TestHostProcess;

std::string bearer(const std::string& token) { return "Bearer " + token; }

class PeerServerTest : public testing::HostTest {
 protected:
  fs::path config() const { return app_paths().config; }
  fs::path session_file() const { return config() / "peer-session.json"; }

  // The host's session, waited for.
  PeerSessionSeen session(TestHostProcess& host) {
    auto seen = testing::wait_for_peer_session(host, config());
    return seen ? *seen : PeerSessionSeen{};
  }
};

TEST_F(PeerServerTest, PublishesItsSessionPrivatelyAndRemovesItAtExit) {
  const PeerSessionSeen seen = session(host());
  ASSERT_GT(seen.port, 0);
  EXPECT_EQ(seen.base_url, "http://127.0.0.1:" + std::to_string(seen.port));
  EXPECT_EQ(parse_uuid(seen.token), seen.token) << "the token is a lower-case hyphenated UUID";
  EXPECT_EQ(seen.document["version"], 1);
  EXPECT_NE(host().stderr_text().find("[vantor-peer] listening on " + seen.base_url + "\n"), std::string::npos);
  EXPECT_EQ(mode_of(session_file()), 0600u);
  EXPECT_EQ(mode_of(config()), 0700u);

  const auto ended = host().close_and_wait();
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_FALSE(fs::exists(session_file()));
}

TEST_F(PeerServerTest, AnExitRightAfterTheStartLeavesNoSession) {
  // The exit may come before the server has written its file, or while it writes it.
  EXPECT_TRUE(host().call("vantor_desktop_platform").has_value());
  const auto ended = host().close_and_wait();
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_FALSE(fs::exists(session_file())) << ended.err;
}

TEST_F(PeerServerTest, AtExitASessionFileItNoLongerOwnsIsLeftAlone) {
  session(host());
  // Another start has written its own session meanwhile.
  const std::string later = R"({"baseUrl":"http://127.0.0.1:17840","port":17840,"token":"later","version":1})";
  std::ofstream(session_file()) << later;
  const auto ended = host().close_and_wait();
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_EQ(testing::read_text(session_file()), later);
}

TEST_F(PeerServerTest, AFolderLeftOpenToOthersIsMadePrivate) {
  fs::create_directories(config());
  ::chmod(config().c_str(), 0755);
  session(host());
  EXPECT_EQ(mode_of(config()), 0700u);
}

TEST_F(PeerServerTest, ReadyAnswersOnlyTheTokenOfThisStart) {
  const PeerSessionSeen first = session(host());
  const std::string ready = first.base_url + "/v1/ready";
  const auto answer = peer_request("GET", ready, bearer(first.token));
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json(), (Json{{"ok", true}, {"peerReady", true}, {"providerReady", false}}));

  struct Refused {
    const char* what;
    std::optional<std::string> authorization;
  };
  for (const Refused& refused : std::vector<Refused>{
           {"no header", std::nullopt},
           {"a wrong token", bearer(new_uuid_v4())},
           {"the token cut short", bearer(first.token.substr(0, first.token.size() - 1))},
           {"the token and more", bearer(first.token + "0")},
           {"another scheme", "Basic " + first.token},
           {"the bare token", first.token},
           {"an empty bearer", std::string("Bearer ")},
       }) {
    SCOPED_TRACE(refused.what);
    const auto got = peer_request("GET", ready, refused.authorization);
    EXPECT_EQ(got.status, 401);
    EXPECT_EQ(got.json(), (Json{{"ok", false}, {"error", "Unauthorized."}}));
  }
  // The scheme's case and spaces around the token do not matter.
  EXPECT_EQ(peer_request("GET", ready, "bearer   " + first.token + " ").status, 200);

  // A new start makes a new token, and the previous one is refused.
  ASSERT_EQ(host().close_and_wait().exit_code, 0);
  auto again = start_host();
  const PeerSessionSeen second = session(*again);
  EXPECT_NE(second.token, first.token);
  EXPECT_EQ(peer_request("GET", second.base_url + "/v1/ready", bearer(first.token)).status, 401);
  EXPECT_EQ(peer_request("GET", second.base_url + "/v1/ready", bearer(second.token)).status, 200);
}

TEST_F(PeerServerTest, ReadySaysWhetherTheHostProviderCanRun) {
  const PeerSessionSeen seen = session(host());
  const std::string ready = seen.base_url + "/v1/ready";
  struct Case {
    const char* what;
    Json llm;
    bool ready;
  };
  for (const Case& c : std::vector<Case>{
           {"a model and a key", Json{{"provider", "openrouter"}, {"model", "m"}, {"apiKey", "k"}}, true},
           {"a model and an endpoint", Json{{"model", "m"}, {"endpoint", "http://127.0.0.1:1/v1"}}, true},
           {"a key without a model", Json{{"provider", "openrouter"}, {"apiKey", "k"}}, false},
           {"nothing", Json(nullptr), false},
       }) {
    SCOPED_TRACE(c.what);
    answer_value(host().call("vantor_host_provider_set", Json{{"llm", c.llm}}));
    EXPECT_EQ(peer_request("GET", ready, bearer(seen.token)).json()["providerReady"], c.ready);
  }
}

TEST_F(PeerServerTest, RefusesUnknownPathsOtherMethodsAndBodiesThatAreNoObject) {
  const PeerSessionSeen seen = session(host());
  const std::string auth = bearer(seen.token);
  struct Case {
    const char* method;
    const char* path;
    std::optional<std::string> body;
    int status;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"GET", "/v1/nowhere", std::nullopt, 404, "Not found."},
           {"POST", "/v2/ready", std::string("{}"), 404, "Not found."},
           {"POST", "/v1/ready", std::string("{}"), 405, "Method not allowed."},
           {"DELETE", "/v1/events", std::nullopt, 405, "Method not allowed."},
           {"GET", "/v1/oneshot", std::nullopt, 405, "Method not allowed."},
           {"POST", "/v1/oneshot", std::string("[1, 2]"), 400, "Request body is not a JSON object."},
           {"POST", "/v1/attach", std::string("\"text\""), 400, "Request body is not a JSON object."},
           {"POST", "/v1/message", std::string("{not json"), 400, "Request body is not a JSON object."},
       }) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const auto got = peer_request(c.method, seen.base_url + c.path, auth, c.body);
    EXPECT_EQ(got.status, c.status) << got.body;
    EXPECT_EQ(got.json(), (Json{{"ok", false}, {"error", c.error}}));
  }
  // Without the token nothing else is told, not even whether the path exists.
  EXPECT_EQ(peer_request("GET", seen.base_url + "/v1/nowhere", std::nullopt).status, 401);
  // A wrong method is told which one the path takes.
  const auto wrong = peer_request("POST", seen.base_url + "/v1/ready", auth, std::string("{}"));
  EXPECT_NE(std::find(wrong.headers.begin(), wrong.headers.end(), "Allow: GET, HEAD"), wrong.headers.end());
}

TEST_F(PeerServerTest, TheEventStreamOpensWithPeerReadyThenCarriesPublishedEvents) {
  const PeerSessionSeen seen = session(host());
  // With nobody subscribed the event is dropped, and the command still answers null.
  EXPECT_EQ(answer_value(host().call("vantor_peer_publish_event", Json{{"event", {{"type", "early"}}}})), nullptr);

  StreamingChild stream("curl", testing::event_stream_args(seen.base_url + "/v1/events", seen.token));
  const std::string ready = "data: " + Json{{"baseUrl", seen.base_url}, {"type", "peer_ready"}}.dump() + "\n\n";
  ASSERT_TRUE(stream.wait_for_output(ready)) << stream.output() << stream.errors();

  const Json event = {{"type", "turn_finished"}, {"threadId", "chat-1"}, {"text", "line one\nline two"}};
  EXPECT_EQ(answer_value(host().call("vantor_peer_publish_event", Json{{"event", event}})), nullptr);
  const std::string published = "data: " + event.dump() + "\n\n";
  ASSERT_TRUE(stream.wait_for_output(published)) << stream.output();
  EXPECT_EQ(stream.output(), ready + published) << "the early event reached nobody";

  // Any JSON value goes out as it was given.
  EXPECT_EQ(answer_value(host().call("vantor_peer_publish_event", Json{{"event", 42}})), nullptr);
  ASSERT_TRUE(stream.wait_for_output(published + "data: 42\n\n")) << stream.output();
}

TEST_F(PeerServerTest, IdleConnectionsNeverKeepTheCommandLineFromAnAnswer) {
  const PeerSessionSeen seen = session(host());
  // A token holder's event stream: a connection whose request is being answered.
  StreamingChild stream("curl", testing::event_stream_args(seen.base_url + "/v1/events", seen.token));
  const std::string ready = "data: " + Json{{"baseUrl", seen.base_url}, {"type", "peer_ready"}}.dump() + "\n\n";
  ASSERT_TRUE(stream.wait_for_output(ready)) << stream.output() << stream.errors();

  // More idle connections than the server has places; some start a request head and stop there.
  constexpr int kIdle = 600;
  std::vector<int> idle;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(seen.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < kIdle; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << i;
    if (i % 8 == 0) {
      const std::string_view partial = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      ASSERT_EQ(::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL), static_cast<ssize_t>(partial.size()));
    }
  }

  // The command line's requests are answered, each on a connection of its own: awaited, not timed.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto answer = peer_request("GET", seen.base_url + "/v1/ready", bearer(seen.token));
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["peerReady"], true) << answer.body;
  }
  // The stream kept its place.
  const Json event = {{"type", "after_the_crowd"}};
  EXPECT_EQ(answer_value(host().call("vantor_peer_publish_event", Json{{"event", event}})), nullptr);
  EXPECT_TRUE(stream.wait_for_output(ready + "data: " + event.dump() + "\n\n")) << stream.output();
  for (int fd : idle) ::close(fd);
}

// The time each thread of the host has run so far (nanoseconds on a processor), by thread id, with
// its name ("vantor-peer").
struct ThreadRun {
  std::string name;
  long long ns = 0;
};

std::map<std::string, ThreadRun> thread_runs(pid_t pid) {
  std::map<std::string, ThreadRun> threads;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    ThreadRun seen;
    try {
      std::ifstream(task.path() / "comm") >> seen.name;
      std::ifstream(task.path() / "schedstat") >> seen.ns;
    } catch (const std::ios_base::failure&) {
      continue;  // the thread ended meanwhile
    }
    threads[task.path().filename().string()] = seen;
  }
  return threads;
}

TEST_F(PeerServerTest, OneThreadOfItsOwnReadsAndAnswersTheRequestsOfItsConnections) {
  const PeerSessionSeen seen = session(host());
  ASSERT_GT(seen.port, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(seen.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(seen.port) +
                              "\r\nAuthorization: " + bearer(seen.token) + "\r\n\r\n";
  // One answer, read whole: its head and the length it gives.
  auto ask = [&]() -> std::string {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return "";
    std::string got;
    char buffer[4096];
    for (;;) {
      const auto blank = got.find("\r\n\r\n");
      if (blank != std::string::npos) {
        const auto field = ascii_lower(got.substr(0, blank)).find("content-length: ");
        const std::size_t length = field == std::string::npos ? 0 : std::stoul(got.substr(field + 16));
        if (got.size() >= blank + 4 + length) return got;
      }
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  };
  ASSERT_EQ(ask().rfind("HTTP/1.1 200 ", 0), 0u);

  const auto before = thread_runs(host().pid());
  constexpr long kRequests = 200;
  for (long i = 0; i < kRequests; ++i) ASSERT_EQ(ask().rfind("HTTP/1.1 200 ", 0), 0u) << i;
  const auto after = thread_runs(host().pid());
  ::close(fd);

  // One of the peer server's threads ("vantor-peer", the listener's, then "vantor-peer-2", ...) read
  // and answered the requests (a receive and a send over loopback take it microseconds each): they
  // were not handed to the runtime's workers.
  int listener_threads = 0;
  long long busiest_peer_ns = 0;
  for (const auto& [id, now] : after) {
    if (now.name.rfind("vantor-peer", 0) != 0) continue;
    if (now.name == "vantor-peer") ++listener_threads;
    const auto was = before.find(id);
    busiest_peer_ns = std::max(busiest_peer_ns, now.ns - (was == before.end() ? 0 : was->second.ns));
  }
  ASSERT_EQ(listener_threads, 1) << "the host has one thread named vantor-peer";
  EXPECT_GE(busiest_peer_ns, kRequests * 2'000) << "the busiest peer thread ran " << busiest_peer_ns << " ns";
}

TEST_F(PeerServerTest, AStoppedPeerJobReachesOpenStreamsAndIsReplayedToNewOnes) {
  const PeerSessionSeen seen = session(host());
  const std::string events_url = seen.base_url + "/v1/events";
  StreamingChild open_before("curl", testing::event_stream_args(events_url, seen.token));
  ASSERT_TRUE(open_before.wait_for_output("peer_ready")) << open_before.errors();

  answer_value(host().call("test_host_peer_job", Json{{"jobId", "job-peer"}, {"threadId", "chat-9"}}));
  EXPECT_EQ(answer_value(host().call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", "job-peer"}}}})), 1);

  const Json live = {
      {"type", "session_cancelled"}, {"jobId", "job-peer"}, {"threadId", "chat-9"}, {"reason", "Stopped by you."}};
  ASSERT_TRUE(open_before.wait_for_output("data: " + live.dump() + "\n\n")) << open_before.output();

  StreamingChild opened_after("curl", testing::event_stream_args(events_url, seen.token));
  const std::string ready = "data: " + Json{{"baseUrl", seen.base_url}, {"type", "peer_ready"}}.dump() + "\n\n";
  const Json replayed = {{"type", "session_cancelled"}, {"jobId", "job-peer"}, {"reason", "Stopped by you."}};
  ASSERT_TRUE(opened_after.wait_for_output(ready + "data: " + replayed.dump() + "\n\n")) << opened_after.output();

  // A job the window runs itself is no peer's business: its stop reaches no stream.
  answer_value(host().call("test_host_peer_job", Json{{"jobId", "job-own"}, {"own", true}}));
  EXPECT_EQ(answer_value(host().call("vantor_roduzazed_cancel_job", Json{{"request", {{"jobId", "job-own"}}}})), 1);
  EXPECT_EQ(answer_value(host().call("vantor_peer_publish_event", Json{{"event", "marker"}})), nullptr);
  ASSERT_TRUE(opened_after.wait_for_output("data: \"marker\"\n\n")) << opened_after.output();
  EXPECT_EQ(opened_after.output(), ready + "data: " + replayed.dump() + "\n\ndata: \"marker\"\n\n");
}

// Ports the test holds itself, below the system's range of ephemeral ports: `count` consecutive
// ones bound and listening on 127.0.0.1, so the server finds them busy, and the one after them kept
// for the server: bound with SO_REUSEADDR and not listening, which a server that sets SO_REUSEADDR
// too may still bind while anyone else (another test picking its ports) is refused.
class BusyPorts {
 public:
  explicit BusyPorts(int count) {
    std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> first(20000, 30000);
    for (int attempt = 0; attempt < 200 && sockets_.empty(); ++attempt) {
      first_ = first(pick);
      bool all = true;
      for (int i = 0; i < count && all; ++i) all = hold(first_ + i, true);
      if (all && hold(first_ + count, false)) break;
      release();
    }
  }
  ~BusyPorts() { release(); }
  BusyPorts(const BusyPorts&) = delete;
  BusyPorts& operator=(const BusyPorts&) = delete;

  int first() const { return first_; }
  bool held() const { return !sockets_.empty(); }

 private:
  bool hold(int port, bool listening) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int reuse = listening ? 0 : 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && ::listen(fd, 4) != 0)) {
      ::close(fd);
      return false;
    }
    sockets_.push_back(fd);
    return true;
  }
  void release() {
    for (int fd : sockets_) ::close(fd);
    sockets_.clear();
  }

  int first_ = 0;
  std::vector<int> sockets_;
};

TEST_F(PeerServerTest, ABusyPortIsSkippedForTheNextOneOfTheRange) {
  BusyPorts busy(2);
  ASSERT_TRUE(busy.held());
  auto options = host_options();
  const int free_port = busy.first() + 2;
  options.env["QUORVEX_PEER_PORTS"] = std::to_string(busy.first()) + "-" + std::to_string(free_port);
  auto host = start_host(options);
  const PeerSessionSeen seen = session(*host);
  EXPECT_EQ(seen.port, free_port) << host->stderr_text();
  EXPECT_EQ(peer_request("GET", seen.base_url + "/v1/ready", bearer(seen.token)).status, 200);
}

TEST_F(PeerServerTest, AFullRangeFailsToStartAndWritesNoSession) {
  BusyPorts busy(2);
  ASSERT_TRUE(busy.held());
  auto options = host_options();
  const std::string range = std::to_string(busy.first()) + "-" + std::to_string(busy.first() + 1);
  options.env["QUORVEX_PEER_PORTS"] = range;
  auto host = start_host(options);
  const std::string failed = "[vantor-peer] failed to start: Could not bind Quorvex chat peer on 127.0.0.1:" + range + ".\n";
  EXPECT_TRUE(testing::wait_for_stderr(*host, failed)) << host->stderr_text();
  // Then why (the system's reason for the range's last port) and what it means for the user.
  const std::string why = "[vantor-peer] Could not listen on 127.0.0.1:" + std::to_string(busy.first() + 1) +
                          ": Address already in use. Quorvex runs on without its peer server: the command line and "
                          "local agents cannot reach it until it is started again with a port of the range free.\n";
  EXPECT_TRUE(testing::wait_for_stderr(*host, failed + why)) << host->stderr_text();
  // The application runs on without its peer server.
  EXPECT_EQ(answer_value(host->call("vantor_peer_publish_event", Json{{"event", 1}})), nullptr);
  EXPECT_FALSE(fs::exists(session_file()));
  EXPECT_EQ(host->stderr_text().find("listening on"), std::string::npos);
}

// Hosts that tests start side by side (each on a home of its own, as the harness makes them) never
// contend for a port, nor take one of the standard range from a person's app.
TEST(PeerServerOfTestHosts, HostsStartedTogetherEachListenOnAPortOfTheirOwnOutsideTheStandardRange) {
  std::vector<std::unique_ptr<TestHostProcess>> hosts;
  for (int i = 0; i < 4; ++i) hosts.push_back(std::make_unique<TestHostProcess>(testing::TestHostOptions{}));
  std::set<int> ports;
  for (auto& host : hosts) {
    const auto seen = testing::wait_for_peer_session(*host, host->home() / ".config" / ports::kProductFolderName);
    ASSERT_TRUE(seen) << host->stderr_text();
    EXPECT_TRUE(seen->port < kPeerFirstPort || seen->port > kPeerLastPort) << seen->port;
    EXPECT_EQ(peer_request("GET", seen->base_url + "/v1/ready", bearer(seen->token)).status, 200);
    ports.insert(seen->port);
  }
  EXPECT_EQ(ports.size(), hosts.size());
}

TEST_F(PeerServerTest, ASecondStartOnTheSameDataFolderLeavesTheFirstsSession) {
  const PeerSessionSeen first = session(host());
  {
    TestHostProcess second(host_options());
    const auto ended = second.close_and_wait();
    EXPECT_EQ(ended.exit_code, app::kNotTheInstanceExitCode) << ended.err;
    EXPECT_EQ(ended.err.find("[vantor-peer]"), std::string::npos) << ended.err;
  }
  const auto kept = testing::read_peer_session(config());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->token, first.token);
  EXPECT_EQ(peer_request("GET", first.base_url + "/v1/ready", bearer(first.token)).status, 200);
}

}  // namespace
}  // namespace quorvex::peer
