#include "cli/cli_client.h"

#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "support/json.h"
#include "support/peer_proof.h"
#include "testing/file_text.h"
#include "testing/local_http_server.h"
#include "testing/temp_dir.h"

namespace quorvex::cli {
namespace {

using namespace std::chrono_literals;
using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;

constexpr const char* kPeerToken = "6b1f0e2a-9c4d-4f7e-8a3b-2d5c7e9f1a04";
constexpr const char* kDownloadPage = "https://downloads.example.test/quorvex";

TEST(CliHeader, NamesTheModeAndTheFolder) {
  const struct {
    std::filesystem::path folder;
    CliMode mode;
    std::string expected;
  } cases[] = {
      {"/home/ana/shop", CliMode::Handle, "\n  Quorvex handle  shop\n  /home/ana/shop\n\n"},
      {"/home/ana/shop/", CliMode::Oneshot, "\n  Quorvex oneshot  shop\n  /home/ana/shop/\n\n"},
      {"/", CliMode::Handle, "\n  Quorvex handle  /\n  /\n\n"},
      {"/home/ana/..", CliMode::Handle, "\n  Quorvex handle  /home/ana/..\n  /home/ana/..\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli_header_text(CliInvocation{c.folder, "go", c.mode}), c.expected) << c.folder;
  }
}

// The running instance as the client sees it: a peer server on 127.0.0.1 and the session file
// in a configuration folder of the test's own. The client's waits are shortened.
class CliClient : public ::testing::Test {
 protected:
  CliClient() {
    setup_.session_file = config_.path() / "peer-session.json";
    setup_.download_page_url = kDownloadPage;
    setup_.waits.peer_wait = 1500ms;
    setup_.waits.provider_wait = 1500ms;
    setup_.waits.poll_pause = 20ms;
    setup_.waits.probe_timeout = 10'000ms;  // reached only by a server that never answers
    setup_.launch_app = [this] {
      ++launches_;
      return on_launch_ ? on_launch_() : Result<AppEndingWatch>(AppEndingWatch());
    };
    setup_.output.out = [this](std::string_view text) {
      std::lock_guard lock(output_mutex_);
      out_ += text;
    };
    setup_.output.err = [this](std::string_view text) {
      std::lock_guard lock(output_mutex_);
      err_ += text;
    };
  }

  void publish_session(const std::string& base_url) {
    testing::write_text(setup_.session_file,
                        Json{{"baseUrl", base_url}, {"token", kPeerToken}, {"version", 1}}.dump(2));
    ::chmod(setup_.session_file.c_str(), 0600);
  }

  // The app's proof of the token for the client's nonce.
  void serve_proof() {
    server_.route("GET", std::string(kPeerProofPath), [](const RecordedRequest& request, HttpResponseWriter& out) {
      out.respond(200, Json{{"proof", peer_token_proof(kPeerToken, request.header(kPeerProofNonceHeader))}}.dump(),
                  "application/json");
    });
  }

  // /v1/ready answers with these flags, to the session's token only, and the proof beside it.
  void serve_ready(bool provider_ready) {
    serve_proof();
    server_.route("GET", "/v1/ready", [provider_ready](const RecordedRequest& request, HttpResponseWriter& out) {
      if (request.header("Authorization") != std::string("Bearer ") + kPeerToken) {
        out.respond(401, R"({"ok":false,"error":"unauthorized"})", "application/json");
        return;
      }
      out.respond(200, Json{{"ok", true}, {"peerReady", true}, {"providerReady", provider_ready}}.dump(),
                  "application/json");
    });
  }

  void answer(const std::string& path, int status, const std::string& body) {
    server_.route("POST", path, [status, body](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(status, body, "application/json");
    });
  }

  Result<int> run(CliMode mode, const std::string& prompt = "Add a dark theme") {
    return run_cli_command(CliInvocation{folder_, prompt, mode}, setup_);
  }

  std::string out_after_header(CliMode mode) const {
    const std::string header = cli_header_text(CliInvocation{folder_, "x", mode});
    EXPECT_EQ(out_.substr(0, header.size()), header);
    return out_.substr(std::min(header.size(), out_.size()));
  }

  std::string not_ready() const {
    return std::string("Quorvex desktop did not become ready. Open the app once, then retry. ") + kDownloadPage;
  }

  testing::TempDir config_;
  std::filesystem::path folder_ = "/home/ana/shop";
  LocalHttpServer server_;
  CliClientSetup setup_;
  std::atomic<int> launches_{0};
  std::function<Result<AppEndingWatch>()> on_launch_;
  std::mutex output_mutex_;
  std::string out_;
  std::string err_;
};

TEST_F(CliClient, SendsTheOneshotToAReadyPeerAndPrintsTheReply) {
  publish_session(server_.base_url());
  serve_ready(true);
  answer("/v1/oneshot", 200, R"({"ok":true,"assistantText":"The theme is in.","status":"turn_complete"})");

  const auto code = run(CliMode::Oneshot, "Add a dark theme");
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(out_after_header(CliMode::Oneshot), "The theme is in.\n");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(launches_, 0);

  ASSERT_EQ(server_.request_count("/v1/oneshot"), 1u);
  for (const auto& request : server_.requests()) {
    if (request.path != "/v1/oneshot") continue;
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kPeerToken);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(Json::parse(request.body), (Json{{"folder", "/home/ana/shop"}, {"prompt", "Add a dark theme"}}));
  }
}

TEST_F(CliClient, HandsTheTaskOverAndPrintsTheReceipt) {
  publish_session(server_.base_url());
  serve_ready(true);
  answer("/v1/handle", 200, R"({"ok":true,"threadId":"thread-42"})");

  const auto code = run(CliMode::Handle);
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(out_after_header(CliMode::Handle),
            "  \u2714 Roduzazed Lite is on it.\n  Folder  /home/ana/shop\n  Chat    thread-42\n"
            "\n  Come back in Quorvex when you want the result.\n\n");
  EXPECT_EQ(server_.request_count("/v1/oneshot"), 0u);
}

TEST_F(CliClient, WaitsForTheProviderOfAPeerThatIsUpAlready) {
  publish_session(server_.base_url());
  serve_proof();
  std::atomic<int> probes{0};
  server_.route("GET", "/v1/ready", [&probes](const RecordedRequest&, HttpResponseWriter& out) {
    const bool provider_ready = ++probes >= 3;
    out.respond(200, Json{{"ok", true}, {"peerReady", true}, {"providerReady", provider_ready}}.dump(),
                "application/json");
  });
  answer("/v1/handle", 200, R"({"ok":true})");
  setup_.waits.peer_wait = 3'600'000ms;  // never reached: the peer answers at once
  setup_.waits.provider_wait = 3'600'000ms;

  const auto code = run(CliMode::Handle);
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(probes, 3);
  EXPECT_EQ(server_.request_count("/v1/handle"), 1u);
  EXPECT_EQ(launches_, 0);
}

TEST_F(CliClient, SendsTheRequestWhenTheProviderStaysUnready) {
  publish_session(server_.base_url());
  serve_ready(false);
  answer("/v1/oneshot", 503, R"({"ok":false,"error":"No model provider is connected."})");
  setup_.waits.provider_wait = 200ms;

  const auto code = run(CliMode::Oneshot);
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error(), "No model provider is connected.");
  EXPECT_EQ(server_.request_count("/v1/oneshot"), 1u);
  EXPECT_GE(server_.request_count("/v1/ready"), 1u);
}

TEST_F(CliClient, EndsWithTheInstancesRefusal) {
  const struct {
    int status;
    const char* body;
    const char* error;
  } cases[] = {
      {500, R"({"ok":false,"error":"  "})", "Quorvex returned 500 Internal Server Error."},
      {200, "<html>not json</html>", "Quorvex returned a non-JSON body."},
      {400, R"({"ok":false,"error":"The folder does not exist."})", "The folder does not exist."},
  };
  publish_session(server_.base_url());
  serve_ready(true);
  for (const auto& c : cases) {
    answer("/v1/oneshot", c.status, c.body);
    const auto code = run(CliMode::Oneshot);
    ASSERT_FALSE(code.ok()) << c.body;
    EXPECT_EQ(code.error(), c.error);
  }
}

TEST_F(CliClient, ExitsWithOneForAFailedTurn) {
  publish_session(server_.base_url());
  serve_ready(true);
  answer("/v1/oneshot", 200, R"({"ok":true,"assistantText":"","status":"failed"})");

  const auto code = run(CliMode::Oneshot);
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(out_after_header(CliMode::Oneshot), "");
  EXPECT_EQ(err_, "\n  failed\n\n");
}

TEST_F(CliClient, TellsARequestThatTimedOut) {
  publish_session(server_.base_url());
  serve_ready(true);
  auto hang = [](const RecordedRequest&, HttpResponseWriter& out) { out.pause(60s); };
  server_.route("POST", "/v1/handle", hang);
  server_.route("POST", "/v1/oneshot", hang);
  setup_.waits.handle_timeout = 300ms;
  setup_.waits.oneshot_timeout = 300ms;

  const auto handle = run(CliMode::Handle);
  ASSERT_FALSE(handle.ok());
  EXPECT_EQ(handle.error(), "Timed out starting Roduzazed Lite.");
  const auto oneshot = run(CliMode::Oneshot);
  ASSERT_FALSE(oneshot.ok());
  EXPECT_EQ(oneshot.error(), "Timed out waiting for the oneshot turn.");
  server_.stop();
}

TEST_F(CliClient, StartsTheAppOnceUsesTheSessionItPublishesAndTracesEachStep) {
  // The started app publishes its session at once but answers only from its fourth probe on.
  serve_proof();
  std::atomic<int> probes{0};
  server_.route("GET", "/v1/ready", [&probes](const RecordedRequest&, HttpResponseWriter& out) {
    if (++probes < 4) {
      out.respond(503, "starting");
      return;
    }
    out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
  });
  answer("/v1/handle", 200, R"({"ok":true,"threadId":"t-1"})");
  on_launch_ = [this]() -> Result<AppEndingWatch> {
    publish_session(server_.base_url());
    return AppEndingWatch();
  };
  setup_.waits.peer_wait = 3'600'000ms;  // never reached: the app answers first
  // The trace names each step of the wait and the request.
  std::mutex trace_mutex;
  std::vector<std::string> steps;
  setup_.trace = [&](std::string_view step) {
    // The durations vary; what each step found does not.
    static const std::regex took(", [0-9]+ ms$");
    std::lock_guard lock(trace_mutex);
    steps.push_back(std::regex_replace(std::string(step), took, ", N ms"));
  };

  const auto code = run(CliMode::Handle);
  ASSERT_TRUE(code.ok()) << code.error();
  EXPECT_EQ(launches_, 1);
  EXPECT_EQ(probes, 4);
  EXPECT_EQ(server_.request_count("/v1/handle"), 1u);
  const std::string url = server_.base_url();
  const std::string unreachable = "probe " + url + ": unreachable, N ms";
  EXPECT_EQ(steps, (std::vector<std::string>{"no session", "app started", "session " + url, unreachable,
                                             "session " + url, unreachable, "session " + url, unreachable,
                                             "session " + url, "probe " + url + ": ready, N ms",
                                             "request handle to " + url, "reply, N ms"}));
}

TEST_F(CliClient, GivesUpOnAStaleSession) {
  publish_session("http://127.0.0.1:" + std::to_string(testing::unused_local_port()));
  setup_.waits.peer_wait = 400ms;

  const auto code = run(CliMode::Handle);
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error(), not_ready());
  EXPECT_EQ(launches_, 1);
}

TEST_F(CliClient, GivesUpWhenNoSessionAppears) {
  setup_.waits.peer_wait = 200ms;
  const auto code = run(CliMode::Oneshot);
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error(), not_ready());
  EXPECT_EQ(launches_, 1);
}

TEST_F(CliClient, EndsWithTheStartError) {
  on_launch_ = []() -> Result<AppEndingWatch> { return Err("Could not start Quorvex: Permission denied"); };
  const auto code = run(CliMode::Oneshot);
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error(), "Could not start Quorvex: Permission denied");
  EXPECT_EQ(launches_, 1);
}

// The app the client started ends before any session answers: the client says how at once, or,
// when the start found another instance on the data folder, waits on for that one.
TEST_F(CliClient, HearsTheEndOfTheAppItStarted) {
  setup_.read_exit_code = [](int code) {
    AppExitReading reading;
    if (code == 69) reading.meaning = "it found no display to open its window on";
    reading.another_instance = code == 75;
    return reading;
  };
  struct EndCase {
    std::string name;
    AppEnding ending;
    std::string said;  // the line under the not-ready text; empty: the other instance answers
  };
  const std::vector<EndCase> cases = {
      {"NoDisplay", {69, 0}, "The app it started ended with exit code 69: it found no display to open its window on."},
      {"PlainCode", {3, 0}, "The app it started ended with exit code 3."},
      {"Signal", {std::nullopt, SIGABRT}, "The app it started was ended by SIGABRT."},
      {"AnotherInstance", {75, 0}, ""},
  };
  serve_ready(true);
  answer("/v1/handle", 200, R"({"ok":true,"threadId":"t-1"})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(setup_.session_file);
    std::thread other_instance;
    on_launch_ = [&]() -> Result<AppEndingWatch> {
      // The other instance publishes its session a while after this start ended, well after the
      // client's next look at the file.
      if (c.said.empty()) {
        other_instance = std::thread([this] {
          std::this_thread::sleep_for(200ms);
          publish_session(server_.base_url());
        });
      }
      return AppEndingWatch([&c]() -> std::optional<AppEnding> { return c.ending; });
    };
    setup_.waits.peer_wait = 3'600'000ms;  // never reached: the end, or the other instance, comes first
    const auto code = run(CliMode::Handle);
    if (other_instance.joinable()) other_instance.join();
    if (c.said.empty()) {
      ASSERT_TRUE(code.ok()) << code.error();
    } else {
      ASSERT_FALSE(code.ok());
      EXPECT_EQ(code.error(), "Quorvex desktop could not start. " + c.said + "\n    Open the app once, then retry. " +
                                  std::string(kDownloadPage));
    }
  }
}

// After the app was killed its session file stays; whatever listens on its port now answers every
// request as the app would, but cannot prove it holds the token: it never gets the token.
TEST_F(CliClient, NeverSendsTheTokenToAListenerThatCannotProveItIsTheApp) {
  publish_session(server_.base_url());
  std::vector<std::string> authorizations;
  std::mutex seen;
  const auto record = [&](const RecordedRequest& request) {
    std::lock_guard lock(seen);
    authorizations.push_back(request.header("Authorization"));
  };
  const std::vector<std::string> proofs = {"", "not json", R"({"proof":7})", R"({"proof":"00"})",
                                           Json{{"proof", peer_token_proof("another-token", "00")}}.dump()};
  for (const std::string& proof : proofs) {
    SCOPED_TRACE(proof);
    server_.route("GET", std::string(kPeerProofPath), [&, proof](const RecordedRequest& request, HttpResponseWriter& out) {
      record(request);
      if (proof.empty()) {
        out.respond(404, R"({"ok":false})", "application/json");
      } else {
        out.respond(200, proof, "application/json");
      }
    });
    server_.route("GET", "/v1/ready", [&](const RecordedRequest& request, HttpResponseWriter& out) {
      record(request);
      out.respond(200, R"({"ok":true,"peerReady":true,"providerReady":true})", "application/json");
    });
    server_.route("POST", "/v1/oneshot", [&](const RecordedRequest& request, HttpResponseWriter& out) {
      record(request);
      out.respond(200, R"({"ok":true,"reply":"x"})", "application/json");
    });
    setup_.waits.peer_wait = 200ms;
    const auto code = run(CliMode::Oneshot);
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error(), not_ready());
  }
  EXPECT_EQ(server_.request_count("/v1/oneshot"), 0u);
  EXPECT_EQ(server_.request_count("/v1/ready"), 0u);
  for (const std::string& authorization : authorizations) EXPECT_EQ(authorization.find(kPeerToken), std::string::npos);
}

TEST_F(CliClient, CountsAPeerThatRefusesTheTokenAsNoInstance) {
  // A server that does not know the token counts as no instance.
  publish_session(server_.base_url());
  serve_proof();
  server_.route("GET", "/v1/ready", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(401, R"({"ok":false,"error":"unauthorized"})", "application/json");
  });
  setup_.waits.peer_wait = 200ms;
  const auto code = run(CliMode::Handle);
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error(), not_ready());
  EXPECT_EQ(server_.request_count("/v1/handle"), 0u);
}

}  // namespace
}  // namespace quorvex::cli
